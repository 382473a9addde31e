/*
 * Recognises a scrambled resource script by its head and restores its text. The head is converted
 * field by field between bytes and struct, then the body is undone in 32-bit words, each XORed
 * with the scrambled word before it, and finally cut to the length the head states.
 */
#include "datatables/res_script.h"

namespace basetools {

namespace {

// Builds the value by shifts, so neither host byte order nor alignment matters: BA F1 B2 C9 reads
// as 0xC9B2F1BA.
std::uint32_t LoadLittle32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void StoreLittle32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// The stored fields are packed: the single byte at offset 8 puts the reserved words at 9, 13, 17
// and 21 and the length at 25. A plain copy of the struct would not match if the compiler pads it.
bool TResScriptEncryptHead::Serialize(bool bLoad, std::vector<std::uint8_t>& arrBytes) {
  if (arrBytes.size() < GetSizeof()) return false;
  std::uint8_t* bytes = arrBytes.data();
  if (bLoad) {
    dwMagic = LoadLittle32(bytes);
    dwVer = LoadLittle32(bytes + 4);
    cCharSize = static_cast<std::int8_t>(bytes[8]);
    std::int32_t* const reserved[] = {&arrRevert0, &arrRevert1, &arrRevert2, &arrRevert3};
    for (std::size_t i = 0; i < 4; ++i) *reserved[i] = static_cast<std::int32_t>(LoadLittle32(bytes + 9 + 4 * i));
    dwDecryptDataLen = LoadLittle32(bytes + 25);
  } else {
    StoreLittle32(bytes, dwMagic);
    StoreLittle32(bytes + 4, dwVer);
    bytes[8] = static_cast<std::uint8_t>(cCharSize);
    const std::int32_t reserved[] = {arrRevert0, arrRevert1, arrRevert2, arrRevert3};
    for (std::size_t i = 0; i < 4; ++i) StoreLittle32(bytes + 9 + 4 * i, static_cast<std::uint32_t>(reserved[i]));
    StoreLittle32(bytes + 25, dwDecryptDataLen);
  }
  return true;
}

bool CResScriptFileEncrypt::Decrypt(bool& bEncrypt, std::vector<std::uint8_t>& arrPlain,
                                    const std::vector<std::uint8_t>& arrFile) {
  arrPlain.clear();
  bEncrypt = false;
  if (arrFile.size() < TResScriptEncryptHead::GetSizeof()) return true;

  TResScriptEncryptHead head;
  std::vector<std::uint8_t> headBytes(arrFile.begin(), arrFile.begin() + TResScriptEncryptHead::GetSizeof());
  // The result can be ignored, as the size was checked above.
  head.Serialize(true, headBytes);
  if (head.dwMagic != TResScriptEncryptHead::kMagic || head.dwVer != TResScriptEncryptHead::kVersion) return true;

  // Set before the checks below, so a damaged body returns false with `bEncrypt` true.
  bEncrypt = true;
  const std::uint8_t* body = arrFile.data() + TResScriptEncryptHead::GetSizeof();
  const std::size_t bodyLength = arrFile.size() - TResScriptEncryptHead::GetSizeof();
  if (bodyLength % 4 != 0) {
    m_strLastError = "数据解码异常.   bit align fail.";
    return false;
  }
  const std::size_t words = bodyLength / 4;
  // The body may exceed the text by padding: 10 bytes of text fit a 12-byte body, while a stated
  // 13 fails.
  if (words == 0 || head.dwDecryptDataLen > bodyLength) {
    m_strLastError = "数据解码异常.   data length fail.";
    return false;
  }
  // Each word was chained to the one before it, and the first to the key; every plain word comes from the
  // scrambled words alone, so the order of the pass does not matter.
  arrPlain.resize(bodyLength);
  for (std::size_t i = words; i-- > 0;) {
    // With key 5 and scrambled words 7 and 12, the plain words are 7 ^ 5 = 2 and 12 ^ 7 = 11.
    const std::uint32_t previous = i == 0 ? m_dwKey : LoadLittle32(body + 4 * (i - 1));
    StoreLittle32(arrPlain.data() + 4 * i, LoadLittle32(body + 4 * i) ^ previous);
  }
  arrPlain.resize(head.dwDecryptDataLen);
  return true;
}

}  // namespace basetools
