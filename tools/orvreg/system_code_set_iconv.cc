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
  IconvCodeSet(iconv_t decoder, iconv_t encoder) : decoder_(decoder), encoder_(encoder) {}
  ~IconvCodeSet() override {
    iconv_close(decoder_);
    iconv_close(encoder_);
  }
  IconvCodeSet(const IconvCodeSet&) = delete;
  IconvCodeSet& operator=(const IconvCodeSet&) = delete;

  bool Decode(std::string_view bytes, std::wstring* text) override {
    text->clear();
    iconv(decoder_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    bool valid = true;
    // iconv does not write to its input; its signature only predates const.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
      wchar_t chunk[256];
      char* out = reinterpret_cast<char*>(chunk);
      std::size_t out_left = sizeof chunk;
      std::size_t result = iconv(decoder_, &in, &in_left, &out, &out_left);
      text->append(chunk, (sizeof chunk - out_left) / sizeof(wchar_t));
      if (result == kFailed && errno != E2BIG) {
        // EILSEQ (a byte that begins no character here) or EINVAL (one cut short at the end).
        valid = false;
        text->push_back(L'\uFFFD');
        ++in;
        --in_left;
        iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return valid;
  }

  bool Encode(std::wstring_view text, std::string* bytes) override {
    bytes->clear();
    iconv(encoder_, nullptr, nullptr, nullptr, nullptr);  // from the initial shift state
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t in_left = text.size() * sizeof(wchar_t);
    while (in_left > 0) {
      char chunk[256];
      char* out = chunk;
      std::size_t out_left = sizeof chunk;
      std::size_t result = iconv(encoder_, &in, &in_left, &out, &out_left);
      bytes->append(chunk, sizeof chunk - out_left);
      if (result == kFailed && errno != E2BIG) return false;  // EILSEQ: no bytes for a character
    }
    // Back to the initial shift state, for a code set that has shift states: a few bytes at most.
    char end[16];
    char* out = end;
    std::size_t out_left = sizeof end;
    if (iconv(encoder_, nullptr, nullptr, &out, &out_left) == kFailed) return false;
    bytes->append(end, sizeof end - out_left);
    return true;
  }

 private:
  iconv_t decoder_;
  iconv_t encoder_;
};

}  // namespace

std::unique_ptr<SystemCodeSet> OpenSystemCodeSet(const std::string& name, std::string* why) {
  iconv_t decoder = iconv_open("WCHAR_T", name.c_str());
  iconv_t encoder = decoder == kNotOpened ? kNotOpened : iconv_open(name.c_str(), "WCHAR_T");
  if (encoder == kNotOpened) {
    if (decoder != kNotOpened) iconv_close(decoder);
    *why = "iconv knows no code set " + name + " (iconv --list shows those it knows)";
    return nullptr;
  }
  return std::make_unique<IconvCodeSet>(decoder, encoder);
}

}  // namespace orvreg
