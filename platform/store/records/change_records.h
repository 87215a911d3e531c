// The change records: which keys each commit changed, written by the commit itself.
//
// A remembered answer about a key (its values, its listing, the path that leads to it) depends
// only on that key's own records: its node record, the records of its sub-keys and its values. A
// commit that put or deleted none of them leaves the answer as it was, so a reader that learns
// which keys a commit changed may keep every other answer across it (recent_commits.h).
#ifndef ORVANTA_PLATFORM_STORE_RECORDS_CHANGE_RECORDS_H_
#define ORVANTA_PLATFORM_STORE_RECORDS_CHANGE_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::store {

// A commit that changes the records of more keys than this writes no change record.
inline constexpr std::size_t kMaxChangedKeys = 64;
// Each commit removes the change records of the commits this far or further behind it.
inline constexpr std::uint64_t kKeptChangeRecords = 64;

// The key of the change record of transaction `id`: "C", then the id (u64 BE).
std::string ChangeRecordKey(std::uint64_t id);
// The transaction id of a change record's key, when `key` is one.
bool ChangeRecordId(const void* key, std::size_t size, std::uint64_t* id);

// u32 count, then that many key ids (u64), ascending, each once.
std::string EncodeChangeRecord(const std::vector<std::uint64_t>& keys);
bool DecodeChangeRecord(const void* data, std::size_t size, std::vector<std::uint64_t>* keys);

// The keys whose records one write transaction put or deleted.
class ChangedKeys {
 public:
  // Notes a record by its raw key. A record outside the key tree (a meta record other than the
  // next id) makes the list unknown.
  void NoteRecord(const void* key, std::size_t size);
  void NoteKey(std::uint64_t id);

  // False once more than kMaxChangedKeys keys changed, or a record outside the key tree did.
  bool known() const { return known_; }
  // Ascending, each once.
  std::vector<std::uint64_t> Sorted() const;

 private:
  std::vector<std::uint64_t> keys_;
  bool known_ = true;
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_RECORDS_CHANGE_RECORDS_H_
