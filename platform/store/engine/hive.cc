#include "platform/store/engine/hive.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files/flock.h"
#include "platform/store/engine/live_opening.h"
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

// Each thread's reusable read transactions of each hive's published copies, one for each copy.
struct ThreadReaders {
  struct OnCopy {
    MDB_txn* txn = nullptr;
    std::shared_ptr<PublishedCopy> copy;  // that `txn` reads
    std::uint64_t publication = 0;        // that `format` was read in
    std::uint32_t format = 0;
  };
  struct Slot {
    std::uint64_t serial = 0;
    bool busy = false;
    OnCopy copies[2];
  };
  Slot slots[kRootCount];

  ~ThreadReaders() {
    for (int i = 0; i < kRootCount; ++i) {
      Hive* hive = HiveRegistry::hives[i].load(std::memory_order_acquire);
      Slot& slot = slots[i];
      if (hive == nullptr || !hive->open_.load(std::memory_order_acquire) ||
          hive->serial_.load(std::memory_order_relaxed) != slot.serial) {
        continue;
      }
      for (OnCopy& on : slot.copies) {
        if (on.txn != nullptr) mdb_txn_abort(on.txn);
        on.txn = nullptr;
      }
    }
  }

  // A slot left by an environment this thread no longer uses (the parent process's, inherited
  // through fork): its transactions must not be ended here, only left be.
  static void Abandon(Slot& slot) {
    std::lock_guard<std::mutex> lock(HiveRegistry::mutex);
    for (OnCopy& on : slot.copies) {
      if (on.txn != nullptr) HiveRegistry::abandoned.push_back(on.txn);
      if (on.copy != nullptr) {
        HiveRegistry::abandoned.push_back(new std::shared_ptr<PublishedCopy>(std::move(on.copy)));
      }
    }
    slot = Slot{};
  }

  static bool Holds(const Slot& slot) {
    return slot.copies[0].txn != nullptr || slot.copies[1].txn != nullptr;
  }
};

namespace {

thread_local ThreadReaders t_readers;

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

LONG Hive::Damaged() {
  std::lock_guard<std::mutex> lock(mutex_);
  const char* file = mode_ == Mode::kLive
                         ? kDataFile
                         : kCopyFiles[CopyOf(PublicationOf(page_->Sequence()))];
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

  MDB_stat stat;
  mdb_env_stat(o.env, &stat);
  MDB_envinfo info;
  mdb_env_info(o.env, &info);
  page_size_ = stat.ms_psize;
  map_begin_ = MappingOf(o.data_id);
  map_end_ = map_begin_ != nullptr ? map_begin_ + info.me_mapsize : nullptr;
  data_id_ = o.data_id;
  lock_id_ = o.lock_id;
  format_.store(o.format, std::memory_order_relaxed);
  format_txnid_.store(o.txnid, std::memory_order_relaxed);
  env_ = std::exchange(o.env, nullptr);
  readers_ = std::make_unique<ReaderPool>(env_);
  data_fd_ = std::exchange(o.data_fd, -1);
  writers_fd_ = EndOpening(o);
  struct stat writers;
  if (writers_fd_ >= 0 && fstat(writers_fd_, &writers) == 0) writers_id_ = IdOf(writers);
  db_ = o.db;
  folder_ = std::move(o.folder);
  publisher_ = std::move(o.publisher);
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
  if (status == ERROR_FILE_NOT_FOUND) return NothingPublished(*folder);
  if (status != ERROR_SUCCESS) return Fail(std::move(problem), status);
  folder_ = std::move(folder);
  page_ = std::move(page);
  mode_ = Mode::kPublished;
  serial_.store(HiveRegistry::serials.fetch_add(1) + 1, std::memory_order_relaxed);
  problem_.clear();
  open_.store(true, std::memory_order_release);
  return ERROR_SUCCESS;
}

LONG Hive::NothingPublished(const HiveFolder& folder) {
  // No hive, or one that its first writer has not laid out or committed to yet: as empty as it
  // reads. A hive that holds commits (more than the two meta pages that LMDB lays a file out with)
  // but whose first publication never completed (its writer died, its disk was full) is no empty
  // hive to its readers: they are told so.
  struct stat data;
  long page = sysconf(_SC_PAGESIZE);
  if (fstatat(folder.fd(), kDataFile, &data, AT_SYMLINK_NOFOLLOW) != 0 || page <= 0 ||
      data.st_size <= 2 * page) {
    return ERROR_FILE_NOT_FOUND;
  }
  return Fail(folder.path() +
                  ": no copy of the hive published for its readers yet; any orvreg command run "
                  "once by a user who may write the hive publishes it",
              ERROR_ACCESS_DENIED);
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
  if (mode_ == Mode::kPublished) return PublicationOf(page_->Sequence());
  MDB_envinfo info{};
  contained::EnvInfo(env_, &info);
  return info.me_last_txnid;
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
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  if (ThreadReaders::Holds(slot) && slot.serial != serial_.load(std::memory_order_relaxed)) {
    ThreadReaders::Abandon(slot);
  }
  return mode_ == Mode::kPublished ? AcquirePublishedRead(lease) : AcquireLiveRead(lease);
}

LONG Hive::AcquireLiveRead(ReadLease* lease) {
  if (LONG status = readers_->Acquire(&lease->txn)) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fail(folder_->path() +
                    ": no reader to be had in time (all of this process's are in use, or the "
                    "hive's reader table is full)",
                status);
  }
  lease->source = ReadLease::Source::kPool;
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
    if (int rc = contained::EnvInfo(env_, &info)) return TranslateError(rc, Direction::kRead);
    // The file may end before the last page in use (pages that a commit took and let go again are
    // never written, until its writer lengthens the file): what lies past its end is not read.
    std::uint64_t needed = (std::uint64_t{info.me_last_pgno} + 1) * page_size_;
    if (needed > checked_bytes_.load(std::memory_order_relaxed)) {
      struct stat now;
      if (fstat(data_fd_, &now) != 0) return TranslateError(errno, Direction::kRead);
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
  for (;;) {
    const std::uint64_t sequence = page_->Sequence();
    const std::uint64_t publication = PublicationOf(sequence);
    if (publication == 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      return NothingPublished(*folder_);
    }
    lease->published = true;
    lease->begun = sequence;
    lease->copy = CopyOf(publication);
    bool rewritten = false;
    LONG status = BeginOnCopy(publication, lease->copy, lease, &rewritten);
    // A failure on a copy that a writer started to rewrite meanwhile is no failure of the hive.
    if (rewritten || (status != ERROR_SUCCESS && !ReadStayedWhole(*lease))) continue;
    return status;
  }
}

// Begins `lease`'s transaction on copy `copy`, current as publication `publication`: the thread's
// own transaction of that copy, renewed, unless a call of this thread is reading already. The
// copy's format is read once per publication. `*rewritten`: the copy was being rewritten while it
// was opened, or outgrew its map and must be opened again; nothing was begun.
LONG Hive::BeginOnCopy(std::uint64_t publication, int copy, ReadLease* lease, bool* rewritten) {
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  ThreadReaders::OnCopy own;
  ThreadReaders::OnCopy& on = slot.busy ? own : slot.copies[copy];
  if (on.copy == nullptr || on.copy->inode != page_->Inode(copy)) {
    std::shared_ptr<PublishedCopy> reading;
    if (LONG status = CurrentCopy(copy, lease->begun, &reading, rewritten)) return status;
    if (*rewritten) return ERROR_SUCCESS;
    // The copy opened anew: the one before is let go once this thread's transaction on it ends.
    if (on.txn != nullptr) mdb_txn_abort(on.txn);
    on = ThreadReaders::OnCopy{};
    on.copy = std::move(reading);
  }
  int rc = on.txn != nullptr ? contained::TxnRenew(on.txn)
                             : contained::TxnBegin(on.copy->env, MDB_RDONLY, &on.txn);
  LONG status = TranslateError(rc, Direction::kRead);
  std::string why;
  if (rc == 0 && on.publication != publication) {
    status = ReadFormat(on.txn, on.copy->db, &on.format, &why);
    on.publication = status == ERROR_SUCCESS ? publication : 0;
  }
  if (status != ERROR_SUCCESS) {
    if (on.txn != nullptr) mdb_txn_abort(on.txn);
    on = ThreadReaders::OnCopy{};
    std::lock_guard<std::mutex> lock(mutex_);
    if (rc == MDB_MAP_RESIZED) {
      copies_[copy] = nullptr;
      *rewritten = true;
      return ERROR_SUCCESS;
    }
    if (!why.empty()) Fail(folder_->path() + "/" + kCopyFiles[copy] + why, status);
    return status;
  }
  lease->txn = on.txn;
  lease->db = on.copy->db;
  if (slot.busy) {
    lease->source = ReadLease::Source::kOwn;
    lease->pin = std::move(on.copy);
  } else {
    lease->source = ReadLease::Source::kThread;
    slot.serial = serial_.load(std::memory_order_relaxed);
    slot.busy = true;
  }
  const PublishedCopy& read = lease->pin != nullptr ? *lease->pin : *on.copy;
  MapBounds map;
  if (read.begin != nullptr) {
    std::uint64_t bytes = std::min(page_->Bytes(copy), read.map_bytes);
    map = MapBounds{read.begin, read.begin + bytes, read.begin + read.map_bytes};
  }
  lease->context = TxContext{on.format == kFormatVersion, publication, map};
  return ERROR_SUCCESS;
}

// The copy `copy` as this process has it open, opened (again) when the file that the page names
// is not the one open. A copy opened while a writer rewrote it is not kept: `*rewritten`.
LONG Hive::CurrentCopy(int copy, std::uint64_t sequence, std::shared_ptr<PublishedCopy>* current,
                       bool* rewritten) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::uint64_t inode = page_->Inode(copy);
  if (copies_[copy] == nullptr || copies_[copy]->inode != inode) {
    std::shared_ptr<PublishedCopy> opened;
    std::string problem;
    LONG status = OpenPublishedCopy(*folder_, copy, &opened, &problem);
    if (!StayedWhole(sequence, page_->SequenceAfterReads())) {
      *rewritten = true;
      return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) return Fail(std::move(problem), status);
    if (opened->inode != inode) {
      return Fail(folder_->path() + "/" + kCopyFiles[copy] +
                      ": not the copy that was published (replaced by hand?)",
                  ERROR_BADDB);
    }
    copies_[copy] = std::move(opened);
  }
  *current = copies_[copy];
  return ERROR_SUCCESS;
}

void Hive::ReleaseRead(ReadLease* lease) {
  // A transaction that LMDB failed in is aborted, never reused.
  const bool damaged = contained::DamageWatch::InDamagedSpan();
  switch (lease->source) {
    case ReadLease::Source::kPool:
      damaged ? readers_->Discard(lease->txn) : readers_->Release(lease->txn);
      break;
    case ReadLease::Source::kThread: {
      ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
      if (damaged) {
        mdb_txn_abort(lease->txn);
        slot.copies[lease->copy] = ThreadReaders::OnCopy{};
        slot.busy = false;
      } else {
        mdb_txn_reset(lease->txn);
        slot.busy = false;
      }
      break;
    }
    case ReadLease::Source::kOwn:
      mdb_txn_abort(lease->txn);
      break;
  }
  lease->txn = nullptr;
  lease->pin.reset();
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
  if (LONG status = CheckLiveState(lease->txn, true, &lease->context)) return status;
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
  if (lease->upgrades) format_.store(kFormatVersion, std::memory_order_release);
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
