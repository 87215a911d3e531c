// Names kept back to back in one buffer: a listing of many names costs a few allocations, not
// one a name.
#ifndef ORVANTA_PLATFORM_STORE_NAME_LIST_H_
#define ORVANTA_PLATFORM_STORE_NAME_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::store {

class NameList {
 public:
  std::size_t size() const { return ends_.size(); }
  std::wstring_view operator[](std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::wstring_view(text_).substr(begin, ends_[i] - begin);
  }

  // The buffer to append the next name's characters to; Close ends that name.
  std::wstring& Open() { return text_; }
  void Close() { ends_.push_back(text_.size()); }

  void Append(std::wstring_view name) {
    text_.append(name);
    Close();
  }
  // Drops the names from `first` on.
  void Truncate(std::size_t first) {
    text_.resize(first == 0 ? 0 : ends_[first - 1]);
    ends_.resize(first);
  }

 private:
  std::wstring text_;
  std::vector<std::size_t> ends_;
};

}  // namespace orvanta::store

#endif  // ORVANTA_PLATFORM_STORE_NAME_LIST_H_
