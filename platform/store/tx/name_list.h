// Names kept back to back in one buffer, as UTF-16 as the store holds them: a listing of many
// names costs a few allocations, not one a name, and half the memory of wide text.
#ifndef ORVANTA_PLATFORM_STORE_TX_NAME_LIST_H_
#define ORVANTA_PLATFORM_STORE_TX_NAME_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::store {

class NameList {
 public:
  std::size_t size() const { return ends_.size(); }
  std::u16string_view operator[](std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::u16string_view(text_).substr(begin, ends_[i] - begin);
  }

  // Appends a name from its little-endian UTF-16 bytes.
  void AppendLittleEndian(const unsigned char* bytes, std::size_t byte_count) {
    std::size_t at = text_.size();
    text_.resize(at + byte_count / 2);
    for (std::size_t i = 0; i < byte_count / 2; ++i) {
      text_[at + i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  void Append(std::u16string_view name) {
    text_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  // Drops the names from `first` on.
  void Truncate(std::size_t first) {
    text_.resize(first == 0 ? 0 : ends_[first - 1]);
    ends_.resize(first);
  }

 private:
  std::u16string text_;
  std::vector<std::uint32_t> ends_;  // a listing holds far fewer than 2^32 units
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_TX_NAME_LIST_H_
