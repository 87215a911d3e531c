// The frame of every operation of a key object that touches the store: the opening step, the
// store work, and the closing step on every path.
#ifndef ORVANTA_REGISTRY_KEY_FRAME_H_
#define ORVANTA_REGISTRY_KEY_FRAME_H_

#include <memory>
#include <string>

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"
#include "platform/key_reading.h"
#include "platform/registry.h"

namespace orvanta::registry {

struct KeyFrame {
  // Whether the key object's key exists, as opening it for reading would find, without a handle of
  // its own (a parent-based key opens its parent for the moment, as its opening does).
  static int Exists(CKRegKey& key) {
    if (key.root_based_) return platform::KeyExists(key.root_, key.name_) == ERROR_SUCCESS;
    if (key.parent_ == nullptr || !key.parent_->HiddenOpen(KEY_READ)) return 0;
    bool exists = platform::KeyExists(key.parent_->handle_, key.name_) == ERROR_SUCCESS;
    bool closed = key.parent_->HiddenClose() != 0;
    return exists && closed ? 1 : 0;
  }

  // The root and the path below it of the key that `key` names, as its opening reaches it: a
  // parent-based key's name below its parent's path (nothing added for an empty name, which names
  // the parent itself). False for an object that names no key yet.
  static bool PathOf(const CKRegKey& key, HKEY* root, std::wstring* path) {
    if (key.root_based_) {
      *root = key.root_;
      *path = key.name_.GetString();
      return key.root_ != nullptr;
    }
    if (key.parent_ == nullptr || !PathOf(*key.parent_, root, path)) return false;
    AppendName(key.name_, path);
    return true;
  }

  // Appends the key name (or path) `name` to the key path `path`, as opening it below that key
  // goes: a null or empty name adds nothing.
  static void AppendName(const wchar_t* name, std::wstring* path) {
    if (name == nullptr || *name == L'\0') return;
    if (!path->empty() && path->back() != L'\\') path->push_back(L'\\');
    path->append(name);
  }

  // Makes `key` (another object than `parent`) the key `path` below `parent` and opens it with
  // `access`, as Init(parent, path, 0) and then Open(access) would, with the opening as its
  // existence check: below `parent`'s own handle when `parent` is open, else through the new copy
  // of the parent, as Open goes. 1 with the handle held; 0, and not valid, when `parent` is not
  // valid or the key does not open. Where each operation is a call into the system's registry,
  // that is one call instead of seven when `parent` is open: a scan of many keys below one opens
  // that one for the scan.
  static int OpenBelow(CKRegKey& key, CKRegKey& parent, const wchar_t* path, DWORD access) {
    key.ReleaseHandle();
    key.valid_ = 0;
    if (!parent.IsValid()) return 0;
    return AtBoundary(0, [&] {
      auto copy = std::make_unique<CKRegKey>(parent);
      key.root_based_ = 0;
      key.root_ = nullptr;
      key.name_ = path;  // a null path gives an empty name
      key.parent_ = std::move(copy);
      key.initialised_ = 1;
      if (parent.handle_ == nullptr) {
        key.valid_ = key.Open(access);
        return key.valid_;
      }
      if (RegOpenKeyExW(parent.handle_, key.name_, 0, access, &key.handle_) != ERROR_SUCCESS) {
        key.handle_ = nullptr;
        return 0;
      }
      key.valid_ = 1;
      return 1;
    });
  }

  // Runs `work(handle)` (which returns whether the store work succeeded) between the opening step
  // with `access` and the closing step. 1 only when both the work and the closing step succeeded;
  // when the opening step fails nothing runs. Work that runs out of memory fails the operation
  // (0), and the closing step is taken on that way out too, so the object never keeps a handle
  // opened for this one operation.
  template <typename Work>
  static int Run(CKRegKey& key, DWORD access, Work&& work) {
    return AtBoundary(0, [&] {
      if (!key.HiddenOpen(access)) return 0;
      ClosingStep closing(key);
      bool done = work(key.handle_);
      return closing.Take() && done ? 1 : 0;
    });
  }

 private:
  class ClosingStep {
   public:
    explicit ClosingStep(CKRegKey& key) : key_(key) {}
    ~ClosingStep() {
      if (!taken_) key_.HiddenClose();
    }
    ClosingStep(const ClosingStep&) = delete;
    ClosingStep& operator=(const ClosingStep&) = delete;

    bool Take() {
      taken_ = true;
      return key_.HiddenClose() != 0;
    }

   private:
    CKRegKey& key_;
    bool taken_ = false;
  };
};

inline constexpr DWORD kReadAccess = KEY_READ;
inline constexpr DWORD kReadWriteAccess = KEY_READ | KEY_WRITE;

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_KEY_FRAME_H_
