#include "platform/store/hive.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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
  };
  Slot slots[kRootCount];

  ~ThreadReaders() {
    for (int i = 0; i < kRootCount; ++i) {
      Hive* hive = HiveRegistry::hives[i].load(std::memory_order_acquire);
      Slot& slot = slots[i];
      if (slot.txn != nullptr && hive != nullptr && hive->open_.load(std::memory_order_acquire) &&
          hive->serial_.load(std::memory_order_relaxed) == slot.serial) {
        mdb_txn_abort(slot.txn);
      }
    }
  }
};

namespace {

thread_local ThreadReaders t_readers;

constexpr unsigned kMaxReaders = 1024;

std::string Describe(const std::string& folder, const char* what, int code) {
  return folder + ": " + what + " (" + mdb_strerror(code) + ")";
}

bool CanWrite(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

// Creates `folder` and its missing parents. The last gets `mode`; parents are made 0755 for the
// shared hive and 0700 for a private one.
int MakeFolders(const std::string& folder, mode_t mode) {
  mode_t parent_mode = (mode & 0077) != 0 ? 0755 : 0700;
  for (std::size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
    bool last = cut == std::string::npos;
    std::string part = last ? folder : folder.substr(0, cut);
    if (mkdir(part.c_str(), last ? mode : parent_mode) != 0 && errno != EEXIST) return errno;
    if (last) break;
  }
  return chmod(folder.c_str(), mode) == 0 ? 0 : errno;  // exact, whatever the umask
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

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
  struct stat info;
  std::string data = location.folder + "/data.mdb";
  if (stat(data.c_str(), &info) != 0) {
    int error = errno;
    if (error != ENOENT && error != ENOTDIR) {
      return Fail(data + ": " + std::strerror(error), TranslateError(error, Direction::kRead));
    }
    if (!create) return ERROR_FILE_NOT_FOUND;
  }
  return OpenEnvironment(location, create);
}

LONG Hive::OpenEnvironment(const HiveLocation& location, bool create) {
  const std::string& folder = location.folder;
  std::string data = folder + "/data.mdb";
  std::string lock = folder + "/lock.mdb";
  struct stat info;
  bool exists = stat(data.c_str(), &info) == 0;
  mode_t folder_mode = location.shared ? 0755 : 0700;
  mode_t data_mode = location.shared ? 0644 : 0600;
  if (!exists) {
    if (int error = MakeFolders(folder, folder_mode)) {
      return Fail(folder + ": cannot create the hive's folder: " + std::strerror(error),
                  TranslateError(error, Direction::kWrite));
    }
  }
  bool writable =
      !exists || (CanWrite(data) && (access(lock.c_str(), F_OK) != 0 || CanWrite(lock)));
  if (create && !writable) {
    return Fail(data + ": read-only for this user", ERROR_ACCESS_DENIED);
  }

  MDB_env* env = nullptr;
  if (int rc = mdb_env_create(&env)) {
    return Fail(Describe(folder, "cannot open", rc), ERROR_NOT_ENOUGH_MEMORY);
  }
  mdb_env_set_mapsize(env, MapSize());
  mdb_env_set_maxreaders(env, kMaxReaders);
  unsigned flags = MDB_NOTLS | (writable ? 0u : unsigned{MDB_RDONLY});
  if (int rc = mdb_env_open(env, folder.c_str(), flags, data_mode)) {
    mdb_env_close(env);
    LONG status = TranslateError(rc, Direction::kRead);
    return Fail(
        Describe(folder, status == ERROR_BADDB ? "not a readable registry hive" : "cannot open",
                 rc),
        status);
  }
  if (!exists) {
    chmod(data.c_str(), data_mode);
    chmod(lock.c_str(), data_mode);
    SyncFolder(folder);
  }
  // Every reader registers itself in the lock file. LMDB makes it anew, with the data file's mode
  // less the umask, whenever it is missing (it may be removed while no process uses the hive), so
  // the shared hive's writer opens such a file to everyone. A lock file that a group may write is
  // an installer's choice, and stays as it is.
  struct stat lock_info;
  if (location.shared && writable && stat(lock.c_str(), &lock_info) == 0 &&
      (lock_info.st_mode & S_IWGRP) == 0) {
    chmod(lock.c_str(), 0666);
  }
  int dead = 0;
  mdb_reader_check(env, &dead);

  // Check the format, or lay out a new hive in its first transaction.
  MDB_txn* txn = nullptr;
  auto give_up = [&](std::string problem, LONG status) {
    if (txn != nullptr) mdb_txn_abort(txn);
    mdb_env_close(env);
    return Fail(std::move(problem), status);
  };
  if (int rc = mdb_txn_begin(env, nullptr, writable ? 0 : MDB_RDONLY, &txn)) {
    txn = nullptr;
    return give_up(Describe(folder, "cannot read", rc), TranslateError(rc, Direction::kRead));
  }
  MDB_dbi db;
  MDB_stat stat;
  int rc = mdb_dbi_open(txn, nullptr, 0, &db);
  if (rc == 0) rc = mdb_stat(txn, db, &stat);
  if (rc != 0) {
    return give_up(Describe(folder, "cannot read", rc), TranslateError(rc, Direction::kRead));
  }
  MDB_val format_key{sizeof kMetaFormat - 1, const_cast<char*>(kMetaFormat)};
  if (stat.ms_entries == 0) {
    if (!writable) {
      // Made by a writer that has not committed its first transaction yet: nothing to read.
      give_up(folder + ": empty", ERROR_FILE_NOT_FOUND);
      return ERROR_FILE_NOT_FOUND;
    }
    std::string format, next;
    PutU32(format, kFormatVersion);
    PutU64(next, kRootKeyId + 1);
    IndexKey root_key(Table::kNodes, kRootKeyId, u"");
    std::string root_node = EncodeNodeRecord(0, u"");
    MDB_val v{format.size(), format.data()};
    rc = mdb_put(txn, db, &format_key, &v, 0);
    MDB_val k{sizeof kMetaNextId - 1, const_cast<char*>(kMetaNextId)};
    v = {next.size(), next.data()};
    if (rc == 0) rc = mdb_put(txn, db, &k, &v, 0);
    k = {root_key.size(), const_cast<char*>(root_key.data())};
    v = {root_node.size(), root_node.data()};
    if (rc == 0) rc = mdb_put(txn, db, &k, &v, 0);
    if (rc != 0) {
      return give_up(Describe(folder, "cannot lay out a new hive", rc),
                     TranslateError(rc, Direction::kWrite));
    }
  } else {
    MDB_val v;
    if ((rc = mdb_get(txn, db, &format_key, &v)) != 0) {
      return give_up(Describe(folder, "not a registry hive", rc), ERROR_BADDB);
    }
    std::uint32_t version = v.mv_size == 4 ? GetU32(v.mv_data) : 0;
    if (version != kFormatVersion) {
      char text[96];
      std::snprintf(text, sizeof text, ": hive format %u, this library reads format %u",
                    static_cast<unsigned>(version), static_cast<unsigned>(kFormatVersion));
      return give_up(folder + text, ERROR_BADDB);
    }
  }
  if ((rc = mdb_txn_commit(txn)) != 0) {
    txn = nullptr;
    return give_up(Describe(folder, "cannot open", rc), TranslateError(rc, Direction::kWrite));
  }
  struct stat opened;
  if (::stat(data.c_str(), &opened) == 0) {
    data_device_ = opened.st_dev;
    data_inode_ = opened.st_ino;
  }
  data_path_ = data;
  env_ = env;
  db_ = db;
  writable_ = writable;
  serial_.store(HiveRegistry::serials.fetch_add(1) + 1, std::memory_order_relaxed);
  problem_.clear();
  open_.store(true, std::memory_order_release);
  return ERROR_SUCCESS;
}

LONG Hive::CheckWritable() {
  LONG status = EnsureOpen(false);
  if (status == ERROR_FILE_NOT_FOUND) {
    // No hive yet: writable when its folder could be made.
    HiveLocation location = LocateHive(root_);
    std::string folder = location.folder;
    while (!folder.empty() && access(folder.c_str(), F_OK) != 0) {
      std::size_t cut = folder.rfind('/');
      folder = cut == std::string::npos || cut == 0 ? std::string("/") : folder.substr(0, cut);
      if (folder == "/") break;
    }
    bool can = !folder.empty() && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (can && folder == location.folder) {
      can = access((folder + "/data.mdb").c_str(), F_OK) != 0;  // a half-made hive is not ours
    }
    return can ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  if (status != ERROR_SUCCESS) return status;
  return writable_ ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::uint64_t Hive::Version() {
  if (!open_.load(std::memory_order_acquire)) {
    // A missing hive may appear at any time; open it if it has.
    if (EnsureOpen(false) != ERROR_SUCCESS) return 0;
  }
  MDB_envinfo info;
  mdb_env_info(env_, &info);
  return info.me_last_txnid;
}

LONG Hive::AcquireRead(ReadLease* lease) {
  if (LONG status = EnsureOpen(false)) return status;
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  const std::uint64_t serial = serial_.load(std::memory_order_relaxed);
  if (slot.txn != nullptr && slot.serial != serial) {
    // A transaction of the parent process's environment, inherited through fork: leave it be.
    std::lock_guard<std::mutex> lock(HiveRegistry::mutex);
    HiveRegistry::abandoned.push_back(slot.txn);
    slot = ThreadReaders::Slot{};
  }
  if (slot.busy) {
    int rc = mdb_txn_begin(env_, nullptr, MDB_RDONLY, &lease->txn);
    return rc == 0 ? ERROR_SUCCESS : TranslateError(rc, Direction::kRead);
  }
  int rc = slot.txn != nullptr ? mdb_txn_renew(slot.txn)
                               : mdb_txn_begin(env_, nullptr, MDB_RDONLY, &slot.txn);
  if (rc != 0) {
    if (slot.txn != nullptr) mdb_txn_abort(slot.txn);
    slot = ThreadReaders::Slot{};
    return TranslateError(rc, Direction::kRead);
  }
  slot.serial = serial;
  slot.busy = true;
  lease->txn = slot.txn;
  lease->borrowed = true;
  return ERROR_SUCCESS;
}

void Hive::ReleaseRead(ReadLease* lease) {
  if (lease->borrowed) {
    mdb_txn_reset(lease->txn);
    t_readers.slots[static_cast<int>(root_)].busy = false;
  } else {
    mdb_txn_abort(lease->txn);
  }
}

LONG Hive::BeginWrite(MDB_txn** txn) {
  if (LONG status = EnsureOpen(true)) return status;
  if (!writable_) return ERROR_ACCESS_DENIED;
  // A hive restored or moved while this process had it open: a write would land in the old file,
  // which no other process reads any more. Refuse it rather than lose it.
  struct stat now;
  if (stat(data_path_.c_str(), &now) != 0 || now.st_dev != data_device_ ||
      now.st_ino != data_inode_) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Fail(data_path_ +
                    ": replaced since this process opened it; restart the program to use "
                    "the new hive",
                ERROR_BADDB);
  }
  int rc = mdb_txn_begin(env_, nullptr, 0, txn);
  return rc == 0 ? ERROR_SUCCESS : TranslateError(rc, Direction::kWrite);
}

LONG Hive::Commit(MDB_txn* txn) {
  int rc = mdb_txn_commit(txn);
  return rc == 0 ? ERROR_SUCCESS : TranslateError(rc, Direction::kWrite);
}

}  // namespace orvanta::store
