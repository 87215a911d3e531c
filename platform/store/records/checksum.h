// The checksum that every record of a format-2 hive carries: CRC-32C (Castagnoli), the one that
// storage formats use because processors compute it in hardware. Fixed forever: it is part of the
// on-disk format.
#ifndef ORVANTA_PLATFORM_STORE_RECORDS_CHECKSUM_H_
#define ORVANTA_PLATFORM_STORE_RECORDS_CHECKSUM_H_

#include <cstddef>
#include <cstdint>

namespace orvanta::store {

// The CRC-32C of `size` bytes at `data`, continuing from `crc` (0 to start).
std::uint32_t Crc32c(std::uint32_t crc, const void* data, std::size_t size);

// The checksum of a record: of its key's bytes, then its data's (without the checksum).
inline std::uint32_t RecordChecksum(const void* key, std::size_t key_size, const void* data,
                                    std::size_t data_size) {
  return Crc32c(Crc32c(0, key, key_size), data, data_size);
}

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_RECORDS_CHECKSUM_H_
