// The configuration tool's operations over the system registry.
//
// The registry offers no transaction that every Windows and Wine has. So before each change, what
// it will change is noted: the first key of its path that is missing (which the change makes), the
// value it replaces or removes, or the whole tree it removes; reading that also tells whether the
// change would change anything, and one that would not is not made. On the first failure the notes
// are played back, last first, and the registry is as it was.
#include <windows.h>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_reading.h"
#include "platform/registry_changes.h"

namespace orvanta::platform {
namespace {

// The limits of names as the store has them, so that a change that one platform refuses the other
// refuses as well.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
constexpr std::size_t kMaxKeyDepth = 512;

bool IsRoot(HKEY root) { return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER; }

LSTATUS CheckPath(std::wstring_view path) {
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  std::size_t depth = 0;
  for (std::size_t start = 0;;) {
    std::size_t cut = path.find(L'\\', start);
    std::size_t length = (cut == std::wstring_view::npos ? path.size() : cut) - start;
    if (length == 0) return ERROR_BAD_PATHNAME;
    if (length > kMaxKeyName || ++depth > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (cut == std::wstring_view::npos) return ERROR_SUCCESS;
    start = cut + 1;
  }
}

LSTATUS CheckChange(const Change& change) {
  if (LSTATUS status = CheckPath(change.path)) return status;
  bool names_value =
      change.kind == Change::Kind::kSetValue || change.kind == Change::Kind::kDeleteValue;
  if (names_value && change.name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  if (change.kind == Change::Kind::kDeleteTree && (change.path.empty() || change.path == L"\\")) {
    return ERROR_ACCESS_DENIED;  // a root stays, as RegDeleteKeyW keeps it
  }
  return ERROR_SUCCESS;
}

class OpenKey {
 public:
  OpenKey(HKEY root, const std::wstring& path, REGSAM access) {
    status_ = RegOpenKeyExW(root, path.c_str(), 0, access, &key_);
    if (status_ != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  LSTATUS status() const { return status_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  LSTATUS status_;
};

struct Value {
  std::wstring name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// A key and everything below it, as it stood.
struct Tree {
  std::wstring path;
  std::vector<Value> values;
  std::vector<Tree> keys;
};

LSTATUS ReadValue(HKEY key, const std::wstring& name, Value* value) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size)) {
    return status;
  }
  std::vector<BYTE> data(size);
  if (LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size)) {
    return status;
  }
  data.resize(size);
  *value = Value{name, type, std::move(data)};
  return ERROR_SUCCESS;
}

// The names of a key's sub-keys or values, whole.
LSTATUS ListNames(HKEY key, Listed what, std::vector<std::wstring>* names) {
  class Collect final : public NameSink {
   public:
    explicit Collect(std::vector<std::wstring>* names) : names_(names) {}
    void Expect(std::size_t count) override { names_->reserve(count); }
    bool Take(const wchar_t* name, std::size_t length) override {
      names_->emplace_back(name, length);
      return true;
    }

   private:
    std::vector<std::wstring>* names_;
  } collect(names);
  return platform::ListNames(key, what, kMaxValueName, collect);
}

LSTATUS ReadTree(HKEY root, const std::wstring& path, Tree* tree) {
  OpenKey key(root, path, KEY_READ);
  if (key.status() != ERROR_SUCCESS) return key.status();
  tree->path = path;
  std::vector<std::wstring> names;
  if (LSTATUS status = ListNames(key.get(), Listed::kValues, &names)) return status;
  for (const std::wstring& name : names) {
    Value value;
    if (LSTATUS status = ReadValue(key.get(), name, &value)) return status;
    tree->values.push_back(std::move(value));
  }
  names.clear();
  if (LSTATUS status = ListNames(key.get(), Listed::kSubKeys, &names)) return status;
  for (const std::wstring& name : names) {
    Tree below;
    if (LSTATUS status = ReadTree(root, path + L"\\" + name, &below)) return status;
    tree->keys.push_back(std::move(below));
  }
  return ERROR_SUCCESS;
}

LSTATUS CreateKey(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_WRITE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return status;
}

LSTATUS SetValue(HKEY root, const std::wstring& path, const Value& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
  RegCloseKey(key);
  return status;
}

LSTATUS WriteTree(HKEY root, const Tree& tree) {
  if (LSTATUS status = CreateKey(root, tree.path)) return status;
  for (const Value& value : tree.values) {
    if (LSTATUS status = SetValue(root, tree.path, value)) return status;
  }
  for (const Tree& below : tree.keys) {
    if (LSTATUS status = WriteTree(root, below)) return status;
  }
  return ERROR_SUCCESS;
}

LSTATUS RemoveTree(HKEY root, const std::wstring& path) {
  LSTATUS status = RegDeleteTreeW(root, path.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// What putting one change back takes.
struct Note {
  enum class Undo { kRemoveTree, kWriteTree, kSetValue, kDeleteValue };
  Undo undo;
  std::wstring path;
  Value value;  // kSetValue, kDeleteValue (its name)
  Tree tree;    // kWriteTree
};

// The first key of `path` that does not exist yet, or empty when they all do. `path` has passed
// CheckPath.
LSTATUS FirstMissingKey(HKEY root, const std::wstring& path, std::wstring* missing) {
  missing->clear();
  std::wstring_view whole(path);
  if (!whole.empty() && whole.back() == L'\\') whole.remove_suffix(1);
  if (whole.empty()) return ERROR_SUCCESS;
  for (std::size_t from = 0;;) {
    std::size_t cut = whole.find(L'\\', from);
    std::wstring prefix(whole.substr(0, cut));
    OpenKey key(root, prefix, KEY_READ);
    if (key.status() == ERROR_FILE_NOT_FOUND) {
      *missing = prefix;
      return ERROR_SUCCESS;
    }
    if (key.status() != ERROR_SUCCESS) return key.status();
    if (cut == std::wstring_view::npos) return ERROR_SUCCESS;
    from = cut + 1;
  }
}

// Notes the value that a change of `change.name` in an existing key replaces or removes; `*real`
// false when the change would leave it as it is.
LSTATUS NoteValue(HKEY root, const Change& change, bool* real, std::vector<Note>* notes) {
  OpenKey key(root, change.path, KEY_READ);
  if (key.status() == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (key.status() != ERROR_SUCCESS) return key.status();
  Value before;
  LSTATUS status = ReadValue(key.get(), change.name, &before);
  if (status == ERROR_FILE_NOT_FOUND) {
    if (change.kind == Change::Kind::kDeleteValue) return ERROR_SUCCESS;
    *real = true;
    notes->push_back(
        Note{Note::Undo::kDeleteValue, change.path, Value{change.name, REG_NONE, {}}, {}});
    return ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) return status;
  if (change.kind == Change::Kind::kSetValue && before.type == change.type &&
      before.data == change.data) {
    return ERROR_SUCCESS;
  }
  *real = true;
  notes->push_back(Note{Note::Undo::kSetValue, change.path, std::move(before), {}});
  return ERROR_SUCCESS;
}

// Notes what `change` will change, in `notes`; `*real` false when it would change nothing.
LSTATUS NoteChange(HKEY root, const Change& change, bool* real, std::vector<Note>* notes) {
  *real = false;
  switch (change.kind) {
    case Change::Kind::kCreateKey:
    case Change::Kind::kSetValue: {
      std::wstring missing;
      if (LSTATUS status = FirstMissingKey(root, change.path, &missing)) return status;
      if (!missing.empty()) {
        *real = true;
        notes->push_back(Note{Note::Undo::kRemoveTree, missing, {}, {}});
        return ERROR_SUCCESS;
      }
      return change.kind == Change::Kind::kSetValue ? NoteValue(root, change, real, notes)
                                                    : ERROR_SUCCESS;
    }
    case Change::Kind::kDeleteValue:
      return NoteValue(root, change, real, notes);
    case Change::Kind::kDeleteTree: {
      Tree before;
      LSTATUS status = ReadTree(root, change.path, &before);
      if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
      if (status != ERROR_SUCCESS) return status;
      *real = true;
      notes->push_back(Note{Note::Undo::kWriteTree, change.path, {}, std::move(before)});
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

LSTATUS Apply(HKEY root, const Change& change) {
  switch (change.kind) {
    case Change::Kind::kCreateKey:
      return CreateKey(root, change.path);
    case Change::Kind::kDeleteTree:
      return RemoveTree(root, change.path);
    case Change::Kind::kSetValue:
      return SetValue(root, change.path, Value{change.name, change.type, change.data});
    case Change::Kind::kDeleteValue: {
      OpenKey key(root, change.path, KEY_SET_VALUE);
      if (key.status() == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
      if (key.status() != ERROR_SUCCESS) return key.status();
      LSTATUS status = RegDeleteValueW(key.get(), change.name.c_str());
      return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
  }
  return ERROR_INVALID_PARAMETER;
}

void PutBack(HKEY root, const Note& note) {
  switch (note.undo) {
    case Note::Undo::kRemoveTree:
      RemoveTree(root, note.path);
      return;
    case Note::Undo::kWriteTree:
      RemoveTree(root, note.path);
      WriteTree(root, note.tree);
      return;
    case Note::Undo::kSetValue:
      SetValue(root, note.path, note.value);
      return;
    case Note::Undo::kDeleteValue: {
      OpenKey key(root, note.path, KEY_SET_VALUE);
      if (key.status() == ERROR_SUCCESS) RegDeleteValueW(key.get(), note.value.name.c_str());
      return;
    }
  }
}

LSTATUS ApplyAll(HKEY root, ChangeSource& source, std::size_t* taken, std::size_t* made,
                 std::vector<Note>* notes) {
  for (*taken = 0; const Change* change = source.Next(); ++*taken) {
    if (LSTATUS status = CheckChange(*change)) return status;
    bool real = false;
    if (LSTATUS status = NoteChange(root, *change, &real, notes)) return status;
    if (!real) continue;
    if (LSTATUS status = Apply(root, *change)) return status;
    ++*made;
  }
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS ApplyChanges(HKEY root, ChangeSource& source, std::size_t* made, std::size_t* failed) {
  if (!IsRoot(root)) return ERROR_INVALID_HANDLE;
  std::size_t taken = 0, count = 0;
  std::vector<Note> notes;
  LSTATUS status;
  try {
    status = ApplyAll(root, source, &taken, &count, &notes);
  } catch (const std::exception&) {
    status = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (made != nullptr) *made = status == ERROR_SUCCESS ? count : 0;
  if (status == ERROR_SUCCESS) return status;
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) PutBack(root, *note);
  if (failed != nullptr) *failed = taken;
  return status;
}

LSTATUS ApplyChanges(HKEY root, const std::vector<Change>& changes, std::size_t* failed) {
  ListedChanges source(changes);
  return ApplyChanges(root, source, nullptr, failed);
}

LSTATUS CheckWritable(HKEY root) {
  if (!IsRoot(root)) return ERROR_INVALID_HANDLE;
  // Whoever may make a key below Software may change the root as an installation does; where a
  // root has no Software yet (a scratch key that stands for it), the root itself is asked.
  OpenKey software(root, L"Software", KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
  if (software.status() == ERROR_FILE_NOT_FOUND) {
    OpenKey whole(root, L"", KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    return whole.status() == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  return software.status() == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::string DescribeLastFailure(HKEY /*root*/) { return {}; }

}  // namespace orvanta::platform
