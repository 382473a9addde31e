/*
 * Turns script values into text for formatting and log lines, classifies raw bytes by encoding,
 * and compares and hashes integer arrays. Format and the print methods share one conversion:
 * ScriptText renders a single value, and JoinScriptTexts strings several together. PrintError and
 * PrintThread take their stamp from one atomic start time, while print reads the game time, so
 * printA hands its work to the dispatcher instead of logging directly. GetEncode relies on
 * IsUTF8Bytes and tries the byte-order marks only when that check returns false.
 */
#include "base/string_ex.h"

#include "base/script_text.h"

#include <atomic>
#include <vector>

#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "core/registry.h"
#include "core/text.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/time.h"

namespace Orrin::Base {

namespace {

constexpr size_t kNumberLengthGuess = 16;
constexpr size_t kOtherLengthGuess = 8;
constexpr char kUnexpectedByteFormat[] = "非预期的byte格式";

/// Ticks of the first stamped line, 0 until then; shared by `PrintError` and `PrintThread` on any thread.
std::atomic<int64_t> firstStamp{0};

double SecondsSinceFirstStamp() {
  const int64_t now = DateTime::UtcNow().Ticks();
  int64_t expected = 0;
  // Only the caller that still finds 0 stores its time; a thread that loses the race leaves the
  // stored value alone. The load afterwards therefore gives every thread the same start, and the
  // line that set it is normally stamped 0.
  firstStamp.compare_exchange_strong(expected, now);
  const int64_t first = firstStamp.load();
  return static_cast<double>(now - first) / static_cast<double>(DateTime::kTicksPerSecond);
}

}  // namespace

namespace Detail {

std::string ScriptText(const Any& value) {
  switch (value.Kind()) {
    case AnyKind::Null: return "null";
    case AnyKind::Bool: return value.AsBool() ? "True" : "False";
    case AnyKind::Integer: return ToText(value.AsInteger());
    case AnyKind::Float: return ToText(value.AsFloat());
    case AnyKind::Text: return value.AsText();
    case AnyKind::Object: {
      const Ref<Object> object = value.AsObject();
      // A value of kind Object can still hold a null reference, which must be caught before
      // ClassOf dereferences it. It prints the same "null" as a value of kind Null.
      return object.Get() ? ClassOf(*object).fullName : "null";
    }
    default: return value.Describe();
  }
}

std::string JoinScriptTexts(const List<Any>& values, std::string_view separator) {
  std::string joined;
  if (!values) return joined;
  bool first = true;
  for (const Any& value : values) {
    // The flag, not an emptiness test on joined, decides on the separator, so an empty first text
    // keeps its place: "" and "a" joined by a tab give a tab followed by "a".
    if (!first) joined += separator;
    joined += ScriptText(value);
    first = false;
  }
  return joined;
}

}  // namespace Detail

std::string StringEx::Format(const std::string& format, List<Any> args) {
  HOOK_STATIC(Format, format, args);
  if (!args) return format;
  size_t estimate = format.size();
  std::vector<std::string> texts;
  std::vector<FormatArg> formatArgs;
  // At most one string is added per argument, so with this reserve the vector never reallocates
  // and the strings that earlier format arguments were made from stay where they are.
  texts.reserve(static_cast<size_t>(args.Count()));
  formatArgs.reserve(static_cast<size_t>(args.Count()));
  for (const Any& arg : args) {
    switch (arg.Kind()) {
      case AnyKind::Text:
        estimate += arg.AsText().size();
        formatArgs.push_back(FormatArg::Text(arg.AsText()));
        break;
      case AnyKind::Integer:
        estimate += kNumberLengthGuess;
        formatArgs.push_back(FormatArg::Signed(arg.AsInteger()));
        break;
      case AnyKind::Float:
        estimate += kNumberLengthGuess;
        formatArgs.push_back(FormatArg::Double(arg.AsFloat()));
        break;
      case AnyKind::Bool:
        estimate += kOtherLengthGuess;
        formatArgs.push_back(FormatArg::Bool(arg.AsBool()));
        break;
      case AnyKind::Null:
        estimate += kOtherLengthGuess;
        formatArgs.emplace_back();
        break;
      default:
        estimate += kOtherLengthGuess;
        texts.push_back(Detail::ScriptText(arg));
        formatArgs.push_back(FormatArg::Text(texts.back()));
        break;
    }
  }
  // The builder only grows, so steady formatting allocates nothing but the result.
  thread_local std::string builder;
  // The estimate is only a starting capacity. A longer result still fits, because the string grows
  // while it is appended to.
  if (builder.capacity() < estimate) builder.reserve(estimate);
  builder.clear();
  AppendFormatArgs(builder, format, formatArgs);
  // Returning a thread_local copies it, so the caller owns its text and the builder keeps its
  // buffer for the next call on this thread.
  return builder;
}

bool StringEx::IsNullOrWhiteSpace(const std::optional<std::string>& str) {
  HOOK_STATIC(IsNullOrWhiteSpace, str);
  return !str || IsWhiteSpace(std::string_view(*str));
}

int32_t StringEx::ToInt(const std::string& str) {
  HOOK_STATIC(ToInt, str);
  if (str.empty()) return 0;
  // A failed parse and a genuine "0" both give 0, so a caller that must tell them apart can't use
  // this method.
  return TryParse<int32_t>(str).value_or(0);
}

std::string StringEx::Append(const std::string& str, const std::string& v1) {
  HOOK_STATIC(Append, str, v1);
  if (v1.empty()) return str;
  std::string joined;
  joined.reserve(str.size() + v1.size());
  joined += str;
  joined += v1;
  return joined;
}

std::string StringEx::Append(const std::string& str, const std::string& v1, const std::string& v2) {
  HOOK_STATIC(Append, str, v1, v2);
  std::string joined;
  joined.reserve(str.size() + v1.size() + v2.size());
  joined += str;
  joined += v1;
  joined += v2;
  return joined;
}

bool StringEx::CEndsWith(const std::string& str, const std::string& value) {
  HOOK_STATIC(CEndsWith, str, value);
  if (str.empty() || value.empty()) return false;
  const std::u16string whole = ToUtf16(str);
  const std::u16string end = ToUtf16(value);
  // Keeps whole.size() - i in the loop below from wrapping around, since i runs up to end.size().
  if (end.size() > whole.size()) return false;
  for (size_t i = 1; i <= end.size(); ++i) {
    if (whole[whole.size() - i] != end[end.size() - i]) return false;
  }
  return true;
}

bool StringEx::IsUTF8Bytes(const Bytes& data) {
  HOOK_STATIC(IsUTF8Bytes, data);
  constexpr int kMaxSequence = 6;
  // Counts the bytes left in the current character, including the one about to be read; 1 means
  // that a new character starts here. The lead 0xE4 has two set bits after its top one, so pending
  // becomes 3, and two continuation bytes bring it back to 1.
  int pending = 1;
  for (const uint8_t b : data.Span()) {
    if (pending == 1) {
      if (b >= 0x80) {
        int following = 0;
        for (uint8_t shifted = static_cast<uint8_t>(b << 1); shifted & 0x80;
             shifted = static_cast<uint8_t>(shifted << 1))
          ++following;
        // No further set bit means a continuation byte without a lead, such as 0x80. Six or more
        // means 0xFE or 0xFF, which can't start a character.
        if (following == 0 || following >= kMaxSequence) return false;
        pending = following + 1;
      }
    } else {
      if ((b & 0xC0) != 0x80) return false;
      --pending;
    }
  }
  if (pending > 1) throw FormatError(kUnexpectedByteFormat);
  return true;
}

std::optional<std::string> StringEx::GetEncode(const Bytes& ss) {
  HOOK_STATIC(GetEncode, ss);
  const auto startsWith = [&](uint8_t a, uint8_t b, uint8_t c) {
    return ss.Size() >= 3 && ss[0] == a && ss[1] == b && ss[2] == c;
  };
  // The order matters. Data starting with 0xFE or 0xFF fails the structure check on its first byte
  // and so reaches the UTF-16 tests. The EF BB BF test counts only when later bytes break the
  // structure, since the mark itself is well formed. Data that ends inside a character raises
  // FormatError from here instead of giving null.
  if (IsUTF8Bytes(ss) || startsWith(0xEF, 0xBB, 0xBF)) return "UTF-8";
  if (startsWith(0xFE, 0xFF, 0x00)) return "UTF-16BE";
  if (startsWith(0xFF, 0xFE, 0x41)) return "UTF-16LE";
  return std::nullopt;
}

void StringEx::print(const Any& ob, List<Any> args) {
  HOOK_STATIC(print, ob, args);
  LogInfo(Orrin::Format("{0}:{1}", Engine::Time::Scaled(), Detail::JoinScriptTexts(args, "\t")));
}

void StringEx::printA(const Any& ob, List<Any> args) {
  HOOK_STATIC(printA, ob, args);
  // The captures are copies, so they outlive this call. The time in the line is the game time when
  // the posted call runs, not when printA was called.
  Engine::Dispatcher::Post([ob, args] { print(ob, args); });
}

void StringEx::PrintError(const Any& ob, List<Any> args) {
  HOOK_STATIC(PrintError, ob, args);
  LogError(Orrin::Format("{0}:{1}", SecondsSinceFirstStamp(), Detail::JoinScriptTexts(args, "\t")));
}

void StringEx::PrintThread(const Any& ob, List<Any> args) {
  HOOK_STATIC(PrintThread, ob, args);
  LogInfo(Orrin::Format("{0}:{1}", SecondsSinceFirstStamp(), Detail::JoinScriptTexts(args, "\t")));
}

std::optional<DateTime> Converter::ReadDateTime(const std::string& text) {
  HOOK_STATIC(ReadDateTime, text);
  return DateTime::TryParseIso8601(text);
}

}  // namespace Orrin::Base

namespace Orrin::Common {

bool IntArrayComparer::Equals(const List<int32_t>& x, const List<int32_t>& y) {
  HOOK(Equals, x, y);
  // Two nulls are equal, but null and an empty array are not, although GetHashCode gives 17 for
  // both.
  if (x.IsNull() || y.IsNull()) return x.IsNull() && y.IsNull();
  if (x.Count() != y.Count()) return false;
  for (int32_t i = 0; i < x.Count(); ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

int32_t IntArrayComparer::GetHashCode(const List<int32_t>& obj) {
  HOOK(GetHashCode, obj);
  constexpr uint32_t kSeed = 17;
  constexpr uint32_t kFactor = 23;
  // Unsigned arithmetic makes the wrap-around well defined, where signed overflow would not be.
  // Order counts: {1, 2} gives 17 * 23 + 1 = 392, then 392 * 23 + 2 = 9018, while {2, 1} gives
  // 9040. Arrays that Equals accepts as equal get the same hash.
  uint32_t hash = kSeed;
  if (obj) {
    for (const int32_t item : obj) hash = hash * kFactor + static_cast<uint32_t>(item);
  }
  return static_cast<int32_t>(hash);
}

}  // namespace Orrin::Common
