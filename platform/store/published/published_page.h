// The page that tells readers of the machine hive's published copies which copy is current and
// whether it stayed whole while they read it.
//
// The writers keep two copies of the hive, published.0.mdb and published.1.mdb, and bring the one
// that is not current up to date in place at each publication (publisher.h). The file
// "published" holds one page, mapped by everyone who reads the copies and written by the writers
// alone:
//
//   u64 magic        kPublishedMagic (0 in a page made but not yet published to)
//   u64 sequence     raised by one when a writer starts to rewrite a copy (odd), and by one again
//                    when that copy is complete and current (even); publication n is current at
//                    sequence 2n and 2n+1, and lives in copy n % 2
//   u64 txnid        the live environment's transaction that the current copy holds
//   u64 bytes[2]     each copy's length (a copy never shrinks: what a reader was told stays mapped)
//   u64 inode[2]     each copy's file: one made anew (or put in place by hand) is opened again
//   (native byte order)
//
// A reader loads the sequence, reads the current copy, and loads the sequence again: the copy it
// read was rewritten meanwhile only when a writer started on it, two steps past the second
// publication after the one it read. It then reads again; what it read there counts for nothing.
// Readers share no writable state and hold no lock: a writer never waits for them, and a writer
// that dies while rewriting a copy leaves the current one whole.
#ifndef ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHED_PAGE_H_
#define ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHED_PAGE_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"

namespace orvanta::store {

inline constexpr char kPublishedFile[] = "published";
inline constexpr const char* kCopyFiles[2] = {"published.0.mdb", "published.1.mdb"};
inline constexpr std::uint64_t kPublishedMagic = 0x3159504f4356524f;  // "ORVCOPY1" on disk

// The publication current at `sequence`, 0 when nothing was published; and its copy.
constexpr std::uint64_t PublicationOf(std::uint64_t sequence) { return sequence >> 1; }
constexpr int CopyOf(std::uint64_t publication) { return static_cast<int>(publication & 1); }

// Whether the copy current at sequence `begun` was not rewritten up to sequence `now`.
constexpr bool StayedWhole(std::uint64_t begun, std::uint64_t now) {
  return now <= (begun | 1) + 1;
}

class PublishedPage {
 public:
  PublishedPage() = default;
  ~PublishedPage();
  PublishedPage(const PublishedPage&) = delete;
  PublishedPage& operator=(const PublishedPage&) = delete;

  // A writer opens the file for writing, making it (a whole page, allocated) when missing; a
  // reader opens it read-only: ERROR_FILE_NOT_FOUND when it is missing, ERROR_BADDB when it is
  // not such a page.
  LONG Open(const HiveFolder& folder, bool writer, std::string* problem);

  std::uint64_t Sequence() const { return Load(kSequence); }
  // The sequence again, after the reads of the copy that it vouches for.
  std::uint64_t SequenceAfterReads() const {
    std::atomic_thread_fence(std::memory_order_acquire);
    return Load(kSequence);
  }
  std::uint64_t PublishedTxnid() const { return Load(kTxnid); }
  std::uint64_t Bytes(int copy) const { return Load(kBytes + copy); }
  std::uint64_t Inode(int copy) const { return Load(kInode + copy); }

  // Writers only. StartRewrite makes the sequence odd (unless a writer that died left it so) and
  // returns the copy to rewrite; SetInode names that copy's file; Complete records the copy and
  // makes it current; Sync puts the page on disk.
  int StartRewrite();
  void SetInode(int copy, std::uint64_t inode) { Store(kInode + copy, inode); }
  void Complete(int copy, std::uint64_t bytes, std::uint64_t txnid);
  int Sync();

 private:
  enum Word { kMagic, kSequence, kTxnid, kBytes, kInode = kBytes + 2 };
  std::uint64_t Load(int word) const { return __atomic_load_n(&words_[word], __ATOMIC_ACQUIRE); }
  void Store(int word, std::uint64_t value) {
    __atomic_store_n(&words_[word], value, __ATOMIC_RELEASE);
  }

  std::uint64_t* words_ = nullptr;
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHED_PAGE_H_
