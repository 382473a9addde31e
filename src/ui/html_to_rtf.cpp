/*
 * Converts a small subset of HTML into rich text tags such as <size>, <color>, <b> and <i>. The
 * text is first parsed into a tree of tags, contents and symbols, then the tree is walked and each
 * item turned into a string. While reading, pop_item takes tokens from next_token, switches to
 * next_tag_token inside a tag, and calls itself for the children until the matching closing tag.
 * Tokens pass their text through mLexText, so it must be copied before the next token is read. A
 * reading error makes the whole conversion return an empty string, while an unknown tag, attribute
 * or style is only reported and left out.
 */
#include "ui/html_to_rtf.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "core/format.h"
#include "core/number.h"
#include "core/text.h"

namespace Orrin::Script {

namespace {

constexpr double kSizeBase = 34.0;  // the size of font size 3
constexpr double kSizeStep = 2.5;   // per font size step
constexpr int32_t kFontSizeNormal = 3;
// At 100% this gives the same 35 as kDefaultSize, so the two belong together.
constexpr int32_t kPercentBase = 35;  // 100% of a span's font size
constexpr int32_t kBareSizeStep = 5;
constexpr int32_t kBareSizeBase = 20;
constexpr const char* kDefaultSize = "35";

// The converter's diagnostics go where the content tools read them: one line on standard output.
void WriteLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Only ASCII letters count, so a tag name cannot hold letters of other alphabets.
bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
// Control characters and separators, which tags and colour values skip.
bool IsSkippable(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || IsWhiteSpace(c); }

std::optional<int32_t> ParseInt(std::string_view digits) { return TryParse<int32_t>(digits); }

// The leading run of ASCII digits of `text`.
size_t DigitRun(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end;
}

bool IsNamed(const Ref<HtmlItem>& item, const std::string& name) {
  const auto tag = Cast<HtmlTag>(item);
  return tag && tag->ident == name;
}

}  // namespace

// The base class answers no to all three questions, and each subclass overrides the one that fits
// it. The converter below tells the items apart by Cast instead.
bool HtmlItem::GetIsTag() {
  HOOK(GetIsTag);
  return false;
}
bool HtmlItem::GetIsContent() {
  HOOK(GetIsContent);
  return false;
}
bool HtmlItem::GetIsSymbol() {
  HOOK(GetIsSymbol);
  return false;
}
bool HtmlTag::GetIsTag() {
  HOOK(GetIsTag);
  return true;
}
HtmlContent::HtmlContent(std::string content) : content(std::move(content)) {}
bool HtmlContent::GetIsContent() {
  HOOK(GetIsContent);
  return true;
}
HtmlSymbol::HtmlSymbol(std::string symbol) : symbol(std::move(symbol)) {}
bool HtmlSymbol::GetIsSymbol() {
  HOOK(GetIsSymbol);
  return true;
}

HtmlToRtf::HtmlToRtf() = default;

Ref<HtmlToRtf> HtmlToRtf::GetInstance() {
  HOOK_STATIC(GetInstance);
  // The instance is made on first use and then shared, its reading position included, so one
  // conversion has to finish before the next begins.
  if (!_Instance) _Instance = New<HtmlToRtf>();
  return _Instance;
}

// Reading -----------------------------------------------------------------------------------------------------------

uint16_t HtmlToRtf::pop_char() {
  HOOK(pop_char);
  // Zero stands for the end of the text, so a zero character within it reads as the end too. At
  // the end neither mPos nor mCurrent changes.
  if (mPos < 0 || mPos >= static_cast<int32_t>(units_.size())) return 0;
  mCurrent = units_[mPos++];
  return mCurrent;
}

void HtmlToRtf::unpop() {
  HOOK(unpop);
  // Only the position steps back; mCurrent keeps the character that was read ahead.
  if (mPos > 0) --mPos;
}

int32_t HtmlToRtf::error(const std::string& msg) {
  HOOK(error, msg);
  WriteLine(Format("{0} ({1},{2}) error: {3}", mFilePath, mLineNo, mLinePos, msg));
  // Reading does not stop by itself: callers have to pass the returned token, or null, upwards.
  // The flag is what later tells parse that a null item was a failure and not the end.
  failed_ = true;
  return kTokenError;
}

int32_t HtmlToRtf::pop_symbol() {
  HOOK(pop_symbol);
  // The "&" has been read already, so "&lt;" leaves "lt" in mLexText and the position behind the
  // semicolon. Text without a later ";" fails as a whole.
  const size_t end = units_.find(u';', mPos);
  if (end == std::u16string::npos) return error("syntex error.");
  const auto length = static_cast<int32_t>(end) - mPos;
  mLexText = ToUtf8(std::u16string_view(units_).substr(mPos, length));
  mPos += length + 1;
  mLinePos += length + 1;
  return kTokenSymbol;
}

int32_t HtmlToRtf::pop_comment() {
  HOOK(pop_comment);
  // The position is just behind the "<" and moves on to the second dash of the opening. The search
  // may use that dash, so "<!--->" is a complete comment.
  mPos += 2;
  mLinePos += 2;
  const size_t end = units_.find(u"-->", mPos);
  if (end == std::u16string::npos) return error("comment syntex error.");
  const std::u16string_view text = std::u16string_view(units_).substr(mPos, end - mPos);
  // Line feeds within the comment are counted, so that later messages still name the right line.
  for (char16_t c : text) {
    if (c == u'\n') {
      ++mLineNo;
      mLinePos = 1;
    } else {
      ++mLinePos;
    }
  }
  mLexText = ToUtf8(text);
  mPos = static_cast<int32_t>(end) + 3;
  mLinePos += 3;
  // This means that the comment was read, not that the text has ended; next_token only checks for
  // kTokenError and goes on.
  return kTokenEnd;
}

int32_t HtmlToRtf::pop_content() {
  HOOK(pop_content);
  // A run keeps its line feeds and drops carriage returns, its first character included.
  std::u16string text;
  // next_token has already read the first character into mCurrent. It is kept even when it is a
  // space, unlike the ones after it: " a b" becomes " ab".
  if (mCurrent == u'\n') {
    ++mLineNo;
    mLinePos = 1;
  } else {
    ++mLinePos;
  }
  if (mCurrent != u'\r') text += static_cast<char16_t>(mCurrent);
  for (uint16_t c = pop_char(); c != 0; c = pop_char()) {
    if (c == u'&' || c == u'<') {
      // The "&" or "<" is put back so that next_token can start a symbol or a tag with it.
      unpop();
      break;
    }
    if (c == u'\r') continue;
    if (c == u'\n') {
      ++mLineNo;
      mLinePos = 1;
    } else {
      ++mLinePos;
    }
    // White space inside a run is dropped; line feeds stay.
    if (c != u' ' && c != u'\t') text += static_cast<char16_t>(c);
  }
  mLexText = ToUtf8(text);
  return kTokenContent;
}

int32_t HtmlToRtf::next_token() {
  HOOK(next_token);
  for (;;) {
    const uint16_t c = pop_char();
    if (c == 0) return kTokenEnd;
    if (c == u'&') return pop_symbol();
    if (c != u'<') return pop_content();
    ++mLinePos;
    // The length is checked first, so both characters looked at lie within the text.
    const bool comment =
        mPos + 3 <= static_cast<int32_t>(units_.size()) && units_[mPos + 1] == u'-' && units_[mPos + 2] == u'-';
    if (!comment) return '<';
    // Comments are skipped and reading goes on after them.
    if (pop_comment() == kTokenError) return kTokenError;
  }
}

int32_t HtmlToRtf::pop_string() {
  HOOK(pop_string);
  // The opening quote is already read and the value runs to the next double quote; there is no
  // escape for a quote inside it.
  const size_t end = units_.find(u'"', mPos);
  if (end == std::u16string::npos) return error("syntex error, string not close.");
  const auto length = static_cast<int32_t>(end) - mPos;
  mLexText = ToUtf8(std::u16string_view(units_).substr(mPos, length));
  mPos += length + 1;
  mLinePos += length + 1;
  return kTokenString;
}

int32_t HtmlToRtf::tag_ident() {
  HOOK(tag_ident);
  // The first letter or underscore was read by next_tag_token and is still in mCurrent. The name
  // ends at the first character that is not a letter, digit or underscore, so "data-id" stops at
  // "data" and the dash is then an error. Upper case is kept, and "B" therefore does not match the
  // "b" that tag_to_richtext looks for.
  std::u16string text(1, mCurrent);
  for (uint16_t c = pop_char(); c != 0; c = pop_char()) {
    if (!IsLetter(c) && !IsDigit(c) && c != u'_') {
      unpop();
      break;
    }
    text += static_cast<char16_t>(c);
  }
  mLinePos += static_cast<int32_t>(text.size());
  mLexText = ToUtf8(text);
  return kTokenIdent;
}

int32_t HtmlToRtf::next_tag_token() {
  HOOK(next_tag_token);
  uint16_t c = pop_char();
  if (c == 0) return kTokenEnd;
  while (c != 0 && IsSkippable(c)) {
    if (c == u'\n') {
      ++mLineNo;
      mLinePos = 1;
    } else {
      ++mLinePos;
    }
    c = pop_char();
  }
  if (c == u'"') {
    ++mLinePos;
    return pop_string();
  }
  // These characters are their own tokens, which is why pop_tag compares with '>', '/' and '='.
  if (c == u'/' || c == u'=' || c == u'>') {
    ++mLinePos;
    return c;
  }
  if (IsLetter(c) || c == u'_') return tag_ident();
  return error("syntex error.");
}

Ref<HtmlTag> HtmlToRtf::pop_tag() {
  HOOK(pop_tag);
  int32_t token = next_tag_token();
  // A "<" at the very end gives null without an error, so "abc<" converts to "abc". Inside an open
  // tag the caller reports that tag as not closed.
  if (token == kTokenEnd) return nullptr;
  auto tag = New<HtmlTag>();
  for (; token != '>' && token != kTokenEnd; token = next_tag_token()) {
    // The first name is the tag's own, and the ones after it are attributes that need "=" and a
    // quoted value.
    if (token == kTokenIdent && tag->ident.empty()) {
      tag->ident = mLexText;
    } else if (token == kTokenIdent) {
      // The name is copied because reading the value replaces mLexText.
      const std::string name = mLexText;
      if (next_tag_token() != '=' || next_tag_token() != kTokenString) {
        error("syntex error.");
        return nullptr;
      }
      if (!tag->attributes) tag->attributes = Map<std::string, std::string>();
      tag->attributes.Set(name, mLexText);
    } else if (token == '/') {
      // A slash anywhere in the tag sets this, so "</b>" and "<b/>" look the same to pop_item.
      tag->closed = true;
    } else {
      // A kTokenError was reported where it arose, so only an unexpected token is reported here.
      if (token != kTokenError) error("syntex error.");
      return nullptr;
    }
  }
  return tag;
}

Ref<HtmlItem> HtmlToRtf::pop_item() {
  HOOK(pop_item);
  const int32_t token = next_token();
  if (token == kTokenSymbol) return New<HtmlSymbol>(mLexText);
  if (token == kTokenContent) return New<HtmlContent>(mLexText);
  if (token != '<') return nullptr;
  Ref<HtmlTag> tag = pop_tag();
  // A closed tag has no children to read. A line break therefore has to be written "<br/>" or
  // "<br></br>"; a lone "<br>" takes what follows as its content and fails when no "</br>" comes.
  if (!tag || tag->closed) return tag;
  // Each open tag adds one level of recursion, and this limit keeps deep nesting from using up the
  // stack.
  if (depth_ >= kMaxDepth) {
    error("syntex error.");
    return nullptr;
  }
  ++depth_;
  // The depth goes down again on every way out of the loop, the failing one included.
  struct Leave {
    int32_t& depth;
    ~Leave() { --depth; }
  } leave{depth_};
  for (;;) {
    Ref<HtmlItem> item = pop_item();
    if (!item) {
      error("error syntex tag " + tag->ident + " not closed.");
      return nullptr;
    }
    const auto inner = Cast<HtmlTag>(item);
    // The closing tag is used up here and not stored. One with another name becomes a child: in
    // "<b><i>x</b></i>" the "</b>" ends up inside i, b is never closed, and the conversion fails.
    if (inner && inner->closed && inner->ident == tag->ident) return tag;
    if (!tag->content) tag->content = List<Ref<HtmlItem>>();
    tag->content.Add(item);
  }
}

Ref<HtmlBody> HtmlToRtf::parse(const std::string& body) {
  HOOK(parse, body);
  // All reading state is reset, since the same object may have read another text before and
  // stopped in the middle of it.
  mContent = body;
  units_ = ToUtf16(body);
  mPos = 0;
  mLineNo = 1;
  mLinePos = 1;
  mLexText.clear();
  mCurrent = 0;
  failed_ = false;
  depth_ = 0;
  auto result = New<HtmlBody>();
  for (Ref<HtmlItem> item = pop_item(); item; item = pop_item()) result->content.Add(item);
  // A null item ended the loop either at the end or at an error, and only the flag tells which.
  // After an error the items read before it are dropped as well.
  if (failed_) return nullptr;
  return result;
}

// Converting --------------------------------------------------------------------------------------------------------

std::string HtmlToRtf::to_richtext(const std::string& html) {
  HOOK(to_richtext, html);
  const Ref<HtmlBody> body = parse(html);
  // An empty result can thus mean a failed parse or a text that yields nothing.
  if (!body) return "";
  return content_to_rt(body->content);
}

std::string HtmlToRtf::to_richtext(const Ref<HtmlItem>& item) {
  HOOK(to_richtext, item);
  if (const auto tag = Cast<HtmlTag>(item)) return tag_to_richtext(tag);
  if (const auto content = Cast<HtmlContent>(item)) return content->content;
  if (const auto symbol = Cast<HtmlSymbol>(item)) return symbol_to_string(symbol->symbol);
  WriteLine("Invalid html style.");
  return "";
}

std::string HtmlToRtf::content_to_rt(const List<Ref<HtmlItem>>& items) {
  HOOK(content_to_rt, items);
  std::string out;
  // A tag without children has a null list, which gives an empty string.
  if (!items) return out;
  for (const Ref<HtmlItem>& item : items) out += to_richtext(item);
  return out;
}

std::string HtmlToRtf::tag_to_richtext(const Ref<HtmlTag>& tag) {
  HOOK(tag_to_richtext, tag);
  const std::string& name = tag->ident;
  if (name == "font") return rt_font(tag) + content_to_rt(tag->content) + rt_font_close(tag);
  if (name == "span") return rt_span(tag) + content_to_rt(tag->content) + rt_span_close(tag);
  // The line break comes before the paragraph: "<p>a</p><p>b</p>" gives "\na\nb". A paragraph that
  // begins with another one adds no break, so "<p><p>a</p></p>" starts with a single "\n".
  if (name == "p") return (checkHaveContent(tag, true) ? "\n" : "") + content_to_rt(tag->content);
  if (name == "b" || name == "strong") return "<b>" + content_to_rt(tag->content) + "</b>";
  if (name == "i" || name == "em") return "<i>" + content_to_rt(tag->content) + "</i>";
  if (name == "br") return "\n";
  // The content goes with the tag, as it does for an unknown tag below, but without a message.
  if (name == "del") return "";
  WriteLine(Format("Invalid html tag : {0}", name));
  return "";
}

std::string HtmlToRtf::rt_font(const Ref<HtmlTag>& tag) {
  HOOK(rt_font, tag);
  std::string out;
  if (!tag->attributes) return out;
  for (const auto& [key, value] : tag->attributes) {
    if (key == "color")
      out += rt_color(value);
    else if (key == "size")
      out += rt_size(value);
    else
      WriteLine(Format("Invalid font attribute : {0}", key));
  }
  return out;
}

std::string HtmlToRtf::rt_font_close(const Ref<HtmlTag>& tag) {
  HOOK(rt_font_close, tag);
  std::string out;
  if (!tag->attributes) return out;
  // This goes through the same map as rt_font but puts each closing tag in front, so the tags
  // nest: if color comes first, "<color=red><size=39>" is closed by "</size></color>". An
  // attribute added to one of the two methods must be added to the other.
  for (const auto& [key, value] : tag->attributes) {
    if (key == "color")
      out = "</color>" + out;
    else if (key == "size")
      out = "</size>" + out;
    else
      WriteLine(Format("Invalid font attribute : {0}", key));
  }
  return out;
}

std::string HtmlToRtf::rt_span(const Ref<HtmlTag>& tag) {
  HOOK(rt_span, tag);
  std::string out;
  if (!tag->attributes) return out;
  for (const auto& [key, value] : tag->attributes) {
    if (key == "style")
      out += rt_span_style(value);
    else
      WriteLine("Invalid span attribute : " + key);
  }
  return out;
}

std::string HtmlToRtf::rt_span_close(const Ref<HtmlTag>& tag) {
  HOOK(rt_span_close, tag);
  std::string out;
  if (!tag->attributes) return out;
  for (const auto& [key, value] : tag->attributes)
    if (key == "style") out += rt_span_style_close(value);
  return out;
}

int32_t HtmlToRtf::style_pop(const std::string& style, int32_t pos, std::string& key, std::string& value) {
  HOOK(style_pop, style, pos, key, value);
  // Reads one "key:value" pair from `pos` and returns where the next one starts, counted in UTF-16
  // units. From 0, "color:red;font-size:12px" gives "color" and "red" and returns 10; from 10 it
  // gives "font-size" and "12px" and returns the length, 24. An empty key tells the caller to
  // stop. Nothing is trimmed here, so a space after the semicolon becomes part of the next key.
  const std::u16string text = ToUtf16(style);
  const auto length = static_cast<int32_t>(text.size());
  key.clear();
  value.clear();
  if (pos < 0 || pos > length) return length;
  const size_t semicolon = text.find(u';', pos);
  const size_t colon = text.find(u':', pos);
  // A ";" before the ":" (at any index, the first included) ends the reading.
  if (colon == std::u16string::npos || (semicolon != std::u16string::npos && semicolon < colon)) return length;
  key = ToUtf8(std::u16string_view(text).substr(pos, colon - pos));
  if (semicolon == std::u16string::npos) {
    value = ToUtf8(std::u16string_view(text).substr(colon + 1));
    return length;
  }
  value = ToUtf8(std::u16string_view(text).substr(colon + 1, semicolon - colon - 1));
  return static_cast<int32_t>(semicolon) + 1;
}

std::string HtmlToRtf::rt_span_style(const std::string& val) {
  HOOK(rt_span_style, val);
  std::string out;
  std::string key;
  std::string value;
  // A style of "font-size:12px;color:#fff" gives "<size=24><color=#fff>".
  for (int32_t pos = style_pop(val, 0, key, value); !key.empty(); pos = style_pop(val, pos, key, value)) {
    if (key == "font-size")
      out += "<size=" + font_size(value) + ">";
    else if (key == "color")
      out += "<color=" + font_color(value) + ">";
    else
      WriteLine("Span style \"" + key + "\" is not support.");
  }
  return out;
}

std::string HtmlToRtf::rt_span_style_close(const std::string& val) {
  HOOK(rt_span_style_close, val);
  std::string out;
  std::string key;
  std::string value;
  // The keys must match those in rt_span_style, or opening and closing tags no longer pair up.
  // Unsupported keys are passed over silently, having been reported on opening.
  for (int32_t pos = style_pop(val, 0, key, value); !key.empty(); pos = style_pop(val, pos, key, value)) {
    if (key == "font-size")
      out = "</size>" + out;
    else if (key == "color")
      out = "</color>" + out;
  }
  return out;
}

std::string HtmlToRtf::rt_color(const std::string& val) {
  HOOK(rt_color, val);
  // The value is used as written; only span colours go through font_color, which also understands
  // "rgb(...)".
  return "<color=" + val + ">";
}

std::string HtmlToRtf::rt_size(const std::string& val) {
  HOOK(rt_size, val);
  const std::optional<int32_t> n = ParseInt(val);
  if (!n) return "<size=34>";
  // Size 5 gives (5 - 3) * 2.5 + 34 = 39, and size 3 gives 34, the same as the fallback above.
  return Format("<size={0}>", (static_cast<double>(*n) - kFontSizeNormal) * kSizeStep + kSizeBase);
}

std::string HtmlToRtf::font_size(const std::string& desc) {
  HOOK(font_size, desc);
  static constexpr std::pair<std::string_view, std::string_view> kKeywords[] = {
      {"xx-small", "15"}, {"x-small", "20"}, {"smaller", "25"}, {"small", "30"},    {"medium", "35"},
      {"large", "40"},    {"larger", "45"},  {"x-large", "50"}, {"xx-large", "55"},
  };
  const std::string text = Trim(desc);
  for (const auto& [keyword, size] : kKeywords)
    if (text == keyword) return std::string(size);
  // The text splits into leading digits and the rest as the unit. A sign or a decimal point falls
  // into the unit, so "1.5px" has the unit ".5px", is reported, and gets the default. Both views
  // point into `text`, which has to outlive them.
  const size_t digitsEnd = DigitRun(text);
  const std::string_view digits = std::string_view(text).substr(0, digitsEnd);
  const std::string_view unit = std::string_view(text).substr(digitsEnd);
  const std::optional<int32_t> number = ParseInt(digits);
  // 12px gives 24, 150% gives 52 because the division drops the half, and a bare 4 gives 40. The
  // products are taken in 64 bits, since a large number times 35 would overflow 32. A pixel number
  // that cannot be parsed is returned as its digits, unchanged.
  if (unit == "px") return number ? Format("{0}", static_cast<int64_t>(*number) * 2) : std::string(digits);
  // A missing or overlarge number falls back to the normal size.
  if (unit == "%") return number ? Format("{0}", static_cast<int64_t>(*number) * kPercentBase / 100) : kDefaultSize;
  if (unit.empty())
    return number ? Format("{0}", static_cast<int64_t>(*number) * kBareSizeStep + kBareSizeBase) : kDefaultSize;
  WriteLine("size unit \"" + std::string(unit) + "\" is not support.");
  return kDefaultSize;
}

uint16_t HtmlToRtf::pop_char(const std::string& val, int32_t& pos) {
  HOOK(pop_char, val, pos);
  // Unlike the reader's pop_char, this one works on the string and position it is given, skips
  // white space and leaves the parser's state alone.
  const std::u16string text = ToUtf16(val);
  while (pos >= 0 && pos < static_cast<int32_t>(text.size())) {
    const char16_t c = text[pos++];
    if (!IsSkippable(c)) return c;
  }
  return 0;
}

bool HtmlToRtf::pop_byte(const std::string& desc, int32_t& pos, uint8_t& val) {
  HOOK(pop_byte, desc, pos, val);
  const std::u16string text = ToUtf16(desc);
  while (pos >= 0 && pos < static_cast<int32_t>(text.size()) && IsSkippable(text[pos])) ++pos;
  std::string digits;
  while (pos >= 0 && pos < static_cast<int32_t>(text.size()) && IsDigit(text[pos]))
    digits += static_cast<char>(text[pos++]);
  const std::optional<uint8_t> number = TryParse<uint8_t>(digits);
  // No digits, or a number above 255, fails and leaves `val` as it was, though `pos` has already
  // moved past what was read.
  if (!number) return false;
  val = *number;
  return true;
}

std::string HtmlToRtf::font_color(const std::string& desc) {
  HOOK(font_color, desc);
  const std::string text = Trim(desc);
  if (text.empty()) return "";
  if (text[0] == '#') return text;
  // The bare word "rgb" is too short for this branch and is passed on as a colour name.
  if (text.size() > 3 && StartsWith(text, "rgb")) {
    int32_t pos = 3;
    uint8_t rgb[3] = {};
    bool ok = pop_char(text, pos) == u'(';
    for (int i = 0; ok && i < 3; ++i) {
      // The first two numbers must be followed by a comma and the last by ")"; the first mismatch
      // ends the loop. So "rgb(255, 128, 0)" becomes "#ff8000", while "rgba(" fails at its "a".
      ok = pop_byte(text, pos, rgb[i]) && pop_char(text, pos) == (i < 2 ? u',' : u')');
    }
    if (!ok) {
      WriteLine("color value \"" + text + "\" syntex error");
      return "";
    }
    return Format("#{0:x2}{1:x2}{2:x2}", rgb[0], rgb[1], rgb[2]);
  }
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return text;
  // A repeated prefix is taken off, so "color:red" gives "red"; another prefix is reported and
  // gives an empty value.
  if (colon > 0 && text.substr(0, colon) == "color") return text.substr(colon + 1);
  WriteLine("coloe value \"" + text + "\" syntex error.");
  return "";
}

std::string HtmlToRtf::symbol_to_string(const std::string& symb) {
  HOOK(symbol_to_string, symb);
  if (symb == "lt") return "<";
  if (symb == "gt") return ">";
  if (symb == "amp") return "&";
  if (symb == "quot") return "\"";
  // These become an ordinary space. As pop_content drops spaces within a run, "a&nbsp;b" is a way
  // to get "a b".
  if (symb == "ensp" || symb == "emsp" || symb == "nbsp") return " ";
  WriteLine("invalid symbol :" + symb);
  return "";
}

// Predicates --------------------------------------------------------------------------------------------------------

bool HtmlToRtf::checkHaveContent(const Ref<HtmlItem>& html, bool checkChild) {
  HOOK(checkHaveContent, html, checkChild);
  const auto tag = Cast<HtmlTag>(html);
  if (!tag || !tag->content) return false;
  for (const Ref<HtmlItem>& child : tag->content) {
    // A nested paragraph ends the search, even if text follows it, because it writes its own line
    // break. The test has to come before the others.
    if (IsNamed(child, "p")) return false;
    if (Cast<HtmlContent>(child) || Cast<HtmlSymbol>(child)) return true;
    // A nested tag without content does not end the search; the next sibling is tried.
    if (checkChild && Cast<HtmlTag>(child) && checkHaveContent(child, true)) return true;
  }
  return false;
}

bool HtmlToRtf::checkHaveTag(const Ref<HtmlItem>& html, const std::string& tagstr, bool checkChild) {
  HOOK(checkHaveTag, html, tagstr, checkChild);
  const auto tag = Cast<HtmlTag>(html);
  if (!tag || !tag->content) return false;
  for (const Ref<HtmlItem>& child : tag->content) {
    // This comes before the name test, so a search for "p" itself never succeeds.
    if (IsNamed(child, "p")) return false;
    if (IsNamed(child, tagstr)) return true;
    if (checkChild && Cast<HtmlTag>(child) && checkHaveTag(child, tagstr, true)) return true;
  }
  return false;
}

bool HtmlToRtf::checkHaveContentAndTag(const Ref<HtmlItem>& html, const std::string& tagstr, bool checkChild) {
  HOOK(checkHaveContentAndTag, html, tagstr, checkChild);
  const auto tag = Cast<HtmlTag>(html);
  if (!tag || !tag->content) return false;
  for (const Ref<HtmlItem>& child : tag->content) {
    if (IsNamed(child, "p")) return false;
    // Either one is enough: a tag of that name, or any text or symbol.
    if (IsNamed(child, tagstr) || Cast<HtmlContent>(child) || Cast<HtmlSymbol>(child)) return true;
    if (checkChild && Cast<HtmlTag>(child) && checkHaveContentAndTag(child, tagstr, true)) return true;
  }
  return false;
}

}  // namespace Orrin::Script
