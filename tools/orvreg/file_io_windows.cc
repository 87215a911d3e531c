// Files by their UTF-16 names; an export is put in place with MoveFileExW, written through to the
// disk before the call returns.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/text/utf8.h"
#include "tools/orvreg/file_io.h"

namespace orvreg {
namespace {

// The tool's words for the failures that people meet most, the same as on Linux; the system's
// own for the rest.
std::string Reason() {
  struct Known {
    DWORD error;
    const char* text;
  };
  static constexpr Known kKnown[] = {
      {ERROR_FILE_NOT_FOUND, "No such file or directory"},
      {ERROR_PATH_NOT_FOUND, "No such file or directory"},
      {ERROR_ACCESS_DENIED, "Permission denied"},
      {ERROR_DISK_FULL, "No space left on device"},
      {ERROR_FILE_EXISTS, "File exists"},
  };
  // The last error is read first, before another call can overwrite it; for the same reason
  // Reason() belongs right after the call that failed.
  DWORD error = GetLastError();
  for (const Known& known : kKnown) {
    if (known.error == error) return known.text;
  }
  return std::system_category().message(static_cast<int>(error));
}

std::wstring Wide(const std::string& utf8) { return orvanta::text::FromUtf8(utf8); }

// INVALID_HANDLE_VALUE stands both for a failed open, as CreateFileW reports it, and for a handle
// already closed, so closing twice does no harm. Standard handles are not wrapped, since the
// destructor would close them for the whole process.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    bool closed = !ok() || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE handle, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // WriteFile counts in a DWORD, so a larger size_t must be split: 2,621,440 bytes go out as
    // 1,048,576 twice and then 524,288.
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    // A write that succeeds with no bytes counts as failure, or the loop would never end.
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool ReadAll(HANDLE handle, std::size_t limit, std::string* bytes, std::string* why) {
  bytes->clear();
  char buffer[65536];
  while (true) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) return true;  // the writer of a pipe is done
      *why = Reason();
      return false;
    }
    if (n == 0) return true;
    bytes->append(buffer, n);
    // Exactly `limit` bytes pass; the check follows the append, so `bytes` can exceed the limit by
    // at most one buffer before the reading stops.
    if (bytes->size() > limit) {
      *why = "the file is larger than " + std::to_string(limit >> 20) + " MiB";
      return false;
    }
  }
}

}  // namespace

bool WriteStandardOutput(const std::string& bytes, std::string* why) {
  // WriteFile goes around stdio's buffer, so text printed earlier would otherwise come out after
  // these bytes.
  std::fflush(stdout);
  if (WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes)) return true;
  *why = Reason();
  return false;
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string* bytes,
                   std::string* why) {
  if (path == "-") return ReadAll(GetStdHandle(STD_INPUT_HANDLE), limit, bytes, why);
  OwnedHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    *why = Reason();
    return false;
  }
  return ReadAll(file.get(), limit, bytes, why);
}

bool ReplaceFile(const std::string& path, const std::string& bytes, Readers /*readers*/,
                 std::string* why) {
  std::wstring target = Wide(path);
  // The suffix keeps the new file in the target's folder, so the move stays on one volume: out.reg
  // in process 412 is written as out.reg.orvreg-412.
  std::wstring temporary = target + L".orvreg-" + std::to_wstring(GetCurrentProcessId());
  // CREATE_NEW fails on a name already taken, and that return comes before the DeleteFileW below,
  // so a file already there is neither overwritten nor removed.
  OwnedHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    *why = Reason();
    return false;
  }
  bool ok = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get()) != 0;
  if (!ok) *why = Reason();
  // Closed before the move: the handle shares nothing, so while open it would block both the
  // rename and the delete.
  if (!file.Close() && ok) {
    ok = false;
    *why = Reason();
  }
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    *why = Reason();
  }
  // Runs last, when `why` already holds the reason, so an error from the delete cannot replace it.
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

}  // namespace orvreg
