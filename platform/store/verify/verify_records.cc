/*
 * Turns the main tree's entries into findings, first about single records and then about how they
 * fit together, and last into damages that name keys by path. Run settles the format first, as it
 * decides whether records end in a checksum; without a usable format record it stops there. Check
 * then hands each entry to the method for its table, and these methods file node records, sub-key
 * listings and values in members the later steps share. CheckKeyTree compares them once all are
 * read, since a record may refer to one that comes later. Findings wait for Emit because a path
 * needs the names of the keys above.
 */
#include "platform/store/verify/verify_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/store/records/change_records.h"
#include "platform/store/records/checksum.h"
#include "platform/store/records/records.h"

namespace orvanta::store::verify {
namespace {

using std::to_string;

// The length is the array's size less its closing zero, not what strlen would find, so a zero byte
// within a key would count as part of it.
constexpr std::string_view kFormatKey(kMetaFormat, sizeof kMetaFormat - 1);
constexpr std::string_view kNextIdKey(kMetaNextId, sizeof kMetaNextId - 1);
constexpr std::uint32_t kFirstChecksumFormat = 2;  // the first format whose records carry one
constexpr char kChanged[] = "the checksum does not match: the record was changed";

// Reads the key id behind the table byte without looking at the key's length, so the key must have
// passed the kOwnerBytes test in Check.
std::uint64_t OwnerOf(std::string_view key) { return ReadBigEndian(key.data() + 1); }

// A key name as the store takes one: not empty, no backslash (the path separator), no zero.
bool ValidKeyName(const std::u16string& name) {
  return !name.empty() && name.find(u'\\') == std::u16string::npos &&
         name.find(u'\0') == std::u16string::npos;
}

// What a node record or a sub-key record says of one key. `sound` records decoded and passed their
// checksum: only those are held against other records, so that one changed record is one damage.
struct KeyFacts {
  // In a node record this is the id the record holds. In a sub-key record it is the owner from the
  // record's index, since the id it holds is the child's.
  std::uint64_t parent = 0;
  std::u16string name;
  std::uint64_t page = kNoPage;
  // Also cleared when a node record passes its checksum but contradicts itself, such as a root
  // with a parent.
  bool sound = false;
};

// A value kept until all node records are read, to find the values whose owner has none.
struct OwnedValue {
  std::uint64_t owner;
  std::u16string name;
  std::uint64_t page;
};

// A damage waiting for the key paths, which only the whole set of records gives.
struct Finding {
  std::uint64_t key = 0;  // the key it belongs to, or 0 when it is known by its page alone
  // Emit then asks PathOf for the parent's path and adds `name` itself, so a sub-key with no node
  // record can still be named.
  bool below = false;     // it is about the sub-key `name` of `key`
  std::u16string name;
  bool at_value = false;
  std::u16string value;
  std::uint64_t page = kNoPage;
  std::string what;
};

// Holds the state of one check. The maps and lists grow as entries are read and are not cleared,
// so an object serves for a single Run. The report stays the caller's.
class RecordChecker {
 public:
  explicit RecordChecker(HiveReport* report) : report_(report) {}

  void Run(const std::vector<TreeEntry>& entries);

 private:
  // Finds the format record; false when the records cannot be read without it.
  bool ReadFormat(const std::vector<TreeEntry>& entries);
  void Check(const TreeEntry& entry);
  void MetaRecord(const TreeEntry& entry, std::string_view payload, bool sound);
  void ChangeRecord(const TreeEntry& entry, std::string_view payload, bool sound);
  void NodeRecord(const TreeEntry& entry, std::string_view payload, bool sound);
  void SubKeyRecord(const TreeEntry& entry, std::string_view payload, bool sound);
  void ValueRecord(const TreeEntry& entry, std::string_view payload, bool sound);
  void CheckKeyTree();
  void CheckReachable();
  std::optional<std::u16string> PathOf(std::uint64_t id) const;
  void Emit();

  void Note(Finding finding) { findings_.push_back(std::move(finding)); }
  void NotePage(std::uint64_t page, std::string what) {
    Finding finding;
    finding.page = page;
    finding.what = std::move(what);
    Note(std::move(finding));
  }
  void NoteKey(std::uint64_t key, std::uint64_t page, std::string what) {
    Finding finding;
    finding.key = key;
    finding.page = page;
    finding.what = std::move(what);
    Note(std::move(finding));
  }

  HiveReport* report_;
  bool checksums_ = false;
  bool has_next_id_ = false;  // a next-id record exists, sound or not
  // Set from a sound record of the right size. While it is empty, CheckKeyTree leaves out the test
  // of key ids against it.
  std::optional<std::uint64_t> next_id_;
  std::unordered_map<std::uint64_t, KeyFacts> nodes_;     // by key id, from node records
  std::unordered_map<std::uint64_t, KeyFacts> listings_;  // by child id, from sub-key records
  std::vector<OwnedValue> values_;
  std::vector<Finding> findings_;
};

// The order matters: ReadFormat sets checksums_ for Check, Check fills the maps for CheckKeyTree,
// and Emit needs both the full maps and the last finding.
void RecordChecker::Run(const std::vector<TreeEntry>& entries) {
  if (!ReadFormat(entries)) return;
  for (const TreeEntry& entry : entries) Check(entry);
  CheckKeyTree();
  // A node record counts once its key is a valid id, even if its content is damaged; a value
  // counts once its record decodes.
  report_->keys = nodes_.size();
  report_->values = values_.size();
  Emit();
}

// Looks for the record by its exact key before other records are judged. Faults found here go
// straight into the report, because after a false Run does not get to Emit.
bool RecordChecker::ReadFormat(const std::vector<TreeEntry>& entries) {
  for (const TreeEntry& entry : entries) {
    if (entry.key != kFormatKey) continue;
    if (entry.data.size() < 4) {
      report_->damages.push_back(DamageAt(entry.page, "the format record holds no version"));
      return false;
    }
    // The version is read before its own checksum is checked, since it tells whether there is one.
    // MetaRecord meets the same record again later and checks it in full.
    report_->format = GetU32(entry.data.data());
    if (report_->format < kFirstFormatVersion || report_->format > kFormatVersion) {
      report_->damages.push_back(DamageAt(entry.page, "format " + to_string(report_->format) +
                                                          ", which this library does not know"));
      return false;
    }
    checksums_ = report_->format >= kFirstChecksumFormat;
    return true;
  }
  report_->damages.push_back(DamageAt(kNoPage, "no format record: not a registry hive"));
  return false;
}

// Splits off the checksum, if the format has one, and passes the rest on by the first byte of the
// key. An unsound record is passed on too: it still shows that a record exists, and what decodes
// of it may supply a name for a path.
void RecordChecker::Check(const TreeEntry& entry) {
  std::string_view payload = entry.data;
  bool sound = true;
  if (checksums_) {
    if (payload.size() < kChecksumBytes) {
      NotePage(entry.page, "a record too short to hold its checksum");
      return;
    }
    payload.remove_suffix(kChecksumBytes);
    // The checksum is the tail of the data, so it starts where the shortened payload ends. It
    // covers the key as well, so a record put under another key is noticed.
    std::uint32_t stored = GetU32(entry.data.data() + payload.size());
    sound = RecordChecksum(entry.key.data(), entry.key.size(), payload.data(), payload.size()) ==
            stored;
  }
  // Needs a key that is not empty; the tree walk sees to that by refusing leaf nodes with an empty
  // key.
  auto table = static_cast<Table>(entry.key[0]);
  // The cast accepts any byte, so the result is held against the known tables before the switch,
  // which has no default.
  if (table != Table::kMeta && table != Table::kNodes && table != Table::kKeys &&
      table != Table::kValues && table != Table::kChanges) {
    NotePage(entry.page, "a record of no known table");
    return;
  }
  if (table != Table::kMeta && entry.key.size() < kOwnerBytes) {
    NotePage(entry.page, "a record whose key is too short to name its key id");
    return;
  }
  switch (table) {
    case Table::kMeta:
      MetaRecord(entry, payload, sound);
      break;
    case Table::kNodes:
      NodeRecord(entry, payload, sound);
      break;
    case Table::kKeys:
      SubKeyRecord(entry, payload, sound);
      break;
    case Table::kValues:
      ValueRecord(entry, payload, sound);
      break;
    case Table::kChanges:
      ChangeRecord(entry, payload, sound);
      break;
  }
}

// Reports at most one damage, the first that applies. The size is that of the payload without its
// checksum: 4 bytes for the version, 8 for the next id.
void RecordChecker::MetaRecord(const TreeEntry& entry, std::string_view payload, bool sound) {
  bool format = entry.key == kFormatKey;
  bool next_id = entry.key == kNextIdKey;
  // Set before the record is judged, so that a damaged next-id record is not reported as absent
  // too.
  has_next_id_ = has_next_id_ || next_id;
  if (!format && !next_id) {
    NotePage(entry.page, "a meta record of no known name");
  } else if (!sound) {
    NotePage(entry.page,
             std::string(format ? "the format record: " : "the next-id record: ") + kChanged);
  } else if (payload.size() != (format ? 4 : 8)) {
    NotePage(entry.page, format ? "the format record has the wrong size"
                                : "the next-id record has the wrong size");
  } else if (next_id) {
    next_id_ = GetU64(payload.data());
  }
}

// Which keys a commit changed: a hint for readers, which name no key that must exist.
void RecordChecker::ChangeRecord(const TreeEntry& entry, std::string_view payload, bool sound) {
  // Both results are dropped: that they decode is the whole check.
  std::uint64_t id = 0;
  std::vector<std::uint64_t> keys;
  if (!ChangeRecordId(entry.key.data(), entry.key.size(), &id)) {
    NotePage(entry.page, "a change record whose key is no transaction id");
  } else if (!sound) {
    NotePage(entry.page, std::string("a change record: ") + kChanged);
  } else if (!DecodeChangeRecord(payload.data(), payload.size(), &keys)) {
    NotePage(entry.page, "a change record that lists no keys in order");
  }
}

// Checks what a node record says by itself and files it under the id in its key. How it fits the
// other records is left to CheckKeyTree.
void RecordChecker::NodeRecord(const TreeEntry& entry, std::string_view payload, bool sound) {
  std::uint64_t id = OwnerOf(entry.key);
  if (entry.key.size() != kOwnerBytes || id == 0) {
    NotePage(entry.page, "a node record whose key is no key id");
    return;
  }
  // The entry is made before the content is judged, so that a damaged record still counts as
  // present and its sub-keys and values are not reported as having no node record.
  KeyFacts& facts = nodes_[id];
  facts.page = entry.page;
  if (!sound) NoteKey(id, entry.page, std::string("its node record: ") + kChanged);
  KeyRecord decoded;
  if (!DecodeKeyRecord(payload.data(), payload.size(), &decoded)) {
    // An unsound record has its finding already, so failing to decode adds none.
    if (sound) NoteKey(id, entry.page, "its node record does not decode");
    return;
  }
  facts.parent = decoded.id;
  facts.name = std::move(decoded.name);
  facts.sound = sound;
  if (!sound) return;
  // The root must have parent 0 and an empty name; another key must name a parent, not itself, and
  // a valid name. Clearing `sound` on failure keeps CheckKeyTree from reporting the same fault
  // again through a comparison.
  if (id == kRootKeyId) {
    if (facts.parent != 0 || !facts.name.empty()) {
      NoteKey(id, entry.page, "the root's node record names a parent or a name");
      facts.sound = false;
    }
  } else if (facts.parent == 0 || facts.parent == id || !ValidKeyName(facts.name)) {
    NoteKey(id, entry.page, "its node record names no parent or no valid name");
    facts.sound = false;
  }
}

// The index gives the parent, the content gives the child's id and name. The result is filed under
// the child's id, which lets CheckKeyTree and PathOf go from a child to its parent.
void RecordChecker::SubKeyRecord(const TreeEntry& entry, std::string_view payload, bool sound) {
  std::uint64_t owner = OwnerOf(entry.key);
  KeyRecord decoded;
  if (!DecodeKeyRecord(payload.data(), payload.size(), &decoded)) {
    NoteKey(owner, entry.page,
            sound ? "a sub-key record of this key does not decode"
                  : std::string("a sub-key record of this key: ") + kChanged);
    return;
  }
  Finding finding;
  finding.key = owner;
  finding.below = true;
  finding.name = decoded.name;
  finding.page = entry.page;
  if (!sound) {
    finding.what = std::string("its sub-key record: ") + kChanged;
    Note(finding);
  } else {
    // The index is built again from the owner and the decoded name and must equal the stored key
    // byte for byte; if it differs, the record is filed under something other than its name.
    IndexKey index(Table::kKeys, owner, decoded.name);
    if (std::string_view(index.data(), index.size()) != entry.key) {
      finding.what = "its sub-key record's index does not match its name";
    } else if (!ValidKeyName(decoded.name)) {
      finding.what = "a sub-key record of no valid name";
    } else if (decoded.id == 0 || decoded.id == kRootKeyId || decoded.id == owner) {
      finding.what = "a sub-key record that lists the root, itself or key id 0";
    }
    if (!finding.what.empty()) {
      Note(std::move(finding));
      return;
    }
  }
  // The first listing of a child stays, since a key has one parent: if keys 3 and 4 both list key
  // 9, the one read first is kept and the other reported. An unsound listing is filed too, so that
  // PathOf can use its name and the child is not called unlisted.
  auto [listing, added] = listings_.try_emplace(decoded.id);
  if (!added) {
    finding.what = "a sub-key record that lists key id " + to_string(decoded.id) +
                   ", which another sub-key record lists too";
    if (sound) Note(std::move(finding));
    return;
  }
  listing->second = KeyFacts{owner, std::move(decoded.name), entry.page, sound};
}

// Files a value once it decodes, sound or not, so that it is counted and its owner looked for
// later.
void RecordChecker::ValueRecord(const TreeEntry& entry, std::string_view payload, bool sound) {
  std::uint64_t owner = OwnerOf(entry.key);
  // Qualified because this method's name hides the record type inside the class.
  store::ValueRecord decoded;
  if (!DecodeValueRecord(payload.data(), payload.size(), &decoded)) {
    NoteKey(owner, entry.page,
            sound ? "a value record of this key does not decode"
                  : std::string("a value record of this key: ") + kChanged);
    return;
  }
  Finding finding;
  finding.key = owner;
  finding.at_value = true;
  finding.value = decoded.name;
  finding.page = entry.page;
  if (!sound) {
    finding.what = std::string("its record: ") + kChanged;
  } else if (IndexKey index(Table::kValues, owner, decoded.name);
             std::string_view(index.data(), index.size()) != entry.key) {
    finding.what = "its value record's index does not match its name";
  }
  if (!finding.what.empty()) Note(std::move(finding));
  values_.push_back(OwnedValue{owner, std::move(decoded.name), entry.page});
}

// Holds each listing against the node records and then each sound node record against the
// listings, so that a missing half shows from either side. The maps have no fixed order, so the
// findings made from them have none either.
void RecordChecker::CheckKeyTree() {
  if (nodes_.count(kRootKeyId) == 0) {
    NotePage(kNoPage, "no node record of the root key");
  }
  if (!has_next_id_) NotePage(kNoPage, "no next-id record");
  for (const auto& [child, listing] : listings_) {
    auto node = nodes_.find(child);
    Finding finding;
    finding.key = listing.parent;
    finding.below = true;
    finding.name = listing.name;
    finding.page = listing.page;
    // The first test that applies gives the finding, so a listing has at most one here. When the
    // parent has no node record, key 0 makes Emit go by the page alone.
    if (nodes_.count(listing.parent) == 0) {
      finding.key = 0;
      finding.what =
          "a sub-key record of key id " + to_string(listing.parent) + ", which has no node record";
    } else if (node == nodes_.end()) {
      finding.what = "listed as a sub-key, but it has no node record";
    } else if (node->second.sound && listing.sound && node->second.parent != listing.parent) {
      // Key 9 listed under key 3 while its node record names key 5 ends here. If either record
      // failed its checksum the two are not compared, as that damage is noted already.
      finding.what = "listed as a sub-key here, but its node record names another parent";
    } else if (node->second.sound && listing.sound && node->second.name != listing.name) {
      finding.what = "listed as a sub-key under another name than its node record's";
    }
    if (!finding.what.empty()) Note(std::move(finding));
  }
  for (const auto& [id, node] : nodes_) {
    if (!node.sound) continue;
    // With a next id of 10, key 9 passes and key 10 is reported, because the store would give that
    // id out again.
    if (next_id_ && id >= *next_id_) {
      NoteKey(id, node.page, "its id is not below the next id to be given");
    }
    if (id == kRootKeyId) continue;
    if (nodes_.count(node.parent) == 0) {
      NoteKey(id, node.page, "its parent key has no node record");
    } else if (listings_.count(id) == 0) {
      NoteKey(id, node.page, "its parent does not list it as a sub-key");
    }
  }
  CheckReachable();
  for (const OwnedValue& value : values_) {
    if (nodes_.count(value.owner) != 0) continue;
    Finding finding;
    finding.at_value = true;
    finding.value = value.name;
    finding.page = value.page;
    finding.what = "a value of key id " + to_string(value.owner) + ", which has no node record";
    Note(std::move(finding));
  }
}

// Keys whose records agree with each other but that no chain of sub-keys reaches from the root:
// their parents form a loop.
void RecordChecker::CheckReachable() {
  // Turns the child-to-parent listings round and walks down from the root. Keys 5 and 6, each
  // listed under the other, agree in every pair of records, yet the walk arrives at neither.
  std::unordered_multimap<std::uint64_t, std::uint64_t> children;
  for (const auto& [child, listing] : listings_) children.emplace(listing.parent, child);
  std::unordered_set<std::uint64_t> reached{kRootKeyId};
  std::vector<std::uint64_t> pending{kRootKeyId};
  while (!pending.empty()) {
    std::uint64_t parent = pending.back();
    pending.pop_back();
    auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      // The insert succeeds once per key, so a key is pending at most once and the walk ends.
      if (reached.insert(it->second).second) pending.push_back(it->second);
    }
  }
  for (const auto& [id, node] : nodes_) {
    auto listing = listings_.find(id);
    if (reached.count(id) != 0 || !node.sound || listing == listings_.end() ||
        listing->second.parent != node.parent || nodes_.count(node.parent) == 0) {
      continue;  // reached, or already reported
    }
    NoteKey(id, node.page, "not reachable from the root: its parents form a loop");
  }
}

// Climbs from the key to the root and joins the names in reverse: key 9 "Run" under key 4
// "Software" under the root gathers Run, Software and gives Software\Run. The root gives an empty
// path. There is no path when a key on the way has neither a sound node record nor a listing.
std::optional<std::u16string> RecordChecker::PathOf(std::uint64_t id) const {
  std::vector<const std::u16string*> names;
  for (std::uint64_t at = id; at != kRootKeyId;) {
    // A climb without a repeat meets each id once, and each id has an entry in one of the maps, so
    // more names than entries means a loop.
    if (names.size() > nodes_.size() + listings_.size()) return std::nullopt;  // a loop
    auto node = nodes_.find(at);
    // A sound node record comes first. Failing that the listing serves, even one with a wrong
    // checksum, since a doubtful name helps more than none.
    const KeyFacts* facts = node != nodes_.end() && node->second.sound ? &node->second : nullptr;
    if (facts == nullptr) {
      auto listing = listings_.find(at);
      if (listing == listings_.end()) return std::nullopt;
      facts = &listing->second;
    }
    names.push_back(&facts->name);
    at = facts->parent;
  }
  std::u16string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += u'\\';
    path += **it;
  }
  return path;
}

// Gives the findings their final form in the order they were noted. It moves their strings out, so
// it can run once.
void RecordChecker::Emit() {
  for (Finding& finding : findings_) {
    HiveDamage damage = DamageAt(finding.page, std::move(finding.what));
    damage.at_value = finding.at_value;
    damage.value = std::move(finding.value);
    if (finding.key != 0) {
      if (std::optional<std::u16string> path = PathOf(finding.key)) {
        damage.at_key = true;
        damage.key = std::move(*path);
        if (finding.below) {
          if (!damage.key.empty()) damage.key += u'\\';
          damage.key += finding.name;
        }
      } else {
        // Without a path at_key stays false, and the id goes into the words so that the damage
        // still says which key it concerns.
        damage.what = "key id " + to_string(finding.key) + ": " + damage.what;
      }
    }
    report_->damages.push_back(std::move(damage));
  }
}

}  // namespace

void CheckRecords(const std::vector<TreeEntry>& entries, HiveReport* report) {
  RecordChecker(report).Run(entries);
}

}  // namespace orvanta::store::verify
