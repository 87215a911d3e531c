// Hive data files made by hand, for records that the store itself never writes: two meta pages and
// one leaf page holding the records (a main tree of depth 1), in LMDB's layout as
// platform/store/layout/data_file.h describes it.
#ifndef ORVANTA_TESTS_PLATFORM_HIVE_IMAGE_H_
#define ORVANTA_TESTS_PLATFORM_HIVE_IMAGE_H_

#include <cstdint>
#include <map>
#include <string>

namespace orvanta::testing {

// The records of a hive of one format, kept in LMDB's key order. It starts as a sound, empty hive:
// its format and next-id records and the root's node record.
class HiveRecords {
 public:
  explicit HiveRecords(std::uint32_t format, std::uint64_t next_id = 100);

  // A key: its node record and its parent's sub-key record.
  void AddKey(std::uint64_t id, std::uint64_t parent, const std::u16string& name);
  void AddNode(std::uint64_t id, std::uint64_t parent, const std::u16string& name);
  void AddListing(std::uint64_t parent, const std::u16string& name, std::uint64_t child);
  void AddValue(std::uint64_t owner, const std::u16string& name, const std::string& data);

  // Sets a record, with its checksum in a format that has them (`Put`) or as it is (`PutRaw`).
  void Put(const std::string& key, const std::string& data);
  void PutRaw(const std::string& key, const std::string& data) { records_[key] = data; }
  void Erase(const std::string& key) { records_.erase(key); }
  std::string& DataOf(const std::string& key) { return records_.at(key); }

  // The data file: empty when the records do not fit the one leaf page.
  std::string Image() const;

  static std::string NodeKey(std::uint64_t id);
  static std::string SubKeyKey(std::uint64_t parent, const std::u16string& name);
  static std::string ValueKey(std::uint64_t owner, const std::u16string& name);

 private:
  std::uint32_t format_;
  std::map<std::string, std::string> records_;  // std::string orders bytes as LMDB does
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_PLATFORM_HIVE_IMAGE_H_
