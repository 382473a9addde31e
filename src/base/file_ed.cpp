/*
 * Reads whole files through a reusable buffer, runs bytes through an XOR chain or AES in CBC mode,
 * makes MD5 digests, and turns Any values into a tagged binary form and back. Write and Reader
 * mirror each other, so a change to a tag, a width or the order of fields has to be made in both.
 * ReadAllBytes and Deserialize log their failures and return an empty result, while the ciphers
 * and Serialize throw. The reused buffer can be longer than the file, so callers must go by the
 * size that ReadAllBytes reports.
 */
#include "base/file_ed.h"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "core/container.h"
#include "core/encoding.h"
#include "core/files.h"
#include "core/format.h"
#include "core/list.h"
#include "core/log.h"
#include "core/map.h"

namespace Orrin::Common {

namespace {

constexpr int kAesBlock = 16;

const EVP_CIPHER* CipherFor(size_t keyLength) {
  switch (keyLength) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw ArgumentError(Format("an AES key has 16, 24 or 32 bytes, not {0}", keyLength));
  }
}

// Serves both directions with OpenSSL's default padding, which adds 1 to 16 bytes: 16 bytes of
// input encrypt to 32. The key's length picks the AES variant.
Bytes RunCipher(const Bytes& input, const std::string& key, const std::string& iv, bool encrypt) {
  const EVP_CIPHER* cipher = CipherFor(key.size());
  if (iv.size() != kAesBlock) throw ArgumentError(Format("an AES vector has 16 bytes, not {0}", iv.size()));
  // Empty data passes this check but fails at the final step, as it holds no padded block.
  if (!encrypt && input.Size() % kAesBlock != 0)
    throw FormatError(Format("AES data of {0} bytes is not whole blocks", input.Size()));
  // The smart pointer frees the context on every way out, the throws below included.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) throw IoError("cannot make an AES context");
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes, ivBytes, encrypt ? 1 : 0) != 1)
    throw IoError("cannot start AES");
  // One spare block leaves room for the padding: 20 bytes encrypt to 32, which fits in the 36
  // reserved here. The surplus is cut off at the end.
  Bytes output = Bytes::Zeroed(input.Size() + kAesBlock);
  int written = 0;
  if (EVP_CipherUpdate(context.get(), output.Data(), &written, input.Data(), static_cast<int>(input.Size())) != 1)
    throw FormatError("AES failed");
  int last = 0;
  // When encrypting, this writes the padded last block; when decrypting, it checks the padding and
  // removes it. It continues right after the bytes that the update step wrote.
  if (EVP_CipherFinal_ex(context.get(), output.Data() + written, &last) != 1)
    throw FormatError("AES padding is not valid: wrong key or damaged data");
  output.Resize(static_cast<size_t>(written + last));
  return output;
}

std::string Hex(const unsigned char* digest, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    // The high half comes first, so the byte 0x0A becomes "0a" and each byte takes two digits.
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace

Bytes FileEd::GetBytes(int32_t size) {
  HOOK_STATIC(GetBytes, size);
  if (size < 0) throw ArgumentError(Format("cannot make a buffer of {0} bytes", size));
  if (fileBuff && fileBuff.Size() >= static_cast<size_t>(size)) return fileBuff;
  // Rounds up to whole steps: exactly MIN_BUFF_SIZE bytes take one step and one byte more takes
  // two. This spares a new allocation for each slightly larger file.
  const size_t steps = (static_cast<size_t>(size) + MIN_BUFF_SIZE - 1) / MIN_BUFF_SIZE;
  fileBuff = Bytes::Zeroed(steps * MIN_BUFF_SIZE);
  LogInfo(Format("fileBuff size:{0}", fileBuff.Size()));
  return fileBuff;
}

Bytes FileEd::ReadAllBytes(const std::string& path, int32_t& size) {
  HOOK_STATIC(ReadAllBytes, path, size);
  // Cleared first, so a caller sees 0 for a missing file too. A missing file gives null without a
  // log line, unlike the failures below.
  size = 0;
  if (!FileExists(path)) return nullptr;
  try {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw IoError(Format("cannot open \"{0}\"", path));
    file.seekg(0, std::ios::end);
    const auto length = static_cast<std::streamoff>(file.tellg());
    // tellg gives -1 when it fails, and a length above INT32_MAX would not fit in `size`.
    if (length < 0 || length > INT32_MAX) throw IoError(Format("cannot read \"{0}\" whole", path));
    file.seekg(0);
    Bytes buffer = GetBytes(static_cast<int32_t>(length));
    if (length > 0 && !file.read(reinterpret_cast<char*>(buffer.Data()), length))
      throw IoError(Format("cannot read \"{0}\"", path));
    size = static_cast<int32_t>(length);
    return buffer;
  } catch (const std::exception& error) {
    size = 0;
    LogError(Format("ReadAllBytes:{0}", error.what()));
    return nullptr;
  }
}

std::optional<std::string> FileEd::ReadAllText(const std::string& path) {
  HOOK_STATIC(ReadAllText, path);
  if (!FileExists(path)) return std::nullopt;
  int32_t size = 0;
  const Bytes bytes = ReadAllBytes(path, size);
  if (!bytes) {
    LogError(Format("ReadAllText:cannot read \"{0}\"", path));
    return std::nullopt;
  }
  // Only the first `size` bytes belong to this file; the rest of the buffer may be left over from
  // a longer one.
  return DecodeText(std::span(bytes.Data(), static_cast<size_t>(size)), "UTF-8");
}

// Each byte is XORed with the encrypted byte before it, and the first with key[0]; the rest of the
// key and the iv do not affect the result. With the key "A" (0x41), the bytes 01 02 become 40 42:
// 01 ^ 41 = 40, then 02 ^ 40 = 42.
Bytes FileEd::Encryptor(Bytes bs, const std::string& key, const std::string& iv) {
  HOOK_STATIC(Encryptor, bs, key, iv);
  if (key.empty()) throw ArgumentError("the XOR chain needs a key");
  uint8_t previous = static_cast<uint8_t>(key[0]);
  for (uint8_t& b : bs.Span()) {
    b = static_cast<uint8_t>(b ^ previous);
    previous = b;
  }
  return bs;
}

Bytes FileEd::Decryptor(Bytes bs, const std::string& key, const std::string& iv) {
  HOOK_STATIC(Decryptor, bs, key, iv);
  if (key.empty()) throw ArgumentError("the XOR chain needs a key");
  uint8_t previous = static_cast<uint8_t>(key[0]);
  for (uint8_t& b : bs.Span()) {
    // The chain runs on encrypted bytes, so this one is kept before it is overwritten. For 40 42
    // and the key "A": 40 ^ 41 = 01, then 42 ^ 40 = 02.
    const uint8_t input = b;
    b = static_cast<uint8_t>(b ^ previous);
    previous = input;
  }
  return bs;
}

void FileEd::Print(const std::string& s) {
  HOOK_STATIC(Print, s);
  LogInfo(s);
}

Bytes Aes::Encryptor(const Bytes& bs, const std::string& key, const std::string& iv) {
  HOOK_STATIC(Encryptor, bs, key, iv);
  return RunCipher(bs, key, iv, true);
}

Bytes Aes::Decryptor(const Bytes& bs, const std::string& key, const std::string& iv) {
  HOOK_STATIC(Decryptor, bs, key, iv);
  return RunCipher(bs, key, iv, false);
}

std::string AlgorithmUtils::HashMD5(const Bytes& bs) {
  HOOK_STATIC(HashMD5, bs);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_Digest(bs.Data(), bs.Size(), digest, &length, EVP_md5(), nullptr) != 1) throw IoError("MD5 failed");
  return Hex(digest, length);
}

// The digest depends on the encoding: "é" is two bytes in UTF-8 and one in Latin-1, so both sides
// of a comparison must use the same one.
std::string AlgorithmUtils::HashTextMD5(const std::string& text, const std::string& encoder) {
  HOOK_STATIC(HashTextMD5, text, encoder);
  return HashMD5(EncodeText(text, encoder));
}

std::string AlgorithmUtils::HashUtf8MD5(const std::string& text) {
  HOOK_STATIC(HashUtf8MD5, text);
  return HashMD5(Bytes::FromString(text));
}

}  // namespace Orrin::Common

namespace {

using namespace Orrin;

// The numbers, from Null = 0 to Map = 8, are part of the stored form. A new tag belongs at the
// end, because inserting one earlier would change the meaning of data already written.
enum class Tag : uint8_t { Null, False, True, Integer, Float, Text, Bytes, List, Map };
constexpr uint8_t kMagic[] = {'O', 'B', 'F', '1'};
// Bounds the recursion of both Write and Read. A list that contains itself therefore ends in an
// error instead of exhausting the stack.
constexpr int kMaxDepth = 64;

// Writes the lowest byte first whatever the machine's byte order: 0x0102 with a width of 4 gives
// 02 01 00 00.
void PutUint(Bytes& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.Append(static_cast<uint8_t>(value >> (8 * i)));
}

void PutText(Bytes& out, std::string_view text) {
  PutUint(out, text.size(), 4);
  out.Append(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Write(Bytes& out, const Any& value, int depth) {
  if (depth > kMaxDepth) throw ArgumentError("the data is nested too deeply to serialise");
  switch (value.Kind()) {
    case AnyKind::Null: out.Append(static_cast<uint8_t>(Tag::Null)); return;
    case AnyKind::Bool: out.Append(static_cast<uint8_t>(value.AsBool() ? Tag::True : Tag::False)); return;
    case AnyKind::Integer:
      out.Append(static_cast<uint8_t>(Tag::Integer));
      PutUint(out, static_cast<uint64_t>(value.AsInteger()), 8);
      return;
    case AnyKind::Float: {
      out.Append(static_cast<uint8_t>(Tag::Float));
      const double number = value.AsFloat();
      uint64_t bits = 0;
      // The bit pattern is copied, not converted, so the number comes back exactly.
      std::memcpy(&bits, &number, sizeof bits);
      PutUint(out, bits, 8);
      return;
    }
    case AnyKind::Text:
      out.Append(static_cast<uint8_t>(Tag::Text));
      PutText(out, value.AsText());
      return;
    case AnyKind::Bytes: {
      out.Append(static_cast<uint8_t>(Tag::Bytes));
      const Bytes bytes = value.AsBytes();
      PutUint(out, bytes.Size(), 4);
      out.Append(bytes.Span());
      return;
    }
    case AnyKind::Object: {
      const Ref<Object> object = value.AsObject();
      if (const auto list = Cast<ListBase>(object)) {
        out.Append(static_cast<uint8_t>(Tag::List));
        // The count goes ahead of the items because there is no end mark; Read relies on it to
        // know when to stop.
        PutUint(out, static_cast<uint64_t>(list->Count()), 4);
        for (int i = 0; i < list->Count(); ++i) Write(out, list->GetAny(i), depth + 1);
        return;
      }
      if (const auto map = Cast<MapBase>(object)) {
        out.Append(static_cast<uint8_t>(Tag::Map));
        PutUint(out, static_cast<uint64_t>(map->Count()), 4);
        const auto walk = map->Walk();
        Any key, item;
        while (walk->Next(key, item)) {
          if (key.Kind() != AnyKind::Text) throw ArgumentError("only maps with text keys serialise");
          // The key is written without a tag, as Read takes it with TakeText; only the item has
          // one.
          PutText(out, key.AsText());
          Write(out, item, depth + 1);
        }
        return;
      }
      break;
    }
    default: break;
  }
  throw ArgumentError(Format("{0} is not plain data and does not serialise", value.Describe()));
}

// Walks over a byte range that it does not own, so the bytes must outlive it. position_ never
// passes size_, because each step checks what is left before it advances.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Consumes exactly the bytes that Write produced for one value, so nested values follow each
  // other without separators.
  Any Read(int depth) {
    if (depth > kMaxDepth) throw FormatError("serialised data is nested too deeply");
    switch (static_cast<Tag>(Take(1))) {
      case Tag::Null: return Any();
      case Tag::False: return Any(false);
      case Tag::True: return Any(true);
      case Tag::Integer: return Any(static_cast<int64_t>(Take(8)));
      case Tag::Float: {
        const uint64_t bits = Take(8);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return Any(number);
      }
      case Tag::Text: return Any(TakeText());
      case Tag::Bytes: {
        const size_t length = Length();
        Bytes bytes(std::span(data_ + position_, length));
        position_ += length;
        return Any(bytes);
      }
      case Tag::List: {
        const size_t count = Length();
        List<Any> list;
        for (size_t i = 0; i < count; ++i) list.Add(Read(depth + 1));
        return Any(list);
      }
      case Tag::Map: {
        const size_t count = Length();
        Map<std::string, Any> map;
        for (size_t i = 0; i < count; ++i) {
          // The key is read in its own statement because C++ does not fix the order in which
          // arguments are evaluated; inside the call, the item could be read before its key.
          std::string key = TakeText();
          map.Set(std::move(key), Read(depth + 1));
        }
        return Any(map);
      }
    }
    // Take has already moved past the tag, hence the minus 1. The position counts from where the
    // reader started, head included.
    throw FormatError(Format("unknown tag at byte {0} of serialised data", position_ - 1));
  }

  bool AtEnd() const { return position_ == size_; }

  uint64_t Take(int width) {
    // Comparing with what is left avoids a sum that could overflow.
    if (size_ - position_ < static_cast<size_t>(width))
      throw FormatError(Format("serialised data ends at byte {0}", size_));
    uint64_t value = 0;
    // Widened before the shift, since shifting an int by 32 or more is undefined.
    for (int i = 0; i < width; ++i) value |= static_cast<uint64_t>(data_[position_++]) << (8 * i);
    return value;
  }

 private:
  /// A count or length, which cannot exceed the bytes that are left.
  size_t Length() {
    const auto length = static_cast<size_t>(Take(4));
    if (length > size_ - position_) throw FormatError(Format("a length of {0} runs past the data", length));
    return length;
  }
  std::string TakeText() {
    const size_t length = Length();
    std::string text(reinterpret_cast<const char*>(data_ + position_), length);
    position_ += length;
    return text;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

// The text "hi" becomes 11 bytes: the four of kMagic, the tag 05, the length 02 00 00 00 and the
// two letters.
Orrin::Bytes BinaryFormat::Serialize(const Orrin::Any& Urobject) {
  HOOK_STATIC(Serialize, Urobject);
  Bytes out(kMagic);
  Write(out, Urobject, 0);
  return out;
}

Orrin::Any BinaryFormat::Deserialize(const Orrin::Bytes& bytes, int32_t index, int32_t size) {
  HOOK_STATIC(Deserialize, bytes, index, size);
  try {
    if (!bytes) throw FormatError("no bytes to read");
    if (index < 0 || static_cast<size_t>(index) > bytes.Size())
      throw RangeError(Format("index {0} is outside {1} bytes", index, bytes.Size()));
    // Limits the range to the bytes present: index 90 and size 50 in 100 bytes leave 10. A
    // negative size counts as 0, and an empty range then fails at the head check.
    const size_t length = std::min(bytes.Size() - static_cast<size_t>(index), static_cast<size_t>(std::max(size, 0)));
    Reader reader(bytes.Data() + index, length);
    for (const uint8_t expected : kMagic) {
      if (reader.Take(1) != expected) throw FormatError("not serialised data: wrong head");
    }
    return reader.Read(0);
  } catch (const Error& error) {
    LogError(Format("Deserialize error:{0}", error.what()));
    // A failure gives the same Null as a serialised Null; only the log tells them apart.
    return Any();
  }
}
