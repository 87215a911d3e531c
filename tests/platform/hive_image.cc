/*
 * Assembles an LMDB data file in a string, byte by byte. The Add methods encode keys and data with
 * the store's own functions and pass them to Put, which appends a checksum where the format has
 * one and files the record in a sorted map. Image() writes both meta pages, then walks that map to
 * fill the leaf, so the nodes come out in the order LMDB searches them. Nothing checks that the
 * records agree with each other, which lets a test leave one out or contradict another.
 */
#include "tests/platform/hive_image.h"

#include <cstring>

#include "orvanta/platform.h"
#include "platform/store/layout/data_file.h"
#include "platform/store/records/checksum.h"
#include "platform/store/records/records.h"

namespace orvanta::testing {
namespace {

using store::IndexKey;
using store::Table;

constexpr std::uint32_t kPageSize = 4096;
// Pages 0 and 1 are the meta pages, so the leaf is the third and last page of the image.
constexpr std::uint64_t kLeafPage = 2;

// The width written is that of T, so callers cast or name the type where a field is narrower or
// wider than the value. The offset is not checked against the image.
template <typename T>
void Store(std::string& image, std::size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof value);
}

std::string Bytes(const IndexKey& key) { return std::string(key.data(), key.size()); }

// A tree record (data_file.h) at `offset`.
void StoreTree(std::string& image, std::size_t offset, std::uint32_t pad, std::uint16_t flags,
               std::uint16_t depth, std::uint64_t leaves, std::uint64_t entries,
               std::uint64_t root) {
  // The fields fill 48 bytes: Image() puts the second tree at meta + 72, 48 after the first, and
  // the next field at meta + 120.
  Store(image, offset, pad);
  Store(image, offset + 4, flags);
  Store(image, offset + 6, depth);
  Store<std::uint64_t>(image, offset + 8, 0);  // branch pages
  Store(image, offset + 16, leaves);
  Store<std::uint64_t>(image, offset + 24, 0);  // overflow pages
  Store(image, offset + 32, entries);
  Store(image, offset + 40, root);
}

}  // namespace

// For a sound hive, next_id must be above every key id added later.
HiveRecords::HiveRecords(std::uint32_t format, std::uint64_t next_id) : format_(format) {
  std::string version, next;
  store::PutU32(version, format);
  store::PutU64(next, next_id);
  Put(store::kMetaFormat, version);
  Put(store::kMetaNextId, next);
  Put(NodeKey(store::kRootKeyId), store::EncodeNodeRecord(0, u""));
}

void HiveRecords::AddKey(std::uint64_t id, std::uint64_t parent, const std::u16string& name) {
  AddNode(id, parent, name);
  AddListing(parent, name, id);
}

void HiveRecords::AddNode(std::uint64_t id, std::uint64_t parent, const std::u16string& name) {
  Put(NodeKey(id), store::EncodeNodeRecord(parent, name));
}

void HiveRecords::AddListing(std::uint64_t parent, const std::u16string& name,
                             std::uint64_t child) {
  Put(SubKeyKey(parent, name), store::EncodeKeyRecord(child, name));
}

void HiveRecords::AddValue(std::uint64_t owner, const std::u16string& name,
                           const std::string& data) {
  Put(ValueKey(owner, name), store::EncodeValueRecord(REG_BINARY, name, data.data(), data.size()));
}

void HiveRecords::Put(const std::string& key, const std::string& data) {
  std::string sealed = data;
  // The checksum is taken over the key as well as the data, so sealed data copied under another
  // key no longer matches.
  if (format_ >= 2) {
    store::PutU32(sealed, store::RecordChecksum(key.data(), key.size(), data.data(), data.size()));
  }
  records_[key] = sealed;
}

std::string HiveRecords::NodeKey(std::uint64_t id) {
  return Bytes(IndexKey(Table::kNodes, id, u""));
}

std::string HiveRecords::SubKeyKey(std::uint64_t parent, const std::u16string& name) {
  return Bytes(IndexKey(Table::kKeys, parent, name));
}

std::string HiveRecords::ValueKey(std::uint64_t owner, const std::u16string& name) {
  return Bytes(IndexKey(Table::kValues, owner, name));
}

std::string HiveRecords::Image() const {
  std::string image(3 * std::size_t{kPageSize}, '\0');
  for (std::uint64_t number = 0; number < store::kMetaPages; ++number) {
    std::size_t page = number * kPageSize;
    Store(image, page, number);
    Store(image, page + 10, store::kPageMeta);
    std::size_t meta = page + store::kPageHeaderBytes;
    Store<std::uint32_t>(image, meta, 0xBEEFC0DEu);
    Store<std::uint32_t>(image, meta + 4, 1);                        // LMDB's data version
    Store<std::uint64_t>(image, meta + 16, std::uint64_t{1} << 30);  // map size
    // The free-page tree is empty and has no root; LMDB keeps the page size in its pad field.
    StoreTree(image, meta + 24, kPageSize, store::kIntegerKeys, 0, 0, 0, store::kNoPage);
    StoreTree(image, meta + 72, 0, 0, 1, 1, records_.size(), kLeafPage);
    Store(image, meta + 120, kLeafPage);  // the last page in use
    Store(image, meta + 128, number);     // the transaction: page 1 is the current one
  }
  std::size_t leaf = kLeafPage * kPageSize;
  Store(image, leaf, kLeafPage);
  Store(image, leaf + 10, store::kPageLeaf);
  // All slots are counted before any node is placed: eight records take 16 bytes after the header.
  // Nodes then grow down from the page's end towards this fixed bound.
  std::size_t lower = store::kPageHeaderBytes + 2 * records_.size();
  std::size_t upper = kPageSize;
  std::size_t slot = leaf + store::kPageHeaderBytes;
  for (const auto& [key, data] : records_) {
    std::size_t size = store::kNodeHeaderBytes + key.size() + data.size();
    size += size % 2;  // nodes lie on even offsets
    // Adding to lower, rather than subtracting from upper, keeps the unsigned arithmetic from
    // wrapping when a record is too large.
    if (upper < lower + size) return std::string();
    upper -= size;
    std::size_t node = leaf + upper;
    // The size is split into a low and a high half. The node's flags at offset 4 stay zero from
    // the fill, which marks data held in the node itself.
    Store(image, node, static_cast<std::uint16_t>(data.size() & 0xFFFF));
    Store(image, node + 2, static_cast<std::uint16_t>(data.size() >> 16));
    Store(image, node + 6, static_cast<std::uint16_t>(key.size()));
    std::memcpy(image.data() + node + store::kNodeHeaderBytes, key.data(), key.size());
    std::memcpy(image.data() + node + store::kNodeHeaderBytes + key.size(), data.data(),
                data.size());
    Store(image, slot, static_cast<std::uint16_t>(upper));
    slot += 2;
  }
  Store(image, leaf + 12, static_cast<std::uint16_t>(lower));
  Store(image, leaf + 14, static_cast<std::uint16_t>(upper));
  return image;
}

}  // namespace orvanta::testing
