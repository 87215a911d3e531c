/*
 * Decodes the meta pages of an LMDB data file from raw bytes and decides which of the two is
 * current. ParseMetaPage decodes and validates one page image; PickMetaPage uses it on a file
 * already in memory, CheckDataFile on an open descriptor through ReadAll. CheckDataFile then also
 * compares the file's length with the pages that the chosen meta page claims.
 */
#include "platform/store/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvanta::store {
namespace {

constexpr std::uint32_t kMagic = 0xBEEFC0DEu;
constexpr std::uint32_t kDataVersion = 1;
constexpr std::size_t kMetaRecord = kPageHeaderBytes;  // where the meta record starts
constexpr std::size_t kTreeRecordBytes = 48;

// Copying with memcpy lets p have any alignment; the value is taken in the machine's byte order.
template <typename T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TreeRecord LoadTree(const unsigned char* p) {
  return TreeRecord{Load<std::uint16_t>(p + 4),  Load<std::uint16_t>(p + 6),
                    Load<std::uint64_t>(p + 8),  Load<std::uint64_t>(p + 16),
                    Load<std::uint64_t>(p + 24), Load<std::uint64_t>(p + 32),
                    Load<std::uint64_t>(p + 40)};
}

bool ReadAll(int fd, unsigned char* out, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = pread(fd, out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before size bytes were read, which fails like an error; a short
    // read goes on from the advanced offset.
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

// Fields are stored before the page size is checked, so *meta may be filled although the result is
// false; the callers here parse into a local and copy it only on success.
bool ParseMetaPage(const unsigned char* page, std::size_t size, MetaPage* meta) {
  if (size < kMetaBytes) return false;
  const unsigned char* m = page + kMetaRecord;
  if (Load<std::uint32_t>(m) != kMagic || Load<std::uint32_t>(m + 4) != kDataVersion) return false;
  const unsigned char* trees = m + 24;
  meta->free_tree = LoadTree(trees);
  meta->main_tree = LoadTree(trees + kTreeRecordBytes);
  meta->page_size = Load<std::uint32_t>(trees);  // kept in the free tree's padding
  meta->last_page = Load<std::uint64_t>(trees + 2 * kTreeRecordBytes);
  meta->txnid = Load<std::uint64_t>(trees + 2 * kTreeRecordBytes + 8);
  std::uint32_t ps = meta->page_size;
  // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6144 & 6143 is
  // 4096.
  return ps >= 512 && ps <= 65536 && (ps & (ps - 1)) == 0;
}

bool PickMetaPage(const unsigned char* file, std::size_t size, MetaPage* meta) {
  MetaPage first;
  if (!ParseMetaPage(file, size, &first)) return false;
  *meta = first;
  MetaPage second;
  // The size test comes first so that the unsigned subtraction cannot wrap.
  if (size >= first.page_size &&
      ParseMetaPage(file + first.page_size, size - first.page_size, &second) &&
      second.page_size == first.page_size && second.txnid > first.txnid) {
    *meta = second;
  }
  return true;
}

LONG CheckDataFile(int fd, const std::string& path, MetaPage* meta, std::string* problem) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *problem = path + ": cannot examine: " + std::strerror(errno);
    return ERROR_BADDB;
  }
  if (info.st_size == 0) return ERROR_FILE_NOT_FOUND;
  auto file_size = static_cast<std::uint64_t>(info.st_size);
  unsigned char page[kMetaBytes];
  MetaPage first;
  if (file_size < kMetaBytes || !ReadAll(fd, page, sizeof page, 0) ||
      !ParseMetaPage(page, sizeof page, &first)) {
    *problem = path + ": not an LMDB data file (no valid first meta page)";
    return ERROR_BADDB;
  }
  *meta = first;
  MetaPage second;
  if (file_size >= first.page_size + kMetaBytes &&
      ReadAll(fd, page, sizeof page, static_cast<off_t>(first.page_size)) &&
      ParseMetaPage(page, sizeof page, &second) && second.page_size == first.page_size &&
      second.txnid > first.txnid) {
    *meta = second;
  }
  std::uint64_t needed = 2 * std::uint64_t{meta->page_size};
  // The bound keeps (last_page + 1) * page_size from wrapping. With 4096-byte pages, last_page 9
  // needs 40960 bytes, while last_page 0 leaves the minimum of two pages, 8192.
  if (meta->last_page != kNoPage && meta->last_page < (~std::uint64_t{0} / meta->page_size) - 1) {
    std::uint64_t pages = meta->last_page + 1;
    if (pages * meta->page_size > needed) needed = pages * meta->page_size;
  } else {
    // No file can hold a page numbered this high, so the length test below is made to fail.
    needed = ~std::uint64_t{0};
  }
  if (file_size < needed) {
    char text[160];
    std::snprintf(text, sizeof text,
                  ": truncated or damaged: %llu bytes, its meta page says at least %llu",
                  static_cast<unsigned long long>(file_size),
                  static_cast<unsigned long long>(needed));
    *problem = path + text;
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

}  // namespace orvanta::store
