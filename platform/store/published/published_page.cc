#include "platform/store/published/published_page.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/store/contained/errors.h"

namespace orvanta::store {
namespace {

constexpr off_t kPageBytes = 4096;

}  // namespace

PublishedPage::~PublishedPage() {
  if (words_ != nullptr) munmap(words_, kPageBytes);
}

LONG PublishedPage::Open(const HiveFolder& folder, bool writer, std::string* problem) {
  files::Problem p;
  bool created = false;
  int fd = folder.OpenFile(kPublishedFile, writer ? O_RDWR | O_CREAT : O_RDONLY, OpenedBy::kAll,
                           &p, &created);
  if (fd < 0) {
    if (p.error == ENOENT) return ERROR_FILE_NOT_FOUND;
    return Refused(p, problem);
  }
  std::string path = folder.path() + "/" + kPublishedFile;
  // A page that the file system cannot supply would end a writer's store in SIGBUS. A writer
  // also completes a file that a writer killed while making it left short.
  struct stat info;
  if (writer && (created || (fstat(fd, &info) == 0 && info.st_size < kPageBytes))) {
    if (int error = posix_fallocate(fd, 0, kPageBytes)) {
      close(fd);
      if (created) unlinkat(folder.fd(), kPublishedFile, 0);
      *problem = path + ": cannot allocate it: " + std::strerror(error);
      return TranslateError(error, Direction::kWrite);
    }
  }
  if (fstat(fd, &info) != 0 || info.st_size < kPageBytes) {
    close(fd);
    *problem = path + ": damaged (shorter than a page)";
    return ERROR_BADDB;
  }
  void* map = mmap(nullptr, kPageBytes, writer ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                   fd, 0);
  int error = errno;
  close(fd);
  if (map == MAP_FAILED) {
    *problem = path + ": cannot map it: " + std::strerror(error);
    return TranslateError(error, Direction::kRead);
  }
  words_ = static_cast<std::uint64_t*>(map);
  std::uint64_t magic = Load(kMagic);
  if (magic == 0 && writer && Sequence() == 0) {
    Store(kMagic, kPublishedMagic);
    magic = kPublishedMagic;
  }
  // A page that its writer has made but not yet published to reads as nothing published.
  if (magic != kPublishedMagic && (magic != 0 || Sequence() != 0)) {
    *problem = path + ": damaged (not a page of published copies)";
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

int PublishedPage::StartRewrite() {
  std::uint64_t sequence = Sequence();
  if ((sequence & 1) == 0) {
    __atomic_store_n(&words_[kSequence], sequence + 1, __ATOMIC_RELAXED);
    // Before any byte of the copy changes.
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  return CopyOf(PublicationOf(sequence) + 1);
}

void PublishedPage::Complete(int copy, std::uint64_t bytes, std::uint64_t txnid) {
  // After every byte of the copy.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  Store(kBytes + copy, bytes);
  Store(kTxnid, txnid);
  Store(kSequence, (Sequence() | 1) + 1);
}

int PublishedPage::Sync() { return msync(words_, kPageBytes, MS_SYNC) == 0 ? 0 : errno; }

}  // namespace orvanta::store
