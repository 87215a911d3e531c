#include "platform/named/folder_hold.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/named/errors.h"
#include "platform/files/flock.h"

namespace orvanta::named {

using files::Flock;
namespace {

std::mutex g_mutex;
int g_folder = -1;   // the held descriptor while g_handles > 0; guarded by g_mutex
long g_handles = 0;  // guarded by g_mutex

// A child forked while another thread held the mutex would otherwise find it locked for good.
void RegisterForkHandlers() {
  static const bool registered = [] {
    pthread_atfork([] { g_mutex.lock(); }, [] { g_mutex.unlock(); }, [] { g_mutex.unlock(); });
    return true;
  }();
  (void)registered;
}

}  // namespace

bool HoldRuntimeFolder(int folder, DWORD* error) {
  RegisterForkHandlers();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_handles > 0) {
    close(folder);
  } else if (Flock(folder, LOCK_SH) == 0) {
    g_folder = folder;
  } else {
    *error = ErrorFromErrno(errno);
    close(folder);
    return false;
  }
  ++g_handles;
  return true;
}

void ReleaseRuntimeFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_handles > 0) return;
  // Closed, never unlocked: a child forked meanwhile shares the open file description, and with it
  // the hold for the handles it inherited.
  close(g_folder);
  g_folder = -1;
}

}  // namespace orvanta::named
