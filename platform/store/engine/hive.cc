#include "platform/store/engine/hive.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/flock.h"
#include "platform/store/engine/live_opening.h"
#include "platform/store/engine/live_reads.h"
#include "platform/store/engine/published_reads.h"
#include "platform/store/hooks/testing.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/layout/lmdb_version.h"
#include "platform/store/records/hive_format.h"
#include "platform/store/records/records.h"

namespace orvanta::store {

using files::Flock;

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

std::uint64_t SerialInUse(Root root) {
  Hive* hive = HiveRegistry::hives[static_cast<int>(root)].load(std::memory_order_acquire);
  if (hive == nullptr || !hive->open_.load(std::memory_order_acquire)) return 0;
  return hive->serial_.load(std::memory_order_relaxed);
}

void KeepUntouched(const void* object) {
  std::lock_guard<std::mutex> lock(HiveRegistry::mutex);
  HiveRegistry::abandoned.push_back(object);
}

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

LONG Hive::Damaged() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Not open yet: the damage was met opening the data file.
  const char* file = reads_ != nullptr ? reads_->File() : kDataFile;
  return Fail(contained::DamageProblem(folder_->path() + "/" + file), ERROR_BADDB);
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
  // Live or published, the store reads LMDB's layout itself before LMDB maps a file of the hive.
  std::string problem;
  if (LONG status = CheckLoadedLmdb(&problem)) {
    return Fail(location.folder + ": " + problem, status);
  }
  auto folder = std::make_unique<HiveFolder>();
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
  if (create && !writable) {
    return Fail(folder->path() + "/" + kDataFile + ": read-only for this user",
                ERROR_ACCESS_DENIED);
  }
  LiveOpening o;
  o.folder = std::move(folder);
  o.writable = writable;
  LONG status = OpenDataFile(o, create);
  if (status == ERROR_SUCCESS) status = PrepareSideFiles(o);
  if (status == ERROR_SUCCESS) status = OpenEnvironment(o, MapSize(), kMaxReaders);
  if (status == ERROR_SUCCESS) status = ReadFormatAtOpen(o);
  // Laid out by a writer that has not committed its first transaction yet: nothing to read.
  if (status == ERROR_SUCCESS && o.format == kNoFormat && !writable) return ERROR_FILE_NOT_FOUND;
  if (status == ERROR_SUCCESS && writable && o.format != kNoFormat) {
    status = CoverPagesInUse(o.env, o.data_fd);
  }
  if (status == ERROR_SUCCESS) status = PublishIfBehind(o);
  if (status != ERROR_SUCCESS) return o.problem.empty() ? status : Fail(std::move(o.problem), status);

  MDB_envinfo info;
  mdb_env_info(o.env, &info);
  data_id_ = o.data_id;
  lock_id_ = o.lock_id;
  env_ = std::exchange(o.env, nullptr);
  data_fd_ = std::exchange(o.data_fd, -1);
  writers_fd_ = EndOpening(o);
  struct stat writers;
  if (writers_fd_ >= 0 && fstat(writers_fd_, &writers) == 0) writers_id_ = IdOf(writers);
  db_ = o.db;
  folder_ = std::move(o.folder);
  publisher_ = std::move(o.publisher);
  HiveProblem problem{mutex_, problem_, *folder_};
  live_ = std::make_unique<LiveState>(env_, db_, data_fd_, problem, o.format, o.txnid,
                                      MappingOf(data_id_), info.me_mapsize);
  reads_ = std::make_unique<LiveReads>(*live_, problem);
  writable_ = writable;
  mode_ = Mode::kLive;
  serial_.store(HiveRegistry::serials.fetch_add(1) + 1, std::memory_order_relaxed);
  problem_.clear();
  open_.store(true, std::memory_order_release);
  return ERROR_SUCCESS;
}

LONG Hive::OpenPublished(std::unique_ptr<HiveFolder> folder) {
  auto page = std::make_unique<PublishedPage>();
  std::string problem;
  LONG status = page->Open(*folder, false, &problem);
  if (status == ERROR_FILE_NOT_FOUND) {
    status = NothingPublished(*folder, &problem);
    return status == ERROR_FILE_NOT_FOUND ? status : Fail(std::move(problem), status);
  }
  if (status != ERROR_SUCCESS) return Fail(std::move(problem), status);
  folder_ = std::move(folder);
  mode_ = Mode::kPublished;
  const std::uint64_t serial = HiveRegistry::serials.fetch_add(1) + 1;
  reads_ = std::make_unique<PublishedReads>(root_, serial, std::move(page),
                                            HiveProblem{mutex_, problem_, *folder_});
  serial_.store(serial, std::memory_order_relaxed);
  problem_.clear();
  open_.store(true, std::memory_order_release);
  return ERROR_SUCCESS;
}

LONG Hive::CheckWritable() {
  LONG status = EnsureOpen(false);
  if (status == ERROR_FILE_NOT_FOUND) {
    // No hive yet, or one not laid out: writable when this process could make it.
    HiveLocation location = LocateHive(root_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (location.folder.empty()) {
      return Fail(std::string(RootName(root_)) + ": no home folder to keep the user hive in",
                  ERROR_ACCESS_DENIED);
    }
    HiveFolder folder;
    std::string problem;
    LONG opened = folder.Open(location, false, &problem);
    if (opened == ERROR_SUCCESS) {
      if (folder.MayWrite()) return ERROR_SUCCESS;
      return Fail(location.folder + ": not writable for this user", ERROR_ACCESS_DENIED);
    }
    if (opened != ERROR_FILE_NOT_FOUND) return Fail(std::move(problem), opened);
    std::string above = location.folder;
    while (!above.empty() && access(above.c_str(), F_OK) != 0) {
      std::size_t cut = above.rfind('/');
      above = cut == std::string::npos || cut == 0 ? std::string("/") : above.substr(0, cut);
      if (above == "/") break;
    }
    bool can = !above.empty() && faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (can) return ERROR_SUCCESS;
    return Fail(location.folder + ": cannot be made: " + above + " is not writable for this user",
                ERROR_ACCESS_DENIED);
  }
  if (status != ERROR_SUCCESS) return status;
  return mode_ == Mode::kLive && writable_ ? ERROR_SUCCESS : ReadOnlyForThisUser();
}

LONG Hive::ReadOnlyForThisUser() {
  std::lock_guard<std::mutex> lock(mutex_);
  return Fail(folder_->path() + ": this user may read the hive but not write it",
              ERROR_ACCESS_DENIED);
}

std::uint64_t Hive::Version() {
  if (!open_.load(std::memory_order_acquire)) {
    // A missing hive may appear at any time; open it if it has.
    if (EnsureOpen(false) != ERROR_SUCCESS) return 0;
  }
  return reads_->Version();
}

bool Hive::KeyUnchanged(std::uint64_t key, HiveState then, HiveState now, Learn learn) {
  // The states of published copies count publications, and one copy may bring several commits
  // (those of a writer whose publication failed, or of one that publishes none): the change
  // records, one per commit, cannot say what changed between two copies.
  if (mode_ == Mode::kPublished) return false;
  std::lock_guard<std::mutex> lock(commits_mutex_);
  if (learn == Learn::kIfNeeded && !commits_.Knows(now)) {
    Read([&](Tx& tx) {
      commits_.Learn(now.serial, tx);
      return ERROR_SUCCESS;
    });
  }
  return commits_.Unchanged(key, then, now);
}

LONG Hive::AcquireRead(ReadLease* lease) {
  if (LONG status = EnsureOpen(false)) return status;
  return reads_->Begin(lease);
}

LONG Hive::BeginWrite(WriteLease* lease) {
  if (LONG status = EnsureOpen(true)) return status;
  if (mode_ != Mode::kLive || !writable_) return ReadOnlyForThisUser();
  lease->writing = std::unique_lock<std::mutex>(write_mutex_);
  // LMDB's writer lock lives in the lock file. Should that file have been replaced, writers of the
  // old and the new one would hold different locks; the flock of writers.lock is the same for
  // both, and the check after them tells the one whose files are no longer the hive's. The flock
  // comes first: the publication after a commit copies the hive, which takes LMDB's lock for a
  // moment.
  if (Flock(writers_fd_, LOCK_EX) != 0) return TranslateError(errno, Direction::kWrite);
  lease->locked_fd = writers_fd_;
  if (int rc = contained::TxnBegin(env_, 0, &lease->txn)) {
    lease->txn = nullptr;
    return TranslateError(rc, Direction::kWrite);
  }
  if (!folder_->StillLeadsTo(
          {{kDataFile, data_id_}, {kLockFile, lock_id_}, {kWritersLockFile, writers_id_}})) {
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
  if (LONG status = live_->Check(lease->txn, true, &lease->context)) return status;
  // Meta pages damaged since this process opened the file, which every process opening it now
  // refuses: LMDB here goes by the lock file's transaction id and would write over the damage,
  // and with it the sign that the file was changed behind the store. Under the writer lock no
  // commit is halfway, so a sound file always passes.
  MetaPage meta;
  std::string problem;
  if (LONG status = CheckDataFile(data_fd_, folder_->path() + "/" + kDataFile, &meta, &problem)) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fail(std::move(problem), status == ERROR_NOT_ENOUGH_MEMORY ? status : ERROR_BADDB);
  }
  // LMDB's writer builds on the transaction id that the lock file holds. Should that be older than
  // the newest commit in the data file (one made by a writer that did not share this lock file),
  // this commit would overwrite that one's meta page and reuse its pages: refused instead.
  if (meta.txnid + 1 != mdb_txn_id(lease->txn)) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fail(folder_->path() + "/" + kLockFile +
                    ": behind the data file, which a writer changed without it; restart the "
                    "programs that use the hive",
                ERROR_BADDB);
  }
  lease->context.checksums = true;  // written in the current format from here on
  return BringToCurrentFormat(lease->txn, db_, format);
}

LONG Hive::Commit(WriteLease* lease) {
  int rc = contained::TxnCommit(lease->txn);
  // A commit ends the transaction whatever its outcome, unless LMDB failed inside it.
  if (rc != contained::kDamaged) lease->txn = nullptr;
  if (rc != 0) return TranslateError(rc, Direction::kWrite);
  if (lease->upgrades) live_->Upgraded();
  // Failing, it leaves the file as LMDB left it, which reads as well; the next commit tries again.
  CoverPagesInUse(env_, data_fd_);
  // The change is durable now. Should its publication fail (a full disk), readers who may not
  // write the hive see it with the next publication that succeeds, which the next write, or the
  // next opening by a writer, makes; the write itself is not undone or reported as failed.
  if (publisher_ != nullptr) PublishForReaders();
  return ERROR_SUCCESS;
}

LONG Hive::PublishForReaders() {
  std::string problem;
  LONG status = publisher_->Publish(env_, data_fd_, &problem);
  if (status != ERROR_SUCCESS) {
    std::lock_guard<std::mutex> lock(mutex_);
    Fail(std::move(problem), status);
  }
  return status;
}

}  // namespace orvanta::store
