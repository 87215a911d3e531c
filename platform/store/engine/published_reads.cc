#include "platform/store/engine/published_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/store/contained/contained.h"
#include "platform/store/contained/errors.h"
#include "platform/store/records/hive_format.h"

namespace orvanta::store {

namespace {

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
      Slot& slot = slots[i];
      std::uint64_t in_use = SerialInUse(static_cast<Root>(i));
      if (in_use == 0 || in_use != slot.serial) continue;
      for (OnCopy& on : slot.copies) {
        if (on.txn != nullptr) mdb_txn_abort(on.txn);
        on.txn = nullptr;
      }
    }
  }

  // A slot left by an environment this thread no longer uses (the parent process's, inherited
  // through fork): its transactions must not be ended here, only left be.
  static void Abandon(Slot& slot) {
    for (OnCopy& on : slot.copies) {
      if (on.txn != nullptr) KeepUntouched(on.txn);
      if (on.copy != nullptr) {
        KeepUntouched(new std::shared_ptr<PublishedCopy>(std::move(on.copy)));
      }
    }
    slot = Slot{};
  }

  static bool Holds(const Slot& slot) {
    return slot.copies[0].txn != nullptr || slot.copies[1].txn != nullptr;
  }
};

thread_local ThreadReaders t_readers;

}  // namespace

LONG NothingPublished(const HiveFolder& folder, std::string* problem) {
  struct stat data;
  long page = sysconf(_SC_PAGESIZE);
  if (fstatat(folder.fd(), kDataFile, &data, AT_SYMLINK_NOFOLLOW) != 0 || page <= 0 ||
      data.st_size <= 2 * page) {
    return ERROR_FILE_NOT_FOUND;
  }
  *problem = folder.path() +
             ": no copy of the hive published for its readers yet; any orvreg command run once "
             "by a user who may write the hive publishes it";
  return ERROR_ACCESS_DENIED;
}

LONG PublishedReads::Begin(ReadLease* lease) {
  ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
  if (ThreadReaders::Holds(slot) && slot.serial != serial_) ThreadReaders::Abandon(slot);
  for (;;) {
    const std::uint64_t sequence = page_->Sequence();
    const std::uint64_t publication = PublicationOf(sequence);
    if (publication == 0) {
      std::string problem;
      LONG status = NothingPublished(problem_.folder, &problem);
      if (status == ERROR_FILE_NOT_FOUND) return status;
      std::lock_guard<std::mutex> lock(problem_.lock);
      return problem_.Set(std::move(problem), status);
    }
    lease->begun = sequence;
    lease->copy = CopyOf(publication);
    bool rewritten = false;
    LONG status = BeginOnCopy(publication, lease->copy, lease, &rewritten);
    // A failure on a copy that a writer started to rewrite meanwhile is no failure of the hive.
    if (rewritten || (status != ERROR_SUCCESS && !StayedWhole(*lease))) continue;
    return status;
  }
}

// Begins `lease`'s transaction on copy `copy`, current as publication `publication`: the thread's
// own transaction of that copy, renewed, unless a call of this thread is reading already. The
// copy's format is read once per publication. `*rewritten`: the copy was being rewritten while it
// was opened, or outgrew its map and must be opened again; nothing was begun.
LONG PublishedReads::BeginOnCopy(std::uint64_t publication, int copy, ReadLease* lease,
                                 bool* rewritten) {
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
    std::lock_guard<std::mutex> lock(problem_.lock);
    if (rc == MDB_MAP_RESIZED) {
      copies_[copy] = nullptr;
      *rewritten = true;
      return ERROR_SUCCESS;
    }
    if (!why.empty()) problem_.Set(problem_.folder.path() + "/" + kCopyFiles[copy] + why, status);
    return status;
  }
  lease->txn = on.txn;
  lease->db = on.copy->db;
  if (slot.busy) {
    lease->own = true;
    lease->pin = std::move(on.copy);
  } else {
    lease->own = false;
    slot.serial = serial_;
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
LONG PublishedReads::CurrentCopy(int copy, std::uint64_t sequence,
                                 std::shared_ptr<PublishedCopy>* current, bool* rewritten) {
  std::lock_guard<std::mutex> lock(problem_.lock);
  const std::uint64_t inode = page_->Inode(copy);
  if (copies_[copy] == nullptr || copies_[copy]->inode != inode) {
    std::shared_ptr<PublishedCopy> opened;
    std::string problem;
    LONG status = OpenPublishedCopy(problem_.folder, copy, &opened, &problem);
    if (!store::StayedWhole(sequence, page_->SequenceAfterReads())) {
      *rewritten = true;
      return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) return problem_.Set(std::move(problem), status);
    if (opened->inode != inode) {
      return problem_.Set(problem_.folder.path() + "/" + kCopyFiles[copy] +
                              ": not the copy that was published (replaced by hand?)",
                          ERROR_BADDB);
    }
    copies_[copy] = std::move(opened);
  }
  *current = copies_[copy];
  return ERROR_SUCCESS;
}

bool PublishedReads::End(ReadLease* lease) {
  // Asked before the transaction is let go, as the read's last step.
  const bool whole = StayedWhole(*lease);
  // A transaction that LMDB failed in is aborted, never reused.
  const bool damaged = contained::DamageWatch::InDamagedSpan();
  if (lease->own) {
    mdb_txn_abort(lease->txn);
  } else {
    ThreadReaders::Slot& slot = t_readers.slots[static_cast<int>(root_)];
    if (damaged) {
      mdb_txn_abort(lease->txn);
      slot.copies[lease->copy] = ThreadReaders::OnCopy{};
    } else {
      mdb_txn_reset(lease->txn);
    }
    slot.busy = false;
  }
  lease->txn = nullptr;
  lease->pin.reset();
  return whole;
}

std::uint64_t PublishedReads::Version() { return PublicationOf(page_->Sequence()); }

const char* PublishedReads::File() const {
  return kCopyFiles[CopyOf(PublicationOf(page_->Sequence()))];
}

}  // namespace orvanta::store
