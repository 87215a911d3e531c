// The machine hive's writers' side of its published copies (published_page.h says what readers
// see).
//
// A publication brings the copy that is not current to the committed state of the live data
// file: the two are compared page by page and only the pages that differ are written, so a
// publication writes what the commits since that copy changed, not the hive. The data file is
// read while LMDB's writer lock is held, so no commit is halfway: its bytes are then a whole
// state of the hive, and the copy a page-for-page image of it. The copy is synced before the page
// makes it current, and the page after, so that after a crash readers find the newest copy that
// was complete.
//
// Hives published by an earlier version kept their copy in snapshot.mdb, renamed into place at
// each publication, and its generation in "generation". The first publication of this version
// removes them, and raises that generation once more, so that a reader of the earlier version
// fails (the copy it would open is gone) rather than reads a copy that nobody updates any more.
#ifndef ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHER_H_
#define ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHER_H_

#include <lmdb.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvanta/platform.h"
#include "platform/store/files/hive_files.h"
#include "platform/store/published/published_page.h"

namespace orvanta::store {

class Publisher {
 public:
  Publisher() = default;
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

  // Maps the page for writing (making it when missing) and retires an earlier version's copy.
  LONG Open(const HiveFolder& folder, std::string* problem);

  // Whether a copy is current, holds the live environment's transaction `txnid`, and no writer
  // died in a publication: one that died after it recorded the transaction of the copy it
  // completed, but before it made that copy current, left readers the copy before.
  bool UpToDate(std::uint64_t txnid) const {
    std::uint64_t sequence = page_.Sequence();
    return PublicationOf(sequence) != 0 && sequence % 2 == 0 && page_.PublishedTxnid() == txnid;
  }

  // Publishes the committed state of `env`, whose data file is open as `data_fd`. The caller holds
  // the writers' flock, so that publications come in the order of their commits.
  LONG Publish(MDB_env* env, int data_fd, std::string* problem);

 private:
  // A file mapped read-only, as far as `reserved` bytes; what lies past its end is never read.
  struct Mapped {
    int fd = -1;
    FileId id;
    const char* bytes = nullptr;
    std::size_t reserved = 0;
    void Close();
  };

  LONG MapData(int data_fd, std::size_t reserve, std::string* problem);
  LONG OpenCopy(int copy, std::size_t reserve, std::string* problem);
  LONG Rewrite(int copy, std::uint64_t used, std::size_t page_size, std::uint64_t* bytes,
               std::string* problem);

  const HiveFolder* folder_ = nullptr;
  PublishedPage page_;
  Mapped data_;
  Mapped copies_[2];
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_PUBLISHED_PUBLISHER_H_
