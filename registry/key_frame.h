// The frame of every operation of a key object that touches the store: the opening step, the
// store work, and the closing step on every path.
#ifndef ORVANTA_REGISTRY_KEY_FRAME_H_
#define ORVANTA_REGISTRY_KEY_FRAME_H_

#include "orvanta/regkey.h"
#include "platform/failure_boundary.h"

namespace orvanta::registry {

struct KeyFrame {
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
