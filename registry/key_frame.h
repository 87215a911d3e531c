// The frame of every operation of a key object that touches the store: the opening step, the
// store work, and the closing step on every path.
#ifndef ORVANTA_REGISTRY_KEY_FRAME_H_
#define ORVANTA_REGISTRY_KEY_FRAME_H_

#include "orvanta/regkey.h"

namespace orvanta::registry {

struct KeyFrame {
  // Runs `work(handle)` (which returns whether the store work succeeded) between the opening step
  // with `access` and the closing step. 1 only when both the work and the closing step succeeded;
  // when the opening step fails nothing runs.
  template <typename Work>
  static int Run(CKRegKey& key, DWORD access, Work&& work) {
    if (!key.HiddenOpen(access)) return 0;
    bool done = work(key.handle_);
    bool closed = key.HiddenClose() != 0;
    return done && closed ? 1 : 0;
  }
};

inline constexpr DWORD kReadAccess = KEY_READ;
inline constexpr DWORD kReadWriteAccess = KEY_READ | KEY_WRITE;

}  // namespace orvanta::registry

#endif  // ORVANTA_REGISTRY_KEY_FRAME_H_
