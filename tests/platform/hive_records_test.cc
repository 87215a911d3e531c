// The hive check on records that the store never writes: hives made by hand (hive_image.h) whose
// pages are sound but whose records disagree with each other, in both formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/store/records/change_records.h"
#include "platform/store/records/records.h"
#include "platform/store/verify/verify.h"
#include "tests/platform/hive_image.h"

namespace orvanta::testing {
namespace {

using store::HiveReport;

// Put seals records only from format 2 on, so running both shows that a finding does not depend on
// checksums.
constexpr std::uint32_t kFormats[] = {1, 2};

// An empty image would verify as a hive not laid out yet, which counts as clean, so an overfull
// page has to fail here.
HiveReport Verify(const HiveRecords& records) {
  std::string image = records.Image();
  EXPECT_FALSE(image.empty()) << "the records should fit one page";
  return store::VerifyHiveImage(reinterpret_cast<const unsigned char*>(image.data()), image.size());
}

std::string Damages(const HiveReport& report) {
  std::string out;
  for (const store::HiveDamage& damage : report.damages) {
    std::string key(damage.key.begin(), damage.key.end());  // ASCII in these tests
    out += (damage.at_key ? "[" + key + "] " : "") + damage.what + "\n";
  }
  return out;
}

// Software (2) below the root, Software\Orvanta (3) below it, with a value.
HiveRecords SoundHive(std::uint32_t format) {
  // The next id of 10 leaves 7 and 8 free for the cases below to add keys without breaking the
  // next-id rule by accident.
  HiveRecords records(format, 10);
  records.AddKey(2, store::kRootKeyId, u"Software");
  records.AddKey(3, 2, u"Orvanta");
  records.AddValue(3, u"Path", "/opt/orvanta");
  return records;
}

TEST(HiveRecordsTest, ASoundHiveIsCleanInEitherFormat) {
  for (std::uint32_t format : kFormats) {
    HiveReport report = Verify(SoundHive(format));
    EXPECT_TRUE(report.clean()) << "format " << format << ":\n" << Damages(report);
    EXPECT_EQ(report.format, format);
    // The root, Software and Orvanta.
    EXPECT_EQ(report.keys, 3u);
    EXPECT_EQ(report.values, 1u);
    // Two meta records, three node records, two sub-key records (the root has none) and one value.
    // No change records are written here.
    EXPECT_EQ(report.records, 8u);
  }
}

struct RecordCase {
  const char* name;
  // A plain function pointer, so the lambdas can capture nothing and work only on the hive they
  // are given.
  void (*change)(HiveRecords& records);
  const char* expected;  // a part of the damage that must be reported
  const char16_t* key;   // the key that damage must name, or null when it names none
};

// Each case makes one inconsistency in an otherwise sound hive. A change may well cause more than
// one damage, so the test looks for the expected one among all that are reported.
TEST(HiveRecordsTest, RecordsThatDisagreeAreDamage) {
  const RecordCase cases[] = {
      {"a sub-key record whose key has no node record",
       [](HiveRecords& r) { r.AddListing(3, u"Lost", 7); }, "has no node record",
       u"Software\\Orvanta\\Lost"},
      {"a key that its parent does not list", [](HiveRecords& r) { r.AddNode(7, 3, u"Unlisted"); },
       "does not list it", u"Software\\Orvanta\\Unlisted"},
      {"a key listed under another name than its own",
       [](HiveRecords& r) {
         // Key 7 calls itself Real while its parent lists it as Other; the damage is expected
         // under the listed name.
         r.AddNode(7, 3, u"Real");
         r.AddListing(3, u"Other", 7);
       },
       "another name", u"Software\\Orvanta\\Other"},
      {"a key listed below another parent than its own",
       [](HiveRecords& r) {
         // The node record names Software as the parent, but the listing is below Orvanta, and the
         // damage is expected at the place of the listing.
         r.AddNode(7, 2, u"Moved");
         r.AddListing(3, u"Moved", 7);
       },
       "another parent", u"Software\\Orvanta\\Moved"},
      {"a value of a key that does not exist",
       [](HiveRecords& r) { r.AddValue(8, u"Orphan", "x"); }, "key id 8, which has no node record",
       nullptr},
      {"two keys that are each other's parent",
       [](HiveRecords& r) {
         // Both keys have a node record and a listing, so no record is missing. Only following the
         // parents, 7 to 8 and back to 7, shows that they never reach the root, which is why no
         // path is expected.
         r.AddKey(7, 8, u"A");
         r.AddKey(8, 7, u"B");
       },
       "parents form a loop", nullptr},
      {"no node record of the root",
       [](HiveRecords& r) { r.Erase(HiveRecords::NodeKey(store::kRootKeyId)); },
       "no node record of the root", nullptr},
      {"no format record", [](HiveRecords& r) { r.Erase(store::kMetaFormat); }, "no format record",
       nullptr},
      {"a format this library does not know",
       [](HiveRecords& r) { r.PutRaw(store::kMetaFormat, std::string("\x63\0\0\0", 4)); },
       "format 99", nullptr},
      {"no next-id record", [](HiveRecords& r) { r.Erase(store::kMetaNextId); },
       "no next-id record", nullptr},
      {"a key id the next id does not exceed",
       [](HiveRecords& r) {
         // Software's id 2 is still below 3, but Orvanta's id 3 is not, so Orvanta is the key to
         // be named.
         std::string next;
         store::PutU64(next, 3);
         r.Put(store::kMetaNextId, next);
       },
       "not below the next id", u"Software\\Orvanta"},
      {"a sub-key record indexed under another name",
       [](HiveRecords& r) {
         // The proper listing goes first, so that key 3 stays listed only once. The new record is
         // filed under Elsewhere while its data says Orvanta, and the expected path uses the name
         // in the data.
         r.Erase(HiveRecords::SubKeyKey(2, u"Orvanta"));
         r.Put(HiveRecords::SubKeyKey(2, u"Elsewhere"), store::EncodeKeyRecord(3, u"Orvanta"));
       },
       "index does not match", u"Software\\Orvanta"},
      {"a value record indexed under another name",
       [](HiveRecords& r) {
         // The sound Path record stays; this is a second one, filed as Other but naming itself
         // Path.
         r.Put(HiveRecords::ValueKey(3, u"Other"),
               store::EncodeValueRecord(REG_SZ, u"Path", "ab", 2));
       },
       "index does not match", u"Software\\Orvanta"},
      {"a record of no known table", [](HiveRecords& r) { r.Put("Xjunk", "data"); },
       "no known table", nullptr},
      {"a meta record of no known name", [](HiveRecords& r) { r.Put("Mstray", "x"); },
       "no known name", nullptr},
      {"a change record whose key is no transaction id",
       [](HiveRecords& r) { r.Put("Cnot-an-id-at-all", store::EncodeChangeRecord({3})); },
       "no transaction id", nullptr},
      {"a change record that lists keys out of order",
       [](HiveRecords& r) {
         // The ids must ascend, and 3 before 2 does not.
         r.Put(store::ChangeRecordKey(5), store::EncodeChangeRecord({3, 2}));
       },
       "lists no keys in order", nullptr},
      {"a change record cut short",
       [](HiveRecords& r) {
         // The data is cut before Put seals it, so in format 2 its checksum matches and the short
         // list itself has to be noticed.
         r.Put(store::ChangeRecordKey(5), store::EncodeChangeRecord({2, 3}).substr(0, 10));
       },
       "lists no keys in order", nullptr},
      {"a value record too short to decode",
       [](HiveRecords& r) { r.Put(HiveRecords::ValueKey(3, u"Cut"), "\x01"); }, "does not decode",
       u"Software\\Orvanta"},
      {"a node record too short to decode",
       [](HiveRecords& r) { r.Put(HiveRecords::NodeKey(3), "\x02\0\0"); }, "does not decode",
       u"Software\\Orvanta"},
      {"two sub-key records of one key", [](HiveRecords& r) { r.AddListing(2, u"Again", 3); },
       "lists too", nullptr},
      {"a key of no name", [](HiveRecords& r) { r.AddKey(7, 3, u""); }, "no valid name", nullptr},
      {"a key whose name holds the path separator", [](HiveRecords& r) { r.AddKey(7, 3, u"a\\b"); },
       "no valid name", nullptr},
      {"a sub-key record that lists the root",
       [](HiveRecords& r) { r.AddListing(3, u"Up", store::kRootKeyId); }, "lists the root",
       u"Software\\Orvanta\\Up"},
  };
  for (std::uint32_t format : kFormats) {
    for (const RecordCase& c : cases) {
      // A fresh hive for each case keeps one case's change out of the next.
      HiveRecords records = SoundHive(format);
      c.change(records);
      HiveReport report = Verify(records);
      EXPECT_FALSE(report.clean()) << c.name << ", format " << format;
      bool found = false;
      for (const store::HiveDamage& damage : report.damages) {
        if (damage.what.find(c.expected) == std::string::npos) continue;
        // The text and the key must match in the same damage; a matching text at another key does
        // not count. A null key accepts the text wherever it is reported.
        found = found || c.key == nullptr || (damage.at_key && damage.key == c.key);
      }
      EXPECT_TRUE(found) << c.name << ", format " << format << ": expected \"" << c.expected
                         << "\" among\n"
                         << Damages(report);
    }
  }
}

// In format 2 a record changed in any byte is found by its checksum, and named by its key and
// value; a format-1 hive, which has no checksums, takes the same bytes as they are.
TEST(HiveRecordsTest, AChangedRecordIsFoundByItsChecksumInFormatTwo) {
  for (std::uint32_t format : kFormats) {
    HiveRecords records = SoundHive(format);
    // DataOf gives the stored bytes themselves, so the edit bypasses Put and the old checksum
    // stays in place.
    std::string& data = records.DataOf(HiveRecords::ValueKey(3, u"Path"));
    // In format 2 the checksum is the last four bytes, so the fifth from the end is the byte just
    // before it.
    data[data.size() - 5] ^= 0x20;  // a byte of the value's data, not of its checksum
    HiveReport report = Verify(records);
    if (format == 1) {
      EXPECT_TRUE(report.clean()) << Damages(report);
      continue;
    }
    // Exactly one damage: the failed checksum must not bring further complaints about the same
    // record. The assertion also guards the indexing below.
    ASSERT_EQ(report.damages.size(), 1u) << Damages(report);
    const store::HiveDamage& damage = report.damages[0];
    EXPECT_NE(damage.what.find("checksum"), std::string::npos) << damage.what;
    EXPECT_TRUE(damage.at_key);
    EXPECT_EQ(damage.key, u"Software\\Orvanta");
    EXPECT_TRUE(damage.at_value);
    EXPECT_EQ(damage.value, u"Path");
  }
}

TEST(HiveRecordsTest, ChangedChecksumsAreFoundInEveryTable) {
  // One key for each kind of record that SoundHive writes: both meta records, a node, a sub-key
  // and a value.
  const std::string keys[] = {store::kMetaFormat, store::kMetaNextId, HiveRecords::NodeKey(3),
                              HiveRecords::SubKeyKey(2, u"Orvanta"),
                              HiveRecords::ValueKey(3, u"Path")};
  for (const std::string& key : keys) {
    HiveRecords records = SoundHive(2);
    // The last byte belongs to the checksum, so here the record's own data is intact and only the
    // seal is wrong.
    records.DataOf(key).back() ^= 1;
    HiveReport report = Verify(records);
    // A damaged record still counts as present. Key 3's node record, for example, must not also be
    // reported as missing by the listing that points to it.
    ASSERT_EQ(report.damages.size(), 1u) << key << ":\n" << Damages(report);
    EXPECT_NE(report.damages[0].what.find("checksum"), std::string::npos) << Damages(report);
  }
}

TEST(HiveRecordsTest, ARecordTooShortForItsChecksumIsDamage) {
  HiveRecords records = SoundHive(2);
  // Two bytes cannot hold a four-byte checksum. Put would have sealed them into six, so the record
  // has to go in raw.
  records.PutRaw(HiveRecords::ValueKey(3, u"Tiny"), "ab");
  HiveReport report = Verify(records);
  EXPECT_FALSE(report.clean());
  ASSERT_FALSE(report.damages.empty());
  EXPECT_NE(report.damages[0].what.find("too short to hold its checksum"), std::string::npos)
      << Damages(report);
}

}  // namespace
}  // namespace orvanta::testing
