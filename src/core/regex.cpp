/*
 * Compiles patterns with PCRE2 and searches, replaces and splits UTF-8 text with them. Each
 * operation first turns its text into a shared, valid UTF-8 subject, then EachMatch walks it and
 * hands every match to a callback that decides whether to go on. Matches hold byte offsets into
 * that subject and share ownership of it and of the compiled code, so they outlive the caller's
 * text and the Regex. Offsets stay in bytes inside; indexes and lengths given to or taken from
 * callers count UTF-16 units.
 */
#include "core/regex.h"

// Must stand before the include: pcre2.h maps its generic names to the 8-bit functions by this
// value.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "core/errors.h"
#include "core/text.h"

namespace Orrin {

namespace {

// Bounds on one search. The step bound stops catastrophic backtracking in well under a second; the heap bound is in
// kibibytes.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;
// 65536 KiB, that is 64 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kShownPatternLength = 200;

// The cut counts bytes and can fall inside a character, so the conversion to valid UTF-8 comes
// after it.
std::string Shown(std::string_view pattern) {
  std::string shown = ToValidUtf8(pattern.substr(0, kShownPatternLength));
  if (pattern.size() > kShownPatternLength) shown += "...";
  return shown;
}

std::string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  // A negative result means PCRE2 has no message for the code or the buffer was too small; the
  // bare number is shown then.
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(buffer);
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

}  // namespace

/// A compiled pattern, shared by a `Regex`, its copies and its matches; matching only reads it.
struct RegexCode {
  std::string pattern;
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  // Capture groups in the pattern, without the whole match, which is group 0.
  uint32_t captures = 0;

  RegexCode() = default;
  // The destructor frees raw PCRE2 handles, so a copy would free them twice.
  RegexCode(const RegexCode&) = delete;
  RegexCode& operator=(const RegexCode&) = delete;
  // Also runs for a half-built object when the Regex constructor throws; both free functions
  // accept null.
  ~RegexCode() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }

  /// Searches `subject` from byte `offset`; false when there is no match. Raises when a bound is reached.
  bool Search(const std::string& subject, size_t offset, uint32_t flags, pcre2_match_data* data) const {
    // Skipping the UTF check is valid only because SubjectOf has made the subject valid UTF-8 and
    // offsets fall on character boundaries. Break either and PCRE2's behaviour is undefined.
    const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                                   flags | PCRE2_NO_UTF_CHECK, data, context);
    if (result == PCRE2_ERROR_NOMATCH) return false;
    // Every other negative code, a reached limit among them, becomes an error, so a search that
    // gave up is not mistaken for no match.
    if (result < 0) throw StateError("pattern \"" + Shown(pattern) + "\" gave up: " + ErrorText(result));
    return true;
  }

  int GroupNumber(std::string_view name) const {
    // The temporary string supplies the terminating zero that PCRE2 needs and a view may lack. An
    // unknown name gives a negative number.
    return pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(std::string(name).c_str()));
  }
};

std::string_view RegexGroup::Value() const {
  if (!success_) return {};
  return std::string_view(*subject_).substr(begin_, end_ - begin_);
}

// Counts the units before the group from the start of the subject, so the cost grows with its
// position. In "😀a" the group "a" begins at byte 4 but has index 2.
int RegexGroup::Index() const { return success_ ? Utf16Length(std::string_view(*subject_).substr(0, begin_)) : 0; }

int RegexGroup::Length() const { return Utf16Length(Value()); }

// A failed match has no groups; the shared static stands in for it, so the returned reference
// stays valid.
const RegexGroup& RegexMatch::whole() const {
  static const RegexGroup none;
  return groups_.empty() ? none : groups_[0];
}

const RegexGroup& RegexMatch::operator[](size_t index) const {
  if (index >= groups_.size()) {
    throw RangeError("group " + std::to_string(index) + " of a match with " + std::to_string(groups_.size()) +
                     " groups");
  }
  return groups_[index];
}

const RegexGroup& RegexMatch::Group(std::string_view name) const {
  // A default-made match has no code, so every name is unknown to it.
  const int number = code_ ? code_->GroupNumber(name) : -1;
  if (number < 0 || static_cast<size_t>(number) >= groups_.size()) {
    throw RangeError("no group named \"" + ToValidUtf8(name) + "\"");
  }
  return groups_[number];
}

/// Builds matches; the one place that sees their insides.
struct Detail::RegexAccess {
  static RegexMatch Make(const std::shared_ptr<const RegexCode>& code,
                         const std::shared_ptr<const std::string>& subject, pcre2_match_data* data) {
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    const uint32_t pairs = pcre2_get_ovector_count(data);
    RegexMatch match;
    match.code_ = code;
    // Sized by the pattern, not by what took part, so a group that matched nothing still exists
    // and reports no success.
    match.groups_.resize(code->captures + 1);
    for (uint32_t i = 0; i < match.groups_.size() && i < pairs; ++i) {
      RegexGroup& group = match.groups_[i];
      group.subject_ = subject;
      // Pair i sits at 2i and 2i+1; a group that took no part is unset.
      if (vector[2 * i] == PCRE2_UNSET || vector[2 * i] > vector[2 * i + 1]) continue;
      group.begin_ = vector[2 * i];
      group.end_ = vector[2 * i + 1];
      group.success_ = true;
    }
    return match;
  }
};

namespace {

/// Walks the matches of `code` in `subject` from byte `offset`, calling `found(match)` until it returns false.
template <class Found>
void EachMatch(const std::shared_ptr<const RegexCode>& code, const std::shared_ptr<const std::string>& subject,
               size_t offset, Found found) {
  // Sized from the pattern, so there is a pair for every group. The block is reused by each
  // search, so Make copies the offsets out before the next one.
  const MatchData data(pcre2_match_data_create_from_pattern(code->code, nullptr));
  if (!data) throw StateError("out of memory for a pattern match");
  uint32_t flags = 0;
  while (offset <= subject->size()) {
    if (!code->Search(*subject, offset, flags, data.get())) {
      // With no flags set the whole rest was searched, so nothing can follow. Otherwise only the
      // retry after an empty match failed, and the walk goes on unless the text has ended. "a*" on
      // "baa" thus gives an empty match at 0, "aa" at 1 and an empty match at 3.
      if (flags == 0 || offset >= subject->size()) return;
      // No non-empty match where the last empty one was: go on one character further.
      size_t next = offset;
      // Steps over a whole character, since a search may not start inside one.
      DecodeUtf8(*subject, next);
      offset = next;
      flags = 0;
      continue;
    }
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    const size_t begin = vector[0], end = std::max(vector[0], vector[1]);
    if (!found(Detail::RegexAccess::Make(code, subject, data.get()))) return;
    // After an empty match, look for a non-empty one at the same place before moving on.
    flags = begin == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    offset = end;
  }
}

// Later offsets refer to this copy, which differs from the caller's text where invalid bytes were
// replaced.
std::shared_ptr<const std::string> SubjectOf(std::string_view text) {
  return std::make_shared<const std::string>(IsValidUtf8(text) ? std::string(text) : ToValidUtf8(text));
}

/// The byte offset of UTF-16 index `index`; an index between the halves of a pair goes past the pair.
size_t ByteOffset(std::string_view text, int index) {
  if (index < 0) throw RangeError("index " + std::to_string(index) + " is outside the text");
  size_t position = 0;
  long long units = 0;
  while (units < index) {
    // The end itself is a valid index: the loop stops at the text's size and throws only when more
    // units are wanted.
    if (position >= text.size()) throw RangeError("index " + std::to_string(index) + " is outside the text");
    units += DecodeUtf8(text, position) >= 0x10000 ? 2 : 1;
  }
  return position;
}

// Expands $$, $&, $`, $', $1 and ${name} for one match; a dollar sign that starts none of these is
// kept as text. `subject` must be the very string the match points into, because the text before
// and after is found by subtracting pointers.
void AppendReplacement(std::string& out, std::string_view replacement, const RegexMatch& match,
                       std::string_view subject, const RegexCode& code) {
  const auto appendGroup = [&](long long number) {
    // A group that exists but took no part adds nothing.
    if (number >= 0 && static_cast<size_t>(number) < match.GroupCount()) out += match[number].Value();
  };
  for (size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c != '$' || i + 1 >= replacement.size()) {
      out += c;
      continue;
    }
    const char next = replacement[i + 1];
    const RegexGroup& whole = match[0];
    if (next == '$') {
      out += '$';
      ++i;
    } else if (next == '&') {
      out += whole.Value();
      ++i;
    } else if (next == '`') {
      out += subject.substr(0, whole.Value().data() - subject.data());
      ++i;
    } else if (next == '\'') {
      out += subject.substr(whole.Value().data() + whole.Value().size() - subject.data());
      ++i;
    } else if (next >= '0' && next <= '9') {
      // The longest run of digits that names a group.
      size_t end = i + 1;
      long long number = -1, candidate = 0;
      size_t used = i;
      // With groups 0 to 2, "$12" accepts 1, rejects 12, and so gives group 1 followed by a
      // literal "2". The cap on the candidate keeps a long run of digits from overflowing.
      while (end < replacement.size() && replacement[end] >= '0' && replacement[end] <= '9' && candidate < 1'000'000) {
        candidate = candidate * 10 + (replacement[end] - '0');
        ++end;
        if (static_cast<size_t>(candidate) < match.GroupCount()) {
          number = candidate;
          used = end - 1;
        }
      }
      if (number < 0) {
        // Only the dollar sign is written here; the digits follow as ordinary characters on the
        // next rounds.
        out += c;
        continue;
      }
      appendGroup(number);
      i = used;
    } else if (next == '{') {
      const size_t close = replacement.find('}', i + 2);
      const std::string_view name =
          close == std::string_view::npos ? std::string_view() : replacement.substr(i + 2, close - i - 2);
      int number = -1;
      // Fewer than seven digits always fit an int, so stoi cannot throw. Without a closing brace
      // the name is empty and the number stays -1.
      if (!name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos && name.size() < 7) {
        number = std::stoi(std::string(name));
      } else if (!name.empty()) {
        number = code.GroupNumber(name);
      }
      if (number < 0 || static_cast<size_t>(number) >= match.GroupCount()) {
        out += c;
        continue;
      }
      appendGroup(number);
      // Leaves i on the brace; the loop's own step goes past it.
      i = close;
    } else {
      out += c;
    }
  }
}

}  // namespace

Regex::Regex(std::string_view pattern, RegexOptions options) {
  const auto has = [&](RegexOptions option) {
    return (static_cast<uint32_t>(options) & static_cast<uint32_t>(option)) != 0;
  };
  // The pattern is read as UTF-8, and classes such as \w and \d follow Unicode properties rather
  // than ASCII.
  uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if (has(RegexOptions::IgnoreCase)) flags |= PCRE2_CASELESS;
  if (has(RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
  if (has(RegexOptions::DotAll)) flags |= PCRE2_DOTALL;
  if (has(RegexOptions::Extended)) flags |= PCRE2_EXTENDED;

  // Owned before anything is compiled, so a throw below frees whatever was already made.
  auto code = std::make_shared<RegexCode>();
  code->pattern = std::string(pattern);
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  code->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &errorOffset, nullptr);
  if (!code->code) {
    // The position is a byte offset into the pattern, not a UTF-16 index.
    throw ArgumentError("bad pattern \"" + Shown(pattern) + "\" at " + std::to_string(errorOffset) + ": " +
                        ErrorText(error));
  }
  code->context = pcre2_match_context_create(nullptr);
  if (!code->context) throw StateError("out of memory for a pattern");
  pcre2_set_match_limit(code->context, kMatchLimit);
  pcre2_set_depth_limit(code->context, kDepthLimit);
  pcre2_set_heap_limit(code->context, kHeapLimitKiB);
  // Make sizes its group list by this count.
  pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &code->captures);
  code_ = std::move(code);
}

const std::string& Regex::Pattern() const { return code_->pattern; }

bool Regex::IsMatch(std::string_view text) const { return Match(text).Success(); }

// The search begins at `start` but keeps the whole text as subject, so a lookbehind sees what
// comes before and ^ does not match merely because the search starts there. No match returns an
// empty RegexMatch.
RegexMatch Regex::Match(std::string_view text, int start) const {
  const auto subject = SubjectOf(text);
  RegexMatch first;
  EachMatch(code_, subject, ByteOffset(*subject, start), [&](RegexMatch match) {
    first = std::move(match);
    // Ends the walk after the first match.
    return false;
  });
  return first;
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const {
  std::vector<RegexMatch> matches;
  EachMatch(code_, SubjectOf(text), 0, [&](RegexMatch match) {
    matches.push_back(std::move(match));
    return true;
  });
  return matches;
}

// Copies the text between matches unchanged and expands the replacement in place of each match.
// `copied` is the byte up to which the subject has been dealt with: replacing "-" by "+" in "a-b"
// appends "a", then "+", sets it to 2, and the tail adds "b".
std::string Regex::Replace(std::string_view text, std::string_view replacement, int count) const {
  const auto subject = SubjectOf(text);
  std::string out;
  size_t copied = 0;
  int left = count;
  if (left == 0) return *subject;
  EachMatch(code_, subject, 0, [&](RegexMatch match) {
    const size_t begin = match[0].Value().data() - subject->data();
    out.append(*subject, copied, begin - copied);
    AppendReplacement(out, replacement, match, *subject, *code_);
    copied = begin + match[0].Value().size();
    // Stops after `count` replacements; a negative count moves away from zero and so replaces
    // every match.
    return --left != 0;
  });
  out.append(*subject, copied);
  return out;
}

// Captured groups that took part are added between the pieces: "(,)" on "a,b" gives "a", ",", "b".
// Empty matches split too, so an empty pattern on "ab" gives "", "a", "b", "".
std::vector<std::string> Regex::Split(std::string_view text) const {
  const auto subject = SubjectOf(text);
  std::vector<std::string> parts;
  size_t copied = 0;
  EachMatch(code_, subject, 0, [&](RegexMatch match) {
    const size_t begin = match[0].Value().data() - subject->data();
    parts.emplace_back(subject->substr(copied, begin - copied));
    for (size_t i = 1; i < match.GroupCount(); ++i) {
      if (match[i].Success()) parts.emplace_back(match[i].Value());
    }
    copied = begin + match[0].Value().size();
    return true;
  });
  // The rest after the last match is added even when empty, so there is at least one part; without
  // a match it is the whole text.
  parts.emplace_back(subject->substr(copied));
  return parts;
}

}  // namespace Orrin
