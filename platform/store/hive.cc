#include "platform/store/hive.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/store/data_file.h"
#include "platform/store/hive_format.h"
#include "platform/store/records.h"
#include "platform/store/testing.h"

namespace orvanta::store {

// The process's hives. After a fork the child starts new ones and keeps the parent's objects
// reachable but untouched: closing an inherited environment would release the parent's reader
// slots in the shared lock file.
struct HiveRegistry {
  static inline std::atomic<Hive*> hives[kRootCount] = {};
  static inline std::mutex mutex;
  static inline std::atomic<std::uint64_t> epoch{1};
  static inline std::atomic<std::uint64_t> serials{0};
  static inline std::vector<const void*> abandoned;

  static void RegisterForkHandlers() {
    static const bool registered = [] {
      pthread_atfork([] { mutex.lock(); }, [] { mutex.unlock(); },
                     [] {
                       epoch.fetch_add(1);
                       mutex.unlock();
                     });
      return true;
    }();
    (void)registered;
  }
};

// Each thread's reusable read transaction per hive.
struct ThreadReaders {
  struct Slot {
    MDB_txn* txn = nullptr;
    std::uint64_t serial = 0;
    bool busy = false;
    std::shared_ptr<Snapshot> snapshot;  // the published copy that `txn` reads, if any
  };
  Slot slots[kRootCount];

  ~ThreadReaders() {
    for (int i = 0; i < kRootCount; ++i) {
      Hive* hive = HiveRegistry::hives[i].load(std::memory_order_acquire);
      Slot& slot = slots[i];
      if (slot.txn != nullptr && hive != nullptr && hive->open_.load(std::memory_order_acquire) &&
          hive->serial_.load(std::memory_order_relaxed) == slot.serial) {
        mdb_txn_abort(slot.txn);
        slot.txn = nullptr;
      }
    }
  }

  // A slot left by an environment this thread no longer uses (the parent process's, inherited
  // through fork): its transaction must not be ended here, only left be.
  static void Abandon(Slot& slot) {
    std::lock_guard<std::mutex> lock(HiveRegistry::mutex);
    HiveRegistry::abandoned.push_back(slot.txn);
    if (slot.snapshot != nullptr) {
      HiveRegistry::abandoned.push_back(new std::shared_ptr<Snapshot>(std::move(slot.snapshot)));
    }
    slot = Slot{};
  }
};

namespace {

thread_local ThreadReaders t_readers;

constexpr unsigned kMaxReaders = 1024;

std::string Describe(const std::string& folder, const char* what, int code) {
  return folder + ": " + what + " (" + mdb_strerror(code) + ")";
}

LONG Refused(const files::Problem& p, std::string* problem) {
  *problem = p.text;
  return p.error == 0 ? ERROR_ACCESS_DENIED : TranslateError(p.error, Direction::kRead);
}

int Flock(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

Hive::WriteLease::~WriteLease() {
  if (txn != nullptr) mdb_txn_abort(txn);
  if (locked_fd >= 0) Flock(locked_fd, LOCK_UN);
}

Hive& Hive::Of(Root root) {
  HiveRegistry::RegisterForkHandlers();
  auto index = static_cast<int>(root);
  Hive* hive = HiveRegistry::hives[index].load(std::memory_order_acquire);
  std::uint64_t epoch = HiveRegistry::epoch.load(std::memory_order_acquire);
  if (hive != nullptr && hive->epoch_ == epoch) return *hive;
  std::lock_guard<std::mutex> lock(HiveRegistry::mutex);
  hive = HiveRegistry::hives[index].load(std::memory_order_acquire);
  if (hive == nullptr || hive->epoch_ != epoch) {
    if (hive != nullptr) HiveRegistry::abandoned.push_back(hive);
    hive = new Hive(root, epoch);
    HiveRegistry::hives[index].store(hive, std::memory_order_release);
  }
  return *hive;
}

Hive::Hive(Root root, std::uint64_t epoch) : root_(root), epoch_(epoch) {}

LONG Hive::Fail(std::string problem, LONG status) {
  problem_ = std::move(problem);
  return status;
}

std::string Hive::Problem() {
  std::lock_guard<std::mutex> lock(mutex_);
  return problem_;
}

LONG Hive::EnsureOpen(bool create) {
  if (open_.load(std::memory_order_acquire)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_.load(std::memory_order_relaxed)) return ERROR_SUCCESS;
  HiveLocation location = LocateHive(root_);
  if (location.folder.empty()) {
    if (!create) return ERROR_FILE_NOT_FOUND;
    return Fail(std::string(RootName(root_)) + ": no home folder to keep the user hive in",
                ERROR_ACCESS_DENIED);
  }
  auto folder = std::make_unique<HiveFolder>();
  std::string problem;
  LONG status = folder->Open(location, create, &problem);
  if (status == ERROR_FILE_NOT_FOUND) return status;
  if (status != ERROR_SUCCESS) return Fail(std::move(problem), status);
  bool writable = folder->MayWrite();
  if (writable || !location.shared) return OpenLive(std::move(folder), writable, create);
  if (create) {
    return Fail(folder->path() + "/" + kDataFile + ": read-only for this user",
                ERROR_ACCESS_DENIED);
  }
  return OpenPublished(std::move(folder));
}

LONG Hive::OpenLive(std::unique_ptr<HiveFolder> folder, bool writable, bool create) {
  const std::string& path = folder->path();
  std::string data_path = path + "/" + kDataFile;
  if (create && !writable) return Fail(data_path + ": read-only for this user", ERROR_ACCESS_DENIED);
  files::Problem p;
  int data_fd = folder->OpenFile(kDataFile, O_RDONLY | (create ? O_CREAT : 0), true, &p);
  if (data_fd < 0) {
    if (p.error == ENOENT) return ERROR_FILE_NOT_FOUND;
    std::string problem;
    LONG status = Refused(p, &problem);
    return Fail(std::move(problem), status);
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) close(fd);
    }
  } data{data_fd};
  MetaPage meta;
  std::string problem;
  LONG checked = CheckDataFile(data_fd, data_path, &meta, &problem);
  if (checked == ERROR_BADDB) return Fail(std::move(problem), ERROR_BADDB);
  // An empty file is a hive that its writer has not laid out yet: nothing to read.
  if (checked == ERROR_FILE_NOT_FOUND && !create) return ERROR_FILE_NOT_FOUND;
  if (writable) {
    if (LONG status = PrepareLockFile(*folder, &problem)) return Fail(std::move(problem), status);
  } else {
    int lock_fd = folder->OpenFile(kLockFile, O_RDONLY, true, &p);
    if (lock_fd < 0 && p.error != ENOENT) {
      LONG status = Refused(p, &problem);
      return Fail(std::move(problem), status);
    }
    if (lock_fd >= 0) close(lock_fd);
  }
  std::unique_ptr<Generation> generation;
  if (writable && folder->shared()) {
    generation = std::make_unique<Generation>();
    if (LONG status = generation->Open(*folder, true, &problem)) {
      return Fail(std::move(problem), status);
    }
  }

  MDB_env* env = nullptr;
  if (int rc = mdb_env_create(&env)) {
    return Fail(Describe(path, "cannot open", rc), ERROR_NOT_ENOUGH_MEMORY);
  }
  auto give_up = [&](std::string why, LONG status) {
    mdb_env_close(env);
    return Fail(std::move(why), status);
  };
  mdb_env_set_mapsize(env, MapSize());
  mdb_env_set_maxreaders(env, kMaxReaders);
  unsigned flags = MDB_NOTLS | (writable ? 0u : unsigned{MDB_RDONLY});
  // Through the checked folder's descriptor: LMDB opens exactly the files that were checked.
  if (int rc = mdb_env_open(env, PathOfDescriptor(folder->fd(), path).c_str(), flags,
                            folder->FileMode(true))) {
    LONG status = TranslateError(rc, Direction::kRead);
    return give_up(
        Describe(path, status == ERROR_BADDB ? "not a readable registry hive" : "cannot open", rc),
        status);
  }
  int lmdb_fd = -1;
  struct stat opened, ours, lock;
  if (mdb_env_get_fd(env, &lmdb_fd) != 0 || fstat(lmdb_fd, &opened) != 0 ||
      fstat(data_fd, &ours) != 0 || IdOf(opened) != IdOf(ours) ||
      fstatat(folder->fd(), kLockFile, &lock, AT_SYMLINK_NOFOLLOW) != 0) {
    return give_up(data_path + ": replaced while it was being opened", ERROR_BADDB);
  }
  int dead = 0;
  mdb_reader_check(env, &dead);

  // The format is checked in a read transaction, which never waits for a writer; a new hive is
  // laid out by its first write.
  MDB_txn* txn = nullptr;
  MDB_dbi db = 0;
  int rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
  if (rc == 0) rc = mdb_dbi_open(txn, nullptr, 0, &db);
  std::uint32_t format = kNoFormat;
  std::string why;
  LONG status = rc == 0 ? ReadFormat(txn, db, &format, &why) : TranslateError(rc, Direction::kRead);
  std::uint64_t txnid = txn != nullptr ? mdb_txn_id(txn) : 0;
  if (txn != nullptr) mdb_txn_abort(txn);
  if (rc != 0) return give_up(Describe(path, "cannot read", rc), status);
  if (status != ERROR_SUCCESS) return give_up(path + why, status);
  if (format == kNoFormat && !writable) return give_up(path + ": empty", ERROR_FILE_NOT_FOUND);
  MDB_stat stat;
  mdb_env_stat(env, &stat);
  data_id_ = IdOf(ours);

  // A writer that finds the readers' copy behind the hive (nothing published yet, or a writer
  // that died between its commit and its publication) publishes it now. No other thread of this
  // process can write before the hive is open; other processes are kept out by the flock.
  if (generation != nullptr && format != kNoFormat && generation->PublishedTxnid() != txnid) {
    if (Flock(data_fd, LOCK_EX) != 0) return give_up(data_path + ": cannot lock", ERROR_WRITE_FAULT);
    MDB_envinfo info;
    mdb_env_info(env, &info);
    status = Publish(env, *folder, *generation, info.me_last_txnid, &why);
    Flock(data_fd, LOCK_UN);
    if (status != ERROR_SUCCESS) return give_up(std::move(why), status);
  }

  lock_id_ = IdOf(lock);
  data_fd_ = data_fd;
  data.fd = -1;
  folder_ = std::move(folder);
  generation_ = std::move(generation);
  env_ = env;
  db_ = db;
  writable_ = writable;
  format_.store(format, std::memory_order_relaxed);
  format_txnid_.store(txnid, std::memory_order_relaxed);
  page_size_ = stat.ms_psize;
  MDB_envinfo mapped;
  mdb_env_info(env, &mapped);
  map_begin_ = MappingOf(data_id_);
  map_end_ = map_begin_ != nullptr ? map_begin_ + mapped.me_mapsize : nullptr;
  mode_ = Mode::kLive;
  serial_.store(HiveRegistry::serials.fetch_add(1) + 1, std::memory_order_relaxed);
  problem_.clear();
  open_.store(true, std::memory_order_release);
  return ERROR_SUCCESS;
}

LONG Hive::OpenPublished(std::unique_ptr<HiveFolder> folder) {
  auto generation = std::make_unique<Generation>();
  std::string problem;
  LONG status = generation->Open(*folder, false, &problem);
  if (status == ERROR_FILE_NOT_FOUND) {
    if (!folder->Has(kDataFile)) return ERROR_FILE_NOT_FOUND;
    return Fail(folder->path() +
                    ": no copy of the hive published for its readers yet; any orvreg command "
                    "run once by a user who may write the hive publishes it",
                ERROR_ACCESS_DENIED);
  }
  if (status != ERROR_SUCCESS) return Fail(std::move(problem), status);
  folder_ = std::move(folder);
  generation_ = std::move(generation);
  mode_ = Mode::kPublished;
  serial_.store(HiveRegistry::serials.fetch_add(1) + 1, std::memory_order_relaxed);
  problem_.clear();
  open_.store(true, std::memory_order_release);
  return ERROR_SUCCESS;
}

LONG Hive::CheckWritable() {
  LONG status = EnsureOpen(false);
  if (status == ERROR_FILE_NOT_FOUND) {
    // No hive yet, or one not laid out: writable when this process could make it.
    HiveLocation location = LocateHive(root_);
    HiveFolder folder;
    std::string problem;
    LONG opened = folder.Open(location, false, &problem);
    if (opened == ERROR_SUCCESS) return folder.MayWrite() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    if (opened != ERROR_FILE_NOT_FOUND) return opened;
    std::string above = location.folder;
    while (!above.empty() && access(above.c_str(), F_OK) != 0) {
      std::size_t cut = above.rfind('/');
      above = cut == std::string::npos || cut == 0 ? std::string("/") : above.substr(0, cut);
      if (above == "/") break;
    }
    bool can = !above.empty() && faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return can ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  if (status != ERROR_SUCCESS) return status;
  return mode_ == Mode::kLive && writable_ ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::uint64_t Hive::Version() {
  if (!open_.load(std::memory_order_acquire)) {
    // A missing hive may appear at any time; open it if it has.
    if (EnsureOpen(false) != ERROR_SUCCESS) return 0;
  }
  if (mode_ == Mode::kPublished) return generation_->Load();
  MDB_envinfo info;
  mdb_env_info(env_, &info);
  return info.me_last_txnid;
}

LONG Hive::AcquireRead(ReadLease* lease) {
  if (LONG status = EnsureOpen(false)) return status;
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  if (slot.txn != nullptr && slot.serial != serial_.load(std::memory_order_relaxed)) {
    ThreadReaders::Abandon(slot);
  }
  return mode_ == Mode::kPublished ? AcquirePublishedRead(lease) : AcquireLiveRead(lease);
}

LONG Hive::AcquireLiveRead(ReadLease* lease) {
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  int rc;
  if (slot.busy) {
    rc = mdb_txn_begin(env_, nullptr, MDB_RDONLY, &lease->txn);
    if (rc != 0) return TranslateError(rc, Direction::kRead);
  } else {
    rc = slot.txn != nullptr ? mdb_txn_renew(slot.txn)
                             : mdb_txn_begin(env_, nullptr, MDB_RDONLY, &slot.txn);
    if (rc != 0) {
      if (slot.txn != nullptr) mdb_txn_abort(slot.txn);
      slot = ThreadReaders::Slot{};
      return TranslateError(rc, Direction::kRead);
    }
    slot.serial = serial_.load(std::memory_order_relaxed);
    slot.busy = true;
    lease->txn = slot.txn;
    lease->borrowed = true;
  }
  lease->db = db_;
  if (LONG status = CheckLiveState(lease->txn, false, &lease->context)) {
    ReleaseRead(lease);
    return status;
  }
  return ERROR_SUCCESS;
}

// What a read transaction of the live environment needs to know once something was committed:
// the format (a format-1 hive may have been upgraded by another process) and that the data file
// still holds every page the transaction may touch (a shortened file would end in SIGBUS).
LONG Hive::CheckLiveState(MDB_txn* txn, bool writing, TxContext* context) {
  // A write transaction's id is that of the state it will commit, which it does not see yet:
  // what it finds is not remembered under that id.
  std::uint64_t id = mdb_txn_id(txn);
  context->snapshot_id = id;
  std::uint32_t format = format_.load(std::memory_order_acquire);
  if (format != kFormatVersion && id != format_txnid_.load(std::memory_order_acquire)) {
    std::string why;
    LONG status = ReadFormat(txn, db_, &format, &why);
    std::lock_guard<std::mutex> lock(mutex_);
    if (status != ERROR_SUCCESS) return Fail(folder_->path() + why, status);
    format_.store(format, std::memory_order_release);
    if (!writing) format_txnid_.store(id, std::memory_order_release);
  }
  context->checksums = format == kFormatVersion;
  if (id != checked_txnid_.load(std::memory_order_relaxed)) {
    MDB_envinfo info;
    mdb_env_info(env_, &info);
    std::uint64_t needed = (std::uint64_t{info.me_last_pgno} + 1) * page_size_;
    if (needed > checked_bytes_.load(std::memory_order_relaxed)) {
      struct stat now;
      if (fstat(data_fd_, &now) != 0 || static_cast<std::uint64_t>(now.st_size) < needed) {
        std::lock_guard<std::mutex> lock(mutex_);
        return Fail(folder_->path() + "/" + kDataFile + ": truncated while in use", ERROR_BADDB);
      }
      checked_bytes_.store(static_cast<std::uint64_t>(now.st_size), std::memory_order_relaxed);
    }
    if (!writing) checked_txnid_.store(id, std::memory_order_relaxed);
  }
  std::uint64_t bytes = checked_bytes_.load(std::memory_order_relaxed);
  auto mapped = static_cast<std::uint64_t>(map_end_ - map_begin_);
  context->map = MapBounds{map_begin_, map_begin_ + std::min(bytes, mapped), map_end_};
  return ERROR_SUCCESS;
}

LONG Hive::AcquirePublishedRead(ReadLease* lease) {
  std::uint64_t generation = generation_->Load();
  if (generation == 0) return ERROR_FILE_NOT_FOUND;  // laid out, not yet published
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  std::shared_ptr<Snapshot> snapshot;
  if (slot.busy || slot.snapshot == nullptr || slot.snapshot->generation != generation) {
    if (LONG status = CurrentSnapshot(generation, &snapshot)) return status;
  }
  int rc;
  if (slot.busy) {
    rc = mdb_txn_begin(snapshot->env, nullptr, MDB_RDONLY, &lease->txn);
    if (rc != 0) return TranslateError(rc, Direction::kRead);
    lease->pin = std::move(snapshot);
  } else {
    if (snapshot != nullptr) {
      // A newer copy: the old one is let go once this thread's transaction on it has ended.
      if (slot.txn != nullptr) mdb_txn_abort(slot.txn);
      slot.txn = nullptr;
      slot.snapshot = std::move(snapshot);
      rc = mdb_txn_begin(slot.snapshot->env, nullptr, MDB_RDONLY, &slot.txn);
    } else {
      rc = mdb_txn_renew(slot.txn);
    }
    if (rc != 0) {
      if (slot.txn != nullptr) mdb_txn_abort(slot.txn);
      slot = ThreadReaders::Slot{};
      return TranslateError(rc, Direction::kRead);
    }
    slot.serial = serial_.load(std::memory_order_relaxed);
    slot.busy = true;
    lease->txn = slot.txn;
    lease->borrowed = true;
  }
  const Snapshot& reading = lease->pin != nullptr ? *lease->pin : *slot.snapshot;
  lease->db = reading.db;
  lease->context = TxContext{reading.format == kFormatVersion, reading.generation, reading.map};
  return ERROR_SUCCESS;
}

LONG Hive::CurrentSnapshot(std::uint64_t generation, std::shared_ptr<Snapshot>* snapshot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (current_ == nullptr || current_->generation != generation) {
    std::shared_ptr<Snapshot> opened;
    std::string problem;
    if (LONG status = OpenSnapshot(*folder_, generation, &opened, &problem)) {
      return Fail(std::move(problem), status);
    }
    current_ = std::move(opened);
  }
  *snapshot = current_;
  return ERROR_SUCCESS;
}

void Hive::ReleaseRead(ReadLease* lease) {
  if (lease->borrowed) {
    mdb_txn_reset(lease->txn);
    t_readers.slots[static_cast<int>(root_)].busy = false;
  } else {
    mdb_txn_abort(lease->txn);
  }
  lease->txn = nullptr;
  lease->pin.reset();
}

LONG Hive::BeginWrite(WriteLease* lease) {
  if (LONG status = EnsureOpen(true)) return status;
  if (mode_ != Mode::kLive || !writable_) return ERROR_ACCESS_DENIED;
  lease->writing = std::unique_lock<std::mutex>(write_mutex_);
  if (int rc = mdb_txn_begin(env_, nullptr, 0, &lease->txn)) {
    lease->txn = nullptr;
    return TranslateError(rc, Direction::kWrite);
  }
  // LMDB's writer lock lives in the lock file. Should that file have been replaced, writers of the
  // old and the new one would hold different locks; the data file's flock is the same for both,
  // and the check after it tells the one whose files are no longer the hive's.
  if (Flock(data_fd_, LOCK_EX) != 0) return TranslateError(errno, Direction::kWrite);
  lease->locked_fd = data_fd_;
  if (!folder_->StillLeadsTo(kDataFile, data_id_) || !folder_->StillLeadsTo(kLockFile, lock_id_)) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fail(folder_->path() +
                    ": replaced since this process opened it; restart the program to use "
                    "the new hive",
                ERROR_BADDB);
  }
  std::uint32_t format = kNoFormat;
  std::string why;
  if (LONG status = ReadFormat(lease->txn, db_, &format, &why)) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fail(folder_->path() + why, status);
  }
  lease->upgrades = format != kFormatVersion;
  if (LONG status = CheckLiveState(lease->txn, true, &lease->context)) return status;
  lease->context.checksums = true;  // written in the current format from here on
  return BringToCurrentFormat(lease->txn, db_, format);
}

LONG Hive::Commit(WriteLease* lease) {
  int rc = mdb_txn_commit(lease->txn);
  lease->txn = nullptr;  // a commit ends the transaction whatever its outcome
  if (rc != 0) return TranslateError(rc, Direction::kWrite);
  if (lease->upgrades) format_.store(kFormatVersion, std::memory_order_release);
  // The change is durable now. Should its publication fail (a full disk), readers who may not
  // write the hive see it with the next publication that succeeds, which the next write, or the
  // next opening by a writer, makes; the write itself is not undone or reported as failed.
  if (generation_ != nullptr) PublishForReaders();
  return ERROR_SUCCESS;
}

LONG Hive::PublishForReaders() {
  MDB_envinfo info;
  mdb_env_info(env_, &info);
  std::string problem;
  LONG status = Publish(env_, *folder_, *generation_, info.me_last_txnid, &problem);
  if (status != ERROR_SUCCESS) {
    std::lock_guard<std::mutex> lock(mutex_);
    Fail(std::move(problem), status);
  }
  return status;
}

}  // namespace orvanta::store
