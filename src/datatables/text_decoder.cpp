#include "datatables/text_decoder.h"

#include <iconv.h>

#include <cerrno>

#include "core/text.h"

namespace basetools {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool IsAscii(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= 0x80) return false;
  }
  return true;
}

class Utf8Decoder final : public TextDecoder {
 public:
  bool Decode(const std::uint8_t* data, std::size_t size, std::string& out) override {
    out = Orrin::ToValidUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    return true;
  }
};

// A table file decodes a text per field of every record, so the converter stays open for the reader's life rather
// than being opened per text as a one-off conversion does.
class GbkDecoder final : public TextDecoder {
 public:
  explicit GbkDecoder(iconv_t converter) : converter_(converter) {}
  ~GbkDecoder() override { iconv_close(converter_); }

  bool Decode(const std::uint8_t* data, std::size_t size, std::string& out) override {
    out.clear();
    if (IsAscii(data, size)) {
      out.assign(reinterpret_cast<const char*>(data), size);
      return true;
    }
    iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    // A GBK character takes at most two bytes and becomes at most three in UTF-8; a replacement is three bytes for
    // one, so twice the input plus a little always suffices, but the loop grows the buffer anyway.
    out.resize(size * 2 + 8);
    char* input = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t inputLeft = size;
    std::size_t written = 0;
    while (inputLeft > 0) {
      char* output = out.data() + written;
      std::size_t outputLeft = out.size() - written;
      const std::size_t result = iconv(converter_, &input, &inputLeft, &output, &outputLeft);
      written = out.size() - outputLeft;
      if (result != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
      } else if (errno == EILSEQ || errno == EINVAL) {
        // iconv stops at a malformed or cut-off sequence: replace its first byte and go on after it.
        if (out.size() - written < sizeof kReplacement) out.resize(out.size() * 2);
        out.replace(written, sizeof kReplacement - 1, kReplacement);
        written += sizeof kReplacement - 1;
        ++input;
        --inputLeft;
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
      } else {
        return false;
      }
    }
    out.resize(written);
    return true;
  }

 private:
  iconv_t converter_;
};

}  // namespace

std::unique_ptr<TextDecoder> MakeTextDecoder(EN_STRING_ENCODING encoding) {
  switch (encoding) {
    case enStringEncoding_utf8: return std::make_unique<Utf8Decoder>();
    case enStringEncoding_gbk: {
      iconv_t converter = iconv_open("UTF-8", "GBK");
      if (converter == reinterpret_cast<iconv_t>(-1)) return nullptr;
      return std::make_unique<GbkDecoder>(converter);
    }
    default: return nullptr;
  }
}

}  // namespace basetools
