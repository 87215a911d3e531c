// The file variant of the hive check: the file read whole into memory, never mapped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/contained/errors.h"
#include "platform/store/layout/lmdb_version.h"
#include "platform/store/verify/verify.h"

namespace orvanta::store {
namespace {

using std::to_string;

constexpr int kReadAttempts = 3;

// Reads the whole file open as `fd` into `image`, up to kMaxHiveFileBytes. Its size is only a
// hint: the file may grow or shrink while it is read.
LONG ReadWhole(int fd, const std::string& path, std::vector<unsigned char>* image,
               std::string* problem) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *problem = path + ": cannot examine: " + std::strerror(errno);
    return ERROR_READ_FAULT;
  }
  auto hint = static_cast<std::uint64_t>(info.st_size);
  std::string too_large =
      path + ": larger than any hive can be (" + to_string(kMaxHiveFileBytes >> 20) + " MiB)";
  if (hint > kMaxHiveFileBytes) {
    *problem = std::move(too_large);
    return ERROR_BADDB;
  }
  // One byte more than the file is said to hold, to see that it ends there.
  image->resize(hint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == image->size()) {
      if (used > kMaxHiveFileBytes) {
        *problem = std::move(too_large);
        return ERROR_BADDB;
      }
      image->resize(used < kMaxHiveFileBytes / 2 ? 2 * used : kMaxHiveFileBytes + 1);
    }
    ssize_t n = pread(fd, image->data() + used, image->size() - used, static_cast<off_t>(used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = path + ": cannot read: " + std::strerror(errno);
      return ERROR_READ_FAULT;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  image->resize(used);
  return ERROR_SUCCESS;
}

// Whether the meta pages in `image` are still those of the file: if they are, no writer committed
// while the file was read, and every page of the current tree was read as it is.
bool MetaPagesUnchanged(int fd, const std::vector<unsigned char>& image) {
  MetaPage meta;
  if (!ParseMetaPage(image.data(), image.size(), &meta)) return true;  // nothing to go by
  for (std::uint64_t number = 0; number < kMetaPages; ++number) {
    std::size_t offset = number * meta.page_size;
    if (image.size() < offset + kMetaBytes) break;
    unsigned char now[kMetaBytes];
    if (pread(fd, now, sizeof now, static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(sizeof now) ||
        std::memcmp(now, image.data() + offset, sizeof now) != 0) {
      return false;
    }
  }
  return true;
}

LONG ReadAndVerify(int fd, const std::string& path, HiveReport* report, std::string* problem) {
  std::vector<unsigned char> image;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (LONG status = ReadWhole(fd, path, &image, problem)) return status;
    if (MetaPagesUnchanged(fd, image)) {
      *report = VerifyHiveImage(image.data(), image.size());
      return ERROR_SUCCESS;
    }
  }
  *problem = path + ": written to each time it was read; check it again when it is quiet";
  return ERROR_READ_FAULT;
}

}  // namespace

LONG VerifyHiveFile(const HiveFolder& folder, const char* name, HiveReport* report,
                    std::string* problem) {
  // The verifier reads LMDB's layout as the loaded library writes it.
  if (LONG status = CheckLoadedLmdb(problem)) {
    *problem = folder.path() + "/" + name + ": " + *problem;
    return status;
  }
  files::Problem refused;
  int fd = folder.OpenFile(name, O_RDONLY, OpenedBy::kAll, &refused);
  if (fd < 0) {
    if (refused.error == ENOENT) return ERROR_FILE_NOT_FOUND;
    *problem = refused.text;
    return refused.error == 0 ? ERROR_ACCESS_DENIED
                              : TranslateError(refused.error, Direction::kRead);
  }
  std::string path = folder.path() + "/" + name;
  std::string out_of_memory = path + ": not enough memory to read it";  // made while there is
  LONG status;
  try {
    status = ReadAndVerify(fd, path, report, problem);
  } catch (const std::bad_alloc&) {
    *problem = std::move(out_of_memory);
    status = ERROR_NOT_ENOUGH_MEMORY;
  }
  close(fd);
  return status;
}

}  // namespace orvanta::store
