// The configuration tool's operations over the system registry.
//
// The registry offers no transaction that every Windows and Wine has. So before each change, what
// it will change is noted: the first key of its path that is missing (which the change makes), the
// value it replaces or removes, or the whole tree it removes; reading that also tells whether the
// change would change anything, and one that would not is not made. A deletion notes the names it
// removes as they are stored, not as the change spells them, so that they come back as they were.
// On the first failure the notes are played back, last first, all of them even when one cannot be
// played, and the registry is as it was unless one could not.
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_reading.h"
#include "platform/registry.h"
#include "platform/registry_changes.h"
#include "platform/text/utf8.h"
#include "platform/value_reading.h"

namespace orvanta::platform {
namespace {

bool IsRoot(HKEY root) { return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER; }

LSTATUS CheckPath(std::wstring_view path) {
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  if (path.empty()) return ERROR_SUCCESS;
  std::size_t depth = 0;
  for (std::size_t start = 0;;) {
    std::size_t cut = path.find(L'\\', start);
    std::size_t length = (cut == std::wstring_view::npos ? path.size() : cut) - start;
    if (length == 0) return ERROR_BAD_PATHNAME;
    if (length > kMaxKeyNameUnits || ++depth > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (cut == std::wstring_view::npos) return ERROR_SUCCESS;
    start = cut + 1;
  }
}

LSTATUS CheckChange(const Change& change) {
  if (LSTATUS status = CheckPath(change.path)) return status;
  bool names_value =
      change.kind == Change::Kind::kSetValue || change.kind == Change::Kind::kDeleteValue;
  if (names_value && change.name.size() > kMaxValueNameUnits) return ERROR_INVALID_PARAMETER;
  if (change.kind == Change::Kind::kDeleteTree && (change.path.empty() || change.path == L"\\")) {
    return ERROR_ACCESS_DENIED;  // a root stays, as RegDeleteKeyW keeps it
  }
  return ERROR_SUCCESS;
}

// A handle that would not close gets a second try, as KeyExists gives its probe's
// (key_reading_windows.cc): a set of changes must leave none of its own behind.
void Close(HKEY key) {
  if (RegCloseKey(key) != ERROR_SUCCESS) RegCloseKey(key);
}

class OpenKey {
 public:
  OpenKey(HKEY root, const std::wstring& path, REGSAM access) {
    status_ = RegOpenKeyExW(root, path.c_str(), 0, access, &key_);
    if (status_ != ERROR_SUCCESS) key_ = nullptr;
  }
  ~OpenKey() {
    if (key_ != nullptr) Close(key_);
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
  std::vector<BYTE> data;
  if (LSTATUS status = ReadValueWhole(key, name.c_str(), nullptr, &type, &data)) return status;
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
  return platform::ListNames(key, what, kMaxValueNameUnits, collect);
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
  if (status == ERROR_SUCCESS) Close(key);
  return status;
}

LSTATUS SetValue(HKEY root, const std::wstring& path, const Value& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
  Close(key);
  return status;
}

// Writes `tree` over what is left of it, as much of it as can be: the first failure is returned,
// but the values and keys after it are still written.
LSTATUS WriteTree(HKEY root, const Tree& tree) {
  if (LSTATUS status = CreateKey(root, tree.path)) return status;  // nothing below can be written
  LSTATUS first = ERROR_SUCCESS;
  for (const Value& value : tree.values) {
    LSTATUS status = SetValue(root, tree.path, value);
    if (first == ERROR_SUCCESS) first = status;
  }
  for (const Tree& below : tree.keys) {
    LSTATUS status = WriteTree(root, below);
    if (first == ERROR_SUCCESS) first = status;
  }
  return first;
}

LSTATUS RemoveTree(HKEY root, const std::wstring& path) {
  LSTATUS status = RegDeleteTreeW(root, path.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// A value that is not there, or whose key is not, is no failure to delete.
LSTATUS DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  OpenKey key(root, path, KEY_SET_VALUE);
  if (key.status() == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (key.status() != ERROR_SUCCESS) return key.status();
  LSTATUS status = RegDeleteValueW(key.get(), name.c_str());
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

// `*name` spelled as it is stored among the sub-keys (or values) of `key`, where names are alike
// whatever their case; ERROR_FILE_NOT_FOUND when none is alike.
LSTATUS StoredName(HKEY key, Listed what, std::wstring* name) {
  class Find final : public NameSink {
   public:
    explicit Find(std::wstring* name) : name_(name) {}
    void Expect(std::size_t /*count*/) override {}
    bool Take(const wchar_t* name, std::size_t length) override {
      if (CompareStringOrdinal(name, static_cast<int>(length), name_->data(),
                               static_cast<int>(name_->size()), TRUE) != CSTR_EQUAL) {
        return true;
      }
      name_->assign(name, length);
      found = true;
      return false;
    }
    bool found = false;

   private:
    std::wstring* name_;
  } find(name);
  if (LSTATUS status = platform::ListNames(key, what, kMaxValueNameUnits, find)) return status;
  return find.found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// `path` with its last key spelled as stored. `path` has passed CheckPath and names no root.
LSTATUS StoredPath(HKEY root, std::wstring_view path, std::wstring* stored) {
  if (path.back() == L'\\') path.remove_suffix(1);
  std::size_t cut = path.rfind(L'\\');
  std::wstring parent(cut == std::wstring_view::npos ? std::wstring_view() : path.substr(0, cut));
  std::wstring leaf(path.substr(cut == std::wstring_view::npos ? 0 : cut + 1));
  OpenKey key(root, parent, KEY_READ);
  if (key.status() != ERROR_SUCCESS) return key.status();
  if (LSTATUS status = StoredName(key.get(), Listed::kSubKeys, &leaf)) return status;
  *stored = parent.empty() ? leaf : parent + L"\\" + leaf;
  return ERROR_SUCCESS;
}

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
  std::wstring name = change.name;
  if (change.kind == Change::Kind::kDeleteValue) {
    LSTATUS status = StoredName(key.get(), Listed::kValues, &name);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
  }
  Value before;
  LSTATUS status = ReadValue(key.get(), name, &before);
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
      std::wstring path;
      Tree before;
      LSTATUS status = StoredPath(root, change.path, &path);
      if (status == ERROR_SUCCESS) status = ReadTree(root, path, &before);
      if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
      if (status != ERROR_SUCCESS) return status;
      *real = true;
      notes->push_back(Note{Note::Undo::kWriteTree, path, {}, std::move(before)});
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
    case Change::Kind::kDeleteValue:
      return DeleteValue(root, change.path, change.name);
  }
  return ERROR_INVALID_PARAMETER;
}

LSTATUS PutBack(HKEY root, const Note& note) {
  switch (note.undo) {
    case Note::Undo::kRemoveTree:
      return RemoveTree(root, note.path);
    case Note::Undo::kWriteTree:
      // The notes after this one are played already, so nothing is in the tree's place but what
      // its deletion left; writing over that removes nothing, even when the deletion did nothing.
      return WriteTree(root, note.tree);
    case Note::Undo::kSetValue:
      return SetValue(root, note.path, note.value);
    case Note::Undo::kDeleteValue:
      return DeleteValue(root, note.path, note.value.name);  // maybe gone with its key already
  }
  return ERROR_INVALID_PARAMETER;
}

const char* RootName(HKEY root) {
  return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// What could not be done to play the note back, for people to read.
std::string Described(HKEY root, const Note& note) {
  std::string key = std::string(RootName(root)) + "\\" + text::ToUtf8(note.path);
  std::string value = "the value \"" + text::ToUtf8(note.value.name) + "\" of " + key;
  switch (note.undo) {
    case Note::Undo::kRemoveTree:
      return "remove the key " + key + " that the changes made";
    case Note::Undo::kWriteTree:
      return "write back the key " + key;
    case Note::Undo::kSetValue:
      return "write back " + value;
    case Note::Undo::kDeleteValue:
      return "remove " + value + " that the changes made";
  }
  return key;
}

// What the last failed set of changes to each root could not put back, for DescribeLastFailure.
struct NotPutBack {
  std::mutex mutex;
  std::string text[2];
};

NotPutBack& LastNotPutBack() {
  static NotPutBack last;
  return last;
}

std::string& TextOf(NotPutBack& last, HKEY root) {
  return last.text[root == HKEY_LOCAL_MACHINE ? 0 : 1];
}

// Plays every note back, last first; true when every one was. Records what could not be.
bool PlayBack(HKEY root, const std::vector<Note>& notes) {
  const Note* first = nullptr;
  LSTATUS first_status = ERROR_SUCCESS;
  std::size_t failures = 0;
  for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
    LSTATUS status = PutBack(root, *note);
    if (status == ERROR_SUCCESS) continue;
    if (failures++ == 0) {
      first = &*note;
      first_status = status;
    }
  }
  std::string text;
  try {
    if (first != nullptr) {
      text = "could not " + Described(root, *first) + ": error " + std::to_string(first_status);
      if (failures > 1) {
        text += "; " + std::to_string(failures - 1) + " more changes could not be put back either";
      }
    }
  } catch (const std::exception&) {
    text.clear();  // no memory for the text: the caller still learns that not all was put back
  }
  NotPutBack& last = LastNotPutBack();
  std::lock_guard<std::mutex> lock(last.mutex);
  TextOf(last, root).swap(text);
  return failures == 0;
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
  return source.status();
}

}  // namespace

LSTATUS ApplyChanges(HKEY root, ChangeSource& source, std::size_t* made, ChangesFailure* failure) {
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
  bool undone = PlayBack(root, notes);
  if (failure != nullptr) *failure = ChangesFailure{taken, undone};
  return status;
}

LSTATUS ApplyChanges(HKEY root, const std::vector<Change>& changes, ChangesFailure* failure) {
  ListedChanges source(changes);
  return ApplyChanges(root, source, nullptr, failure);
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

// The registry has no call that tells a handle's rights; the kernel keeps them with the handle.
LSTATUS CheckGranted(HKEY key, REGSAM rights) {
  if (IsRoot(key)) return ERROR_INVALID_HANDLE;
  PUBLIC_OBJECT_BASIC_INFORMATION info{};
  if (!NT_SUCCESS(NtQueryObject(key, ObjectBasicInformation, &info, sizeof info, nullptr))) {
    return ERROR_INVALID_HANDLE;
  }
  return (info.GrantedAccess & rights) == rights ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::string DescribeLastFailure(HKEY root) {
  if (!IsRoot(root)) return {};
  NotPutBack& last = LastNotPutBack();
  std::lock_guard<std::mutex> lock(last.mutex);
  try {
    return TextOf(last, root);
  } catch (const std::exception&) {
    return {};  // no memory for the text: only the error code is left to say
  }
}

}  // namespace orvanta::platform
