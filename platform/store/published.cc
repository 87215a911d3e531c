#include "platform/store/published.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/store/contained.h"
#include "platform/store/data_file.h"
#include "platform/store/errors.h"
#include "platform/store/hive_format.h"
#include "platform/store/map_start.h"

namespace orvanta::store {
namespace {

constexpr char kNewSnapshotFile[] = "snapshot.mdb.new";
constexpr char kPreviousFile[] = "snapshot.old";
constexpr char kNewPreviousFile[] = "snapshot.old.new";
constexpr off_t kGenerationBytes = 4096;
constexpr std::size_t kGenerationWords = 2;

}  // namespace

Generation::~Generation() {
  if (words_ != nullptr) munmap(words_, kGenerationWords * sizeof *words_);
}

LONG Generation::Open(const HiveFolder& folder, bool writer, std::string* problem) {
  files::Problem p;
  bool created = false;
  int fd = folder.OpenFile(kGenerationFile, writer ? O_RDWR | O_CREAT : O_RDONLY, OpenedBy::kAll,
                           &p, &created);
  if (fd < 0) {
    if (p.error == ENOENT) return ERROR_FILE_NOT_FOUND;
    return Refused(p, problem);
  }
  std::string path = folder.path() + "/" + kGenerationFile;
  // A page that the file system cannot supply would end a writer's store in SIGBUS. A writer
  // also completes a file that a writer killed while making it left short.
  struct stat info;
  if (writer && (created || (fstat(fd, &info) == 0 && info.st_size < kGenerationBytes))) {
    if (int error = posix_fallocate(fd, 0, kGenerationBytes)) {
      close(fd);
      if (created) unlinkat(folder.fd(), kGenerationFile, 0);
      *problem = path + ": cannot allocate it: " + std::strerror(error);
      return TranslateError(error, Direction::kWrite);
    }
  }
  if (fstat(fd, &info) != 0 || info.st_size < kGenerationBytes) {
    close(fd);
    *problem = path + ": damaged (shorter than a page)";
    return ERROR_BADDB;
  }
  void* map = mmap(nullptr, kGenerationWords * sizeof *words_,
                   writer ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  int error = errno;
  close(fd);
  if (map == MAP_FAILED) {
    *problem = path + ": cannot map it: " + std::strerror(error);
    return TranslateError(error, Direction::kRead);
  }
  words_ = static_cast<std::uint64_t*>(map);
  return ERROR_SUCCESS;
}

void Generation::Raise(std::uint64_t txnid) {
  __atomic_store_n(&words_[1], txnid, __ATOMIC_RELAXED);
  __atomic_store_n(&words_[0], Load() + 1, __ATOMIC_RELEASE);
}

LONG Publish(MDB_env* env, const HiveFolder& folder, Generation& generation, std::uint64_t txnid,
             std::string* problem) {
  // Left by a writer that died while publishing.
  unlinkat(folder.fd(), kNewSnapshotFile, 0);
  unlinkat(folder.fd(), kNewPreviousFile, 0);
  files::Problem p;
  bool created = false;
  int fd = folder.OpenFile(kNewSnapshotFile, O_RDWR | O_CREAT, OpenedBy::kReaders, &p, &created);
  if (fd < 0) return Refused(p, problem);
  // A plain copy, page for page: made in half the time of a compacted one, and its pages are
  // where readers find them fastest.
  int rc = contained::EnvCopyFd(env, fd, 0);
  if (rc == 0 && fsync(fd) != 0) rc = errno;
  close(fd);
  // The copy readers are leaving keeps a name until the next publication, so that the reader who
  // lets go of it last does not pay for freeing it; this writer does, when it replaces that name.
  if (rc == 0 && linkat(folder.fd(), kSnapshotFile, folder.fd(), kNewPreviousFile, 0) == 0 &&
      renameat(folder.fd(), kNewPreviousFile, folder.fd(), kPreviousFile) != 0) {
    unlinkat(folder.fd(), kNewPreviousFile, 0);
  }
  if (rc == 0 && renameat(folder.fd(), kNewSnapshotFile, folder.fd(), kSnapshotFile) != 0) {
    rc = errno;
  }
  if (rc != 0) {
    unlinkat(folder.fd(), kNewSnapshotFile, 0);
    *problem = folder.path() + "/" + kSnapshotFile + ": cannot publish the hive for its readers (" +
               contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kWrite);
  }
  fsync(folder.fd());  // the rename itself, before any reader is told
  generation.Raise(txnid);
  return ERROR_SUCCESS;
}

Snapshot::~Snapshot() {
  if (env != nullptr) mdb_env_close(env);
}

LONG OpenSnapshot(const HiveFolder& folder, std::uint64_t generation,
                  std::shared_ptr<Snapshot>* snapshot, std::string* problem) {
  std::string path = folder.path() + "/" + kSnapshotFile;
  files::Problem p;
  int fd = folder.OpenFile(kSnapshotFile, O_RDONLY, OpenedBy::kReaders, &p);
  if (fd < 0) {
    if (p.error != ENOENT) return Refused(p, problem);
    *problem = path + ": missing, though a copy was published";
    return ERROR_BADDB;
  }
  MetaPage meta;
  LONG status = CheckDataFile(fd, path, &meta, problem);
  if (status != ERROR_SUCCESS) {
    close(fd);
    if (status != ERROR_FILE_NOT_FOUND) return status;
    *problem = path + ": empty";
    return ERROR_BADDB;
  }
  struct stat file {};
  std::uint64_t file_bytes = fstat(fd, &file) == 0 ? static_cast<std::uint64_t>(file.st_size) : 0;
  auto opened = std::make_shared<Snapshot>();
  opened->generation = generation;
  int rc = contained::EnvCreate(&opened->env);
  if (rc == 0) {
    rc = contained::EnvOpen(opened->env, PathOfDescriptor(fd, path).c_str(),
                            MDB_RDONLY | MDB_NOLOCK | MDB_NOSUBDIR | MDB_NOTLS, 0);
    if (rc != 0) {
      mdb_env_close(opened->env);
      opened->env = nullptr;
    }
  }
  close(fd);  // LMDB holds a descriptor of its own
  if (rc != 0) {
    *problem = path + ": cannot open (" + contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kRead);
  }
  MDB_txn* txn = nullptr;
  rc = contained::TxnBegin(opened->env, MDB_RDONLY, &txn);
  if (rc == 0) rc = contained::OpenMainDb(txn, &opened->db);
  if (rc != 0) {
    if (txn != nullptr) mdb_txn_abort(txn);
    *problem = path + ": cannot read (" + contained::ErrorText(rc) + ")";
    return TranslateError(rc, Direction::kRead);
  }
  std::string why;
  status = ReadFormat(txn, opened->db, &opened->format, &why);
  const char* begin = MapStartOf(txn, opened->db, meta, file_bytes);
  mdb_txn_abort(txn);
  if (status != ERROR_SUCCESS) {
    *problem = path + why;
    return status;
  }
  MDB_envinfo info;
  mdb_env_info(opened->env, &info);
  if (begin != nullptr) {
    opened->map = MapBounds{begin, begin + std::min<std::uint64_t>(file_bytes, info.me_mapsize),
                            begin + info.me_mapsize};
  }
  *snapshot = std::move(opened);
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
