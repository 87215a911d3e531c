/*
 * Turns keys and records of a hive into bytes and back. Index keys are built big-endian with
 * folded names, while record fields are written little-endian by shifts, so the host's byte order
 * does not matter. The encoders produce bare data; WithChecksum then appends the checksum, and
 * ChecksumHolds gives the payload size that a decoder should be handed. The decoders check lengths
 * before they read and return false for data that does not fit the layout.
 */
#include "platform/store/records/records.h"

#include <cstring>

#include "platform/text/fold.h"
#include "platform/text/utf16.h"

namespace orvanta::store {
namespace {

// FNV-1a over the folded units, low byte first: fixed forever, as it is part of the format.
std::uint64_t HashFolded(std::u16string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char16_t unit : name) {
    char16_t folded = text::FoldUnit(unit);
    for (int shift = 0; shift < 16; shift += 8) {
      hash ^= (static_cast<unsigned>(folded) >> shift) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

}  // namespace

// Fills from the last byte backwards: 258 becomes six zero bytes, then 01 02.
void WriteBigEndian(char* out, std::uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

std::uint64_t ReadBigEndian(const void* in) {
  const auto* bytes = static_cast<const unsigned char*>(in);
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[i];
  return v;
}

// A name of 2 units gives 9 + 4 = 13 bytes. The longest short form, 240 units, gives 489, and
// every longer name gives 489 + 8 = 497, so the size alone tells the long form from the short.
IndexKey::IndexKey(Table table, std::uint64_t owner, std::u16string_view name) {
  bytes_[0] = static_cast<char>(table);
  WriteBigEndian(bytes_ + 1, owner);
  std::size_t units = name.size() > kShortNameUnits ? kShortNameUnits : name.size();
  char* out = bytes_ + kOwnerBytes;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t folded = text::FoldUnit(name[i]);
    *out++ = static_cast<char>(folded >> 8);
    *out++ = static_cast<char>(folded & 0xFF);
  }
  if (name.size() > kShortNameUnits) {
    // The hash covers the whole folded name, not just the part cut off, so names that share their
    // first 240 units still get different keys unless their hashes collide.
    WriteBigEndian(out, HashFolded(name));
    out += 8;
  }
  size_ = static_cast<std::size_t>(out - bytes_);
}

bool IndexKeyHasOwner(const void* key, std::size_t size, Table table, std::uint64_t owner) {
  // Shorter keys exist, such as the 7-byte "Mformat", and the comparison below reads 9 bytes.
  if (size < kOwnerBytes) return false;
  char expected[kOwnerBytes];
  expected[0] = static_cast<char>(table);
  WriteBigEndian(expected + 1, owner);
  return std::memcmp(key, expected, kOwnerBytes) == 0;
}

void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v) {
  // Lowest byte first: 258 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint16_t GetU16(const void* p) {
  // Read as unsigned, since a plain char of 0x80 or more could be negative and spoil the upper
  // bits.
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t GetU32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

std::uint64_t GetU64(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

std::string WithChecksum(const void* key, std::size_t key_size, std::string data) {
  // The checksum is computed before PutU32 starts appending, so it covers only the original data.
  PutU32(data, RecordChecksum(key, key_size, data.data(), data.size()));
  return data;
}

bool ChecksumHolds(const void* key, std::size_t key_size, const void* data, std::size_t size,
                   std::size_t* payload_size) {
  // Without this check the subtraction below would wrap around to a huge size.
  if (size < kChecksumBytes) return false;
  std::size_t payload = size - kChecksumBytes;
  const char* bytes = static_cast<const char*>(data);
  // The key is part of the sum, so an undamaged record found under the wrong key fails too. On
  // failure `*payload_size` is left as it was.
  if (GetU32(bytes + payload) != RecordChecksum(key, key_size, bytes, payload)) return false;
  *payload_size = payload;
  return true;
}

std::string EncodeKeyRecord(std::uint64_t id, std::u16string_view name) {
  std::string out;
  out.reserve(8 + 2 * name.size());
  PutU64(out, id);
  text::AppendUtf16LeBytes(name, out);
  return out;
}

bool DecodeKeyRecord(const void* data, std::size_t size, KeyRecord* out) {
  // The name must be whole 2-byte units: 8 bytes are an id with an empty name, 9 are refused.
  if (size < 8 || (size - 8) % 2 != 0) return false;
  out->id = GetU64(data);
  out->name = text::FromUtf16LeBytes(static_cast<const char*>(data) + 8, size - 8);
  return true;
}

std::string EncodeNodeRecord(std::uint64_t parent, std::u16string_view name) {
  // The layout is that of a key record, with the parent's id in place of the child's.
  return EncodeKeyRecord(parent, name);
}

std::string EncodeValueRecord(std::uint32_t type, std::u16string_view name, const void* data,
                              std::size_t size) {
  std::string out;
  // The fixed part is 6 bytes: a u32 type and a u16 name length.
  out.reserve(6 + 2 * name.size() + size);
  PutU32(out, type);
  PutU16(out, static_cast<std::uint16_t>(name.size()));
  text::AppendUtf16LeBytes(name, out);
  // Empty data may come with a null pointer, which is not handed to `append`.
  if (size != 0) out.append(static_cast<const char*>(data), size);
  return out;
}

bool DecodeValueData(const void* data, std::size_t size, std::uint32_t* type,
                     const unsigned char** bytes, std::size_t* byte_count) {
  if (size < 6) return false;
  // The stored length counts units, so it is doubled. In a 16-byte record with a 3-unit name, the
  // data starts at 6 + 6 = 12 and is 4 bytes long.
  std::size_t name_bytes = 2 * std::size_t{GetU16(static_cast<const char*>(data) + 4)};
  if (size < 6 + name_bytes) return false;
  *type = GetU32(data);
  *bytes = static_cast<const unsigned char*>(data) + 6 + name_bytes;
  *byte_count = size - 6 - name_bytes;
  return true;
}

bool DecodeValueRecord(const void* data, std::size_t size, ValueRecord* out) {
  // This also proves that the name lies within the record, which the reads below rely on.
  // `out->data` points into the record and lasts only as long as its bytes do.
  if (!DecodeValueData(data, size, &out->type, &out->data, &out->size)) return false;
  std::size_t name_bytes = 2 * std::size_t{GetU16(static_cast<const char*>(data) + 4)};
  out->name = text::FromUtf16LeBytes(static_cast<const char*>(data) + 6, name_bytes);
  return true;
}

}  // namespace orvanta::store
