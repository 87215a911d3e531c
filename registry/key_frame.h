// The frame of every operation of a key object that touches the store: the opening step, the
// store work, and the closing step on every path.
#ifndef ORVANTA_REGISTRY_KEY_FRAME_H_
#define ORVANTA_REGISTRY_KEY_FRAME_H_

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"
#include "platform/key_reading.h"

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
