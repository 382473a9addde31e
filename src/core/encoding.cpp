#include "core/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/text.h"

namespace Orrin {

namespace {

enum class Unicode { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";
constexpr std::string_view kUtf32LEMark{"\xFF\xFE\0\0", 4};
constexpr std::string_view kUtf32BEMark{"\0\0\xFE\xFF", 4};

std::string Normalise(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return key;
}

std::optional<Unicode> BuiltIn(std::string_view name) {
  const std::string key = Normalise(name);
  if (key == "UTF8") return Unicode::Utf8;
  if (key == "UTF16" || key == "UTF16LE" || key == "UNICODE") return Unicode::Utf16LE;
  if (key == "UTF16BE") return Unicode::Utf16BE;
  if (key == "UTF32" || key == "UTF32LE") return Unicode::Utf32LE;
  if (key == "UTF32BE") return Unicode::Utf32BE;
  return std::nullopt;
}

uint32_t ReadUnit(const uint8_t* at, int size, bool bigEndian) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value |= uint32_t{at[bigEndian ? size - 1 - i : i]} << (8 * i);
  return value;
}

void WriteUnit(Bytes& out, uint32_t value, int size, bool bigEndian) {
  for (int i = 0; i < size; ++i) out.Append(static_cast<uint8_t>(value >> (8 * (bigEndian ? size - 1 - i : i))));
}

std::string DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) units += static_cast<char16_t>(ReadUnit(&bytes[i], 2, bigEndian));
  std::string out = ToUtf8(units);  // unpaired surrogates become U+FFFD there
  if (bytes.size() % 2) AppendUtf8(out, kReplacementCharacter);
  return out;
}

std::string DecodeUtf32(std::span<const uint8_t> bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 4);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) AppendUtf8(out, ReadUnit(&bytes[i], 4, bigEndian));
  if (bytes.size() % 4) AppendUtf8(out, kReplacementCharacter);
  return out;
}

std::string Decode(Unicode form, std::span<const uint8_t> bytes) {
  switch (form) {
    case Unicode::Utf8: return ToValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case Unicode::Utf16LE: return DecodeUtf16(bytes, false);
    case Unicode::Utf16BE: return DecodeUtf16(bytes, true);
    case Unicode::Utf32LE: return DecodeUtf32(bytes, false);
    case Unicode::Utf32BE: return DecodeUtf32(bytes, true);
  }
  return {};
}

Bytes Encode(Unicode form, std::string_view text) {
  Bytes out;
  switch (form) {
    case Unicode::Utf8: {
      const std::string valid = ToValidUtf8(text);
      out.Append(std::span(reinterpret_cast<const uint8_t*>(valid.data()), valid.size()));
      break;
    }
    case Unicode::Utf16LE:
    case Unicode::Utf16BE:
      for (char16_t unit : ToUtf16(text)) WriteUnit(out, unit, 2, form == Unicode::Utf16BE);
      break;
    case Unicode::Utf32LE:
    case Unicode::Utf32BE:
      for (char32_t c : ToUtf32(text)) WriteUnit(out, c, 4, form == Unicode::Utf32BE);
      break;
  }
  return out;
}

/// A conversion of the system's converter, closed when it goes.
class Converter {
 public:
  Converter(std::string_view to, std::string_view from)
      : handle_(iconv_open(std::string(to).c_str(), std::string(from).c_str())) {}
  ~Converter() {
    if (IsOpen()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  /// Converts `input`. On a sequence it cannot take, calls `onBad(rest, out, cutShort)`, which appends a
  /// replacement and returns how many bytes of `rest` to skip; `cutShort` says the input ended inside the sequence.
  template <class OnBad>
  void Run(std::string_view input, std::string& out, OnBad onBad) {
    constexpr size_t kChunk = 4096;
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[kChunk];
    while (inLeft > 0) {
      char* to = buffer;
      size_t toLeft = sizeof buffer;
      const size_t result = iconv(handle_, &in, &inLeft, &to, &toLeft);
      out.append(buffer, to - buffer);
      if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ: a sequence it cannot convert; EINVAL: one cut short by the end of the input.
      const size_t skip =
          std::max<size_t>(1, std::min(inLeft, onBad(std::string_view(in, inLeft), out, errno == EINVAL)));
      in += skip;
      inLeft -= skip;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    // Flush a final shift sequence, for stateful encodings.
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    iconv(handle_, nullptr, nullptr, &to, &toLeft);
    out.append(buffer, to - buffer);
  }

 private:
  iconv_t handle_;
};

[[noreturn]] void ThrowUnknown(std::string_view encoding) {
  throw ArgumentError("unknown text encoding \"" + ToValidUtf8(encoding) + "\"");
}

}  // namespace

std::string DecodeText(std::span<const uint8_t> bytes, std::string_view encoding) {
  if (const auto form = BuiltIn(encoding)) return Decode(*form, bytes);
  Converter converter("UTF-8", encoding);
  if (!converter.IsOpen()) ThrowUnknown(encoding);
  std::string out;
  out.reserve(bytes.size());
  converter.Run(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out,
                [](std::string_view rest, std::string& out, bool cutShort) {
                  AppendUtf8(out, kReplacementCharacter);
                  return cutShort ? rest.size() : 1;  // resynchronise on the next byte
                });
  return out;
}

std::string DecodeText(std::string_view bytes, std::string_view encoding) {
  return DecodeText(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), encoding);
}

Bytes EncodeText(std::string_view text, std::string_view encoding) {
  if (const auto form = BuiltIn(encoding)) return Encode(*form, text);
  Converter converter(encoding, "UTF-8");
  if (!converter.IsOpen()) ThrowUnknown(encoding);
  const std::string valid = ToValidUtf8(text);  // the converter sees only characters it could be asked for
  std::string out;
  out.reserve(valid.size());
  converter.Run(valid, out, [](std::string_view rest, std::string& out, bool) {
    out += '?';
    size_t length = 0;
    DecodeUtf8(rest, length);
    return length;
  });
  return Bytes(std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
}

bool IsKnownEncoding(std::string_view encoding) {
  return BuiltIn(encoding).has_value() || Converter("UTF-8", encoding).IsOpen();
}

std::optional<ByteOrderMark> FindByteOrderMark(std::span<const uint8_t> bytes) {
  const std::string_view start(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 4));
  // UTF-32LE's mark begins with UTF-16LE's, so the longer marks go first.
  if (start.starts_with(kUtf32LEMark)) return ByteOrderMark{"UTF-32LE", kUtf32LEMark.size()};
  if (start.starts_with(kUtf32BEMark)) return ByteOrderMark{"UTF-32BE", kUtf32BEMark.size()};
  if (start.starts_with(kUtf8Mark)) return ByteOrderMark{"UTF-8", kUtf8Mark.size()};
  if (start.starts_with(kUtf16LEMark)) return ByteOrderMark{"UTF-16LE", kUtf16LEMark.size()};
  if (start.starts_with(kUtf16BEMark)) return ByteOrderMark{"UTF-16BE", kUtf16BEMark.size()};
  return std::nullopt;
}

std::string_view ByteOrderMarkOf(std::string_view encoding) {
  const auto form = BuiltIn(encoding);
  if (!form) return {};
  switch (*form) {
    case Unicode::Utf8: return kUtf8Mark;
    case Unicode::Utf16LE: return kUtf16LEMark;
    case Unicode::Utf16BE: return kUtf16BEMark;
    case Unicode::Utf32LE: return kUtf32LEMark;
    case Unicode::Utf32BE: return kUtf32BEMark;
  }
  return {};
}

std::string DecodeWithByteOrderMark(std::span<const uint8_t> bytes, std::string_view fallback) {
  if (const auto mark = FindByteOrderMark(bytes)) return DecodeText(bytes.subspan(mark->length), mark->encoding);
  return DecodeText(bytes, fallback);
}

}  // namespace Orrin
