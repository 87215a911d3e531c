/*
 * Takes a live hive from its checked folder to an open LMDB environment that holds the very files
 * that were checked. The steps share one LiveOpening and build on each other: the data file's
 * descriptor serves the lock file's preparation, the identity check and the publication, and the
 * transaction id read with the format tells whether the readers' copy is behind. A writer keeps
 * the flock from PrepareSideFiles until EndOpening. A step that fails leaves what it acquired in
 * the LiveOpening, whose destructor releases it.
 */
#include "platform/store/engine/live_opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/flock.h"
#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"
#include "platform/store/files/writers_lock.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/records/hive_format.h"

namespace orvanta::store {

using files::Flock;

namespace {

LONG Failed(LiveOpening& o, const char* what, int code, LONG status) {
  o.problem = o.folder->path() + ": " + what + " (" + contained::ErrorText(code) + ")";
  return status;
}

}  // namespace

LiveOpening::~LiveOpening() {
  if (env != nullptr) mdb_env_close(env);
  if (data_fd >= 0) close(data_fd);
  // After a completed opening this gets -1, so the descriptor handed over stays open; after a
  // failed one it unlocks and closes.
  if (int fd = EndOpening(*this); fd >= 0) close(fd);
}

LONG OpenDataFile(LiveOpening& o, bool create) {
  files::Problem p;
  o.data_fd =
      o.folder->OpenFile(kDataFile, (o.writable ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0),
                         OpenedBy::kWriters, &p);
  if (o.data_fd < 0) return p.error == ENOENT ? ERROR_FILE_NOT_FOUND : Refused(p, &o.problem);
  MetaPage meta;
  LONG checked = CheckDataFile(o.data_fd, o.folder->path() + "/" + kDataFile, &meta, &o.problem);
  if (checked == ERROR_FILE_NOT_FOUND && create) return ERROR_SUCCESS;  // LMDB lays it out
  return checked;
}

LONG PrepareSideFiles(LiveOpening& o) {
  if (!o.writable) {
    files::Problem p;
    int lock = o.folder->OpenFile(kLockFile, O_RDONLY, OpenedBy::kWriters, &p);
    // A missing lock file is no error yet, but OpenEnvironment fails if there is still none once
    // LMDB has opened the folder.
    if (lock < 0) return p.error == ENOENT ? ERROR_SUCCESS : Refused(p, &o.problem);
    // Closed before LMDB opens the lock file: closing any descriptor of a file drops all fcntl
    // locks the process holds on it, and LMDB relies on such locks there.
    close(lock);
    return ERROR_SUCCESS;
  }
  if (LONG status = OpenWritersLock(*o.folder, &o.writers_fd, &o.problem)) return status;
  // Nobody but the writers can open writers.lock, so this waits at most for a writer's commit.
  if (Flock(o.writers_fd, LOCK_EX) != 0) {
    o.problem = o.folder->path() + "/" + kWritersLockFile + ": cannot lock";
    return ERROR_WRITE_FAULT;
  }
  o.locked = true;
  o.folder->RestrictToWriters(o.data_fd);
  if (LONG status = PrepareLockFile(*o.folder, o.writers_fd, o.data_fd, &o.lock_id, &o.problem)) {
    return status;
  }
  if (!o.folder->shared()) return ERROR_SUCCESS;
  o.publisher = std::make_unique<Publisher>();
  return o.publisher->Open(*o.folder, &o.problem);
}

LONG OpenEnvironment(LiveOpening& o, std::size_t map_size, unsigned max_readers) {
  if (int rc = contained::EnvCreate(&o.env)) {
    o.env = nullptr;
    return Failed(o, "cannot open", rc, ERROR_NOT_ENOUGH_MEMORY);
  }
  mdb_env_set_mapsize(o.env, map_size);
  mdb_env_set_maxreaders(o.env, max_readers);
  // MDB_NOTLS ties a reader slot to its transaction instead of its thread, so a pooled reader can
  // pass between threads.
  unsigned flags = MDB_NOTLS | (o.writable ? 0u : unsigned{MDB_RDONLY});
  const std::string& path = o.folder->path();
  if (int rc = contained::EnvOpen(o.env, PathOfDescriptor(o.folder->fd(), path).c_str(), flags,
                                  o.folder->FileMode(OpenedBy::kWriters))) {
    LONG status = TranslateError(rc, Direction::kRead);
    return Failed(o, status == ERROR_BADDB ? "not a readable registry hive" : "cannot open", rc,
                  status);
  }
  int lmdb_fd = -1;
  struct stat opened, ours, lock;
  // LMDB opens the files by name, so one may have been swapped since the check. Only writers
  // compare the lock file, as only PrepareLockFile filled in lock_id; for readers it must merely
  // exist.
  if (mdb_env_get_fd(o.env, &lmdb_fd) != 0 || fstat(lmdb_fd, &opened) != 0 ||
      fstat(o.data_fd, &ours) != 0 || IdOf(opened) != IdOf(ours) ||
      fstatat(o.folder->fd(), kLockFile, &lock, AT_SYMLINK_NOFOLLOW) != 0 ||
      (o.writable && IdOf(lock) != o.lock_id)) {
    o.problem = path + ": replaced while it was being opened";
    return ERROR_BADDB;
  }
  o.data_id = IdOf(ours);
  o.lock_id = IdOf(lock);
  int dead = 0;
  mdb_reader_check(o.env, &dead);
  return ERROR_SUCCESS;
}

LONG ReadFormatAtOpen(LiveOpening& o) {
  MDB_txn* txn = nullptr;
  int rc = contained::TxnBegin(o.env, MDB_RDONLY, &txn);
  if (rc != 0) return Failed(o, "cannot read", rc, TranslateError(rc, Direction::kRead));
  rc = contained::OpenMainDb(txn, &o.db);
  std::string why;
  LONG status = rc == 0 ? ReadFormat(txn, o.db, &o.format, &why) : ERROR_SUCCESS;
  o.txnid = mdb_txn_id(txn);
  mdb_txn_abort(txn);
  // Tested before status, which is a mere ERROR_SUCCESS when the database could not be opened and
  // the format was never read.
  if (rc != 0) return Failed(o, "cannot read", rc, TranslateError(rc, Direction::kRead));
  if (status != ERROR_SUCCESS) o.problem = o.folder->path() + why;
  return status;
}

LONG CoverPagesInUse(MDB_env* env, int data_fd) {
  MDB_envinfo info;
  MDB_stat stat;
  if (int rc = contained::EnvInfo(env, &info); rc != 0 || mdb_env_stat(env, &stat) != 0) {
    return TranslateError(rc != 0 ? rc : EIO, Direction::kRead);
  }
  // Pages count from 0, hence the + 1: with last page 9 and 4096-byte pages the file must reach
  // 40960 bytes. A longer file is never cut.
  const auto needed = static_cast<off_t>((std::uint64_t{info.me_last_pgno} + 1) * stat.ms_psize);
  struct stat file;
  if (fstat(data_fd, &file) != 0) return TranslateError(errno, Direction::kWrite);
  if (file.st_size >= needed) return ERROR_SUCCESS;
  if (ftruncate(data_fd, needed) != 0 || fdatasync(data_fd) != 0) {
    return TranslateError(errno, Direction::kWrite);
  }
  return ERROR_SUCCESS;
}

LONG PublishIfBehind(LiveOpening& o) {
  // Without a publisher, or in a hive not laid out yet, there is nothing to publish.
  if (o.publisher == nullptr || o.format == kNoFormat || o.publisher->UpToDate(o.txnid)) {
    return ERROR_SUCCESS;
  }
  return o.publisher->Publish(o.env, o.data_fd, &o.problem);
}

int EndOpening(LiveOpening& o) {
  if (o.locked) Flock(o.writers_fd, LOCK_UN);
  o.locked = false;
  return std::exchange(o.writers_fd, -1);
}

}  // namespace orvanta::store
