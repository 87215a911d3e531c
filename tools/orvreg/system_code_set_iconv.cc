#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "tools/orvreg/system_code_set.h"

namespace orvreg {
namespace {

// What iconv_open returns when it fails.
const iconv_t kNotOpened = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
const std::size_t kFailed = static_cast<std::size_t>(-1);

class IconvCodeSet final : public SystemCodeSet {
 public:
  explicit IconvCodeSet(iconv_t converter) : converter_(converter) {}
  ~IconvCodeSet() override { iconv_close(converter_); }
  IconvCodeSet(const IconvCodeSet&) = delete;
  IconvCodeSet& operator=(const IconvCodeSet&) = delete;

  bool Decode(std::string_view bytes, std::wstring* text) override {
    text->clear();
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    bool valid = true;
    // iconv does not write to its input; its signature only predates const.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
      wchar_t chunk[256];
      char* out = reinterpret_cast<char*>(chunk);
      std::size_t out_left = sizeof chunk;
      std::size_t result = iconv(converter_, &in, &in_left, &out, &out_left);
      text->append(chunk, (sizeof chunk - out_left) / sizeof(wchar_t));
      if (result == kFailed && errno != E2BIG) {
        // EILSEQ (a byte that begins no character here) or EINVAL (one cut short at the end).
        valid = false;
        text->push_back(L'\uFFFD');
        ++in;
        --in_left;
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return valid;
  }

 private:
  iconv_t converter_;
};

}  // namespace

std::unique_ptr<SystemCodeSet> OpenSystemCodeSet(const std::string& name, std::string* why) {
  iconv_t opened = iconv_open("WCHAR_T", name.c_str());
  if (opened == kNotOpened) {
    *why = "iconv knows no code set " + name + " (iconv --list shows those it knows)";
    return nullptr;
  }
  return std::make_unique<IconvCodeSet>(opened);
}

}  // namespace orvreg
