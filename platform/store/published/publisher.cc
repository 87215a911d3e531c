/*
 * Brings the copy that is not current up to the live data file, then makes it current through the
 * page. Publish holds LMDB's writer lock throughout: it maps the data file, marks the rewrite as
 * begun, opens the copy, writes and syncs the pages that differ, and completes and syncs the page
 * last. Both maps are read-only and serve for comparing and as the source of writes; the copy
 * itself changes through pwrite. Open must succeed before Publish, since it sets the folder and
 * maps the page.
 */
#include "platform/store/published/publisher.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"

namespace orvanta::store {
namespace {

// Pages compared at once before a difference is looked for page by page.
constexpr std::size_t kChunkPages = 16;

// An earlier version's published copy and its generation.
constexpr const char* kEarlierCopies[] = {"snapshot.mdb", "snapshot.old", "snapshot.mdb.new",
                                          "snapshot.old.new"};
constexpr char kEarlierGeneration[] = "generation";

// The copies go before the generation rises, so a reader that notices the new generation no longer
// finds them by name. The generation file goes last: if the process dies earlier, the next Open
// finds it and repeats the work.
void RetireEarlierCopies(const HiveFolder& folder) {
  for (const char* name : kEarlierCopies) unlinkat(folder.fd(), name, 0);
  if (!folder.Has(kEarlierGeneration)) return;
  files::Problem p;
  int fd = folder.OpenFile(kEarlierGeneration, O_RDWR, OpenedBy::kAll, &p);
  if (fd >= 0) {
    struct stat info;
    // Touching the map of an empty file would raise SIGBUS, so a file too short for the counter is
    // only unlinked.
    if (fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(std::uint64_t))) {
      void* map = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (map != MAP_FAILED) {
        __atomic_fetch_add(static_cast<std::uint64_t*>(map), 1, __ATOMIC_RELEASE);
        munmap(map, sizeof(std::uint64_t));
      }
    }
    close(fd);
  }
  unlinkat(folder.fd(), kEarlierGeneration, 0);
}

// Returns 0 or an errno value. After a short write it goes on where that one stopped: 4096 of
// 65536 bytes written leaves 61440 at `at` + 4096. A write of nothing becomes EIO, so the loop
// cannot spin.
LONG WriteAll(int fd, const char* from, std::size_t size, off_t at) {
  while (size > 0) {
    ssize_t wrote = pwrite(fd, from, size, at);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? errno : EIO;
    from += wrote;
    size -= static_cast<std::size_t>(wrote);
    at += wrote;
  }
  return 0;
}

}  // namespace

// Resets every field, so closing twice is harmless and the reuse checks see nothing mapped.
void Publisher::Mapped::Close() {
  if (bytes != nullptr) munmap(const_cast<char*>(bytes), reserved);
  if (fd >= 0) close(fd);
  *this = Mapped{};
}

Publisher::~Publisher() {
  data_.Close();
  for (Mapped& copy : copies_) copy.Close();
}

// Keeps a pointer to `folder`, which must outlive the publisher's use. The earlier copies are
// retired only once the page is open, so a failure there leaves them in place.
LONG Publisher::Open(const HiveFolder& folder, std::string* problem) {
  folder_ = &folder;
  if (LONG status = page_.Open(folder, true, problem)) return status;
  RetireEarlierCopies(folder);
  return ERROR_SUCCESS;
}

// Maps the whole reserve, even past the end of the file, so that the file can grow within it
// without a new map. The descriptor is duplicated because Mapped closes its own, and `data_fd`
// stays the caller's.
LONG Publisher::MapData(int data_fd, std::size_t reserve, std::string* problem) {
  if (data_.bytes != nullptr && data_.reserved >= reserve) return ERROR_SUCCESS;
  data_.Close();
  int fd = fcntl(data_fd, F_DUPFD_CLOEXEC, 0);
  void* map = fd >= 0 ? mmap(nullptr, reserve, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  if (map == MAP_FAILED) {
    // Taken before close can change it; it is fcntl's error when the duplication failed, otherwise
    // mmap's.
    int error = errno;
    if (fd >= 0) close(fd);
    *problem = folder_->path() + "/" + kDataFile + ": cannot map it to publish it (" +
               std::strerror(error) + ")";
    return TranslateError(error, Direction::kRead);
  }
  data_ = Mapped{fd, FileId{}, static_cast<const char*>(map), reserve};
  return ERROR_SUCCESS;
}

LONG Publisher::OpenCopy(int copy, std::size_t reserve, std::string* problem) {
  Mapped& mapped = copies_[copy];
  const char* name = kCopyFiles[copy];
  struct stat named;
  // Still the file this writer maps: the name leads to it, and the readers were told of it.
  if (mapped.fd >= 0 && mapped.reserved >= reserve &&
      fstatat(folder_->fd(), name, &named, AT_SYMLINK_NOFOLLOW) == 0 && IdOf(named) == mapped.id &&
      page_.Inode(copy) == mapped.id.inode) {
    return ERROR_SUCCESS;
  }
  // The file may be a new, empty one, in which case Rewrite finds no bytes held and writes every
  // page. The map made while it is empty shows those pages once pwrite has extended the file.
  mapped.Close();
  files::Problem p;
  int fd = folder_->OpenFile(name, O_RDWR | O_CREAT, OpenedBy::kAll, &p);
  if (fd < 0) return Refused(p, problem);
  struct stat info;
  void* map = fstat(fd, &info) == 0 ? mmap(nullptr, reserve, PROT_READ, MAP_SHARED, fd, 0)
                                    : MAP_FAILED;
  if (map == MAP_FAILED) {
    int error = errno;
    close(fd);
    *problem = folder_->path() + "/" + name + ": cannot map it (" + std::strerror(error) + ")";
    return TranslateError(error, Direction::kWrite);
  }
  mapped = Mapped{fd, IdOf(info), static_cast<const char*>(map), reserve};
  page_.SetInode(copy, info.st_ino);
  return ERROR_SUCCESS;
}

LONG Publisher::Rewrite(int copy, std::uint64_t used, std::size_t page_size, std::uint64_t* bytes,
                        std::string* problem) {
  const Mapped& target = copies_[copy];
  struct stat info;
  if (fstat(target.fd, &info) != 0) return TranslateError(errno, Direction::kWrite);
  // The length before any write, kept fixed while the file grows. Nothing truncates the copy, so
  // the length reported is the larger one: 40960 held and 32768 used gives 40960.
  const auto held = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t pages = used / page_size;
  // Whether `count` pages from `first` on are the same in the copy as in the data file; pages
  // past the copy's end are not.
  int rc = 0;
  auto same = [&](std::uint64_t first, std::uint64_t count) {
    std::uint64_t at = first * page_size;
    std::uint64_t size = count * page_size;
    bool equal = false;
    // A chunk that crosses the copy's end counts as different and is retried page by page: with 10
    // pages held and 20 used, pages 0 to 9 are compared singly and 10 to 19 written.
    if (rc == 0 && at + size <= held) rc = contained::Compare(data_.bytes + at, target.bytes + at, size, &equal);
    return equal;
  };
  std::uint64_t run = pages;  // the first page of the differing pages not yet written
  auto flush = [&](std::uint64_t end) {
    if (run < end && rc == 0) {
      rc = WriteAll(target.fd, data_.bytes + run * page_size, (end - run) * page_size,
                    static_cast<off_t>(run * page_size));
    }
    run = pages;
  };
  // Adjacent differing pages go out in one write, across chunk borders too. If only pages 5 and 6
  // of 40 differ, page 5 sets `run`, and page 7, being equal, flushes 8192 bytes at offset 20480
  // (4096-byte pages). `run` equal to `pages` means nothing is pending.
  for (std::uint64_t chunk = 0; chunk < pages && rc == 0; chunk += kChunkPages) {
    std::uint64_t end = std::min<std::uint64_t>(chunk + kChunkPages, pages);
    if (same(chunk, end - chunk)) {
      flush(chunk);
      continue;
    }
    for (std::uint64_t page = chunk; page < end && rc == 0; ++page) {
      if (same(page, 1)) {
        flush(page);
      } else if (run == pages) {
        run = page;
      }
    }
  }
  flush(pages);
  if (rc == 0 && fdatasync(target.fd) != 0) rc = errno;
  if (rc != 0) {
    *problem = folder_->path() + "/" + kCopyFiles[copy] + ": cannot publish the hive for its readers (" +
               contained::ErrorText(rc) + ")";
    return rc == contained::kDamaged ? ERROR_BADDB : TranslateError(rc, Direction::kWrite);
  }
  *bytes = std::max(held, used);
  return ERROR_SUCCESS;
}

LONG Publisher::Publish(MDB_env* env, int data_fd, std::string* problem) {
  // LMDB's writer lock, held while the data file is read: a writer of an earlier version, which
  // takes no flock of writers.lock, may be committing.
  MDB_txn* holding = nullptr;
  if (int rc = contained::TxnBegin(env, 0, &holding)) {
    *problem = folder_->path() + ": cannot publish the hive for its readers (" +
               contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kWrite);
  }
  struct Release {
    MDB_txn* txn;
    ~Release() { mdb_txn_abort(txn); }
  } release{holding};
  // A write transaction's id is one above the last commit: 58 here means the data file holds
  // commit 57. Nothing is written in it, and Release aborts it on every return.
  const std::uint64_t txnid = mdb_txn_id(holding) - 1;
  MDB_envinfo info;
  MDB_stat stat;
  if (int rc = contained::EnvInfo(env, &info); rc != 0 || mdb_env_stat(env, &stat) != 0) {
    return TranslateError(rc != 0 ? rc : EIO, Direction::kRead);
  }
  const std::size_t page_size = stat.ms_psize;
  struct stat data;
  if (fstat(data_fd, &data) != 0) return TranslateError(errno, Direction::kRead);
  // Pages past the file's end were never written (a commit took them and let them go again): the
  // copy ends where the file does.
  const std::uint64_t used =
      std::min<std::uint64_t>((std::uint64_t{info.me_last_pgno} + 1) * page_size,
                              static_cast<std::uint64_t>(data.st_size) / page_size * page_size);
  // With 4096-byte pages, a last page number of 99 and a file of 401500 bytes, `used` is the
  // smaller of 409600 and 401408, that is 98 whole pages.
  const std::size_t reserve = std::max<std::size_t>(info.me_mapsize, used);
  if (LONG status = MapData(data_fd, reserve, problem)) return status;
  // From here an error return leaves the sequence odd, and the next Publish takes the same copy
  // again. Sequence 4 becomes 5 and yields copy 1 (publication 3); a retry at 5 yields copy 1 too,
  // so the current copy 0 stays untouched.
  const int copy = page_.StartRewrite();
  std::uint64_t bytes = 0;
  if (LONG status = OpenCopy(copy, reserve, problem)) return status;
  if (LONG status = Rewrite(copy, used, page_size, &bytes, problem)) return status;
  page_.Complete(copy, bytes, txnid);
  // Readers who map the page already see the new copy as current; a failure here concerns only
  // what is on disk.
  if (int error = page_.Sync()) {
    *problem = folder_->path() + "/" + kPublishedFile + ": cannot sync it (" +
               std::strerror(error) + ")";
    return TranslateError(error, Direction::kWrite);
  }
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
