#pragma once
// HtmlToRtf: turns the small subset of HTML that content writers use (font, span, p, b, strong, i, em, br, del and a
// few entities) into the rich-text markup of the text components.
//
// A hand-written recursive-descent reader builds a node tree, and a converter walks it. The reader keeps its state
// in the instance, so the shared `Instance` serves the main thread, one conversion at a time. Parse errors print
// one line "<source> (<line>,<column>) error: <message>" to standard output and fail the parse, which converts to
// empty text; conversion problems print a line and drop only the piece concerned. The misspelt messages are the
// ones the content tools look for.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"

namespace Orrin::Script {

/// A node of the parsed tree.
class HtmlItem : public Object {
  ORRIN_CLASS(HtmlItem, Object);

 public:
  PROPERTY SCRIPT_NAME(is_tag) virtual bool GetIsTag();
  PROPERTY SCRIPT_NAME(is_content) virtual bool GetIsContent();
  PROPERTY SCRIPT_NAME(is_symbol) virtual bool GetIsSymbol();
};

/// An element: its name, its attributes in the order written and its children. A "/" anywhere inside the tag
/// makes it `closed`, so closing tags and self-closing ones look alike.
class HtmlTag : public HtmlItem {
  ORRIN_CLASS(HtmlTag, HtmlItem);

 public:
  PROPERTY SCRIPT_NAME(is_tag) bool GetIsTag() override;

  std::string ident;
  /// Null until the first attribute.
  Map<std::string, std::string> attributes = nullptr;
  /// Null until the first child.
  List<Ref<HtmlItem>> content = nullptr;
  bool closed = false;
};

/// A run of text between tags.
class HtmlContent : public HtmlItem {
  ORRIN_CLASS(HtmlContent, HtmlItem);

 public:
  explicit HtmlContent(std::string content);
  PROPERTY SCRIPT_NAME(is_content) bool GetIsContent() override;

  std::string content;
};

/// An entity, by its name without "&" and ";".
class HtmlSymbol : public HtmlItem {
  ORRIN_CLASS(HtmlSymbol, HtmlItem);

 public:
  explicit HtmlSymbol(std::string symbol);
  PROPERTY SCRIPT_NAME(is_symbol) bool GetIsSymbol() override;

  std::string symbol;
};

/// The top-level items of a document.
class HtmlBody : public HtmlItem {
  ORRIN_CLASS(HtmlBody, HtmlItem);

 public:
  List<Ref<HtmlItem>> content;
};

class HtmlToRtf : public Object {
  ORRIN_CLASS(HtmlToRtf, Object);

 public:
  /// Token kinds of the readers; "<", "/", "=" and ">" come back as their character codes.
  static constexpr int32_t kTokenEnd = 0;
  static constexpr int32_t kTokenIdent = 1;
  static constexpr int32_t kTokenString = 2;
  static constexpr int32_t kTokenSymbol = 4;
  static constexpr int32_t kTokenContent = 5;
  static constexpr int32_t kTokenError = -1;
  /// Deeper nesting than this fails the parse rather than the stack.
  static constexpr int32_t kMaxDepth = 256;

  HtmlToRtf();

  /// The shared instance, made on first use.
  PROPERTY static Ref<HtmlToRtf> GetInstance();

  /// The whole conversion; empty text when the parse fails.
  std::string to_richtext(const std::string& html);
  /// Null when the parse reported an error.
  Ref<HtmlBody> parse(const std::string& body);
  std::string to_richtext(const Ref<HtmlItem>& item);
  /// The items' conversions joined; empty for a null list.
  std::string content_to_rt(const List<Ref<HtmlItem>>& items);
  std::string tag_to_richtext(const Ref<HtmlTag>& tag);

  std::string rt_font(const Ref<HtmlTag>& tag);
  std::string rt_font_close(const Ref<HtmlTag>& tag);
  std::string rt_span(const Ref<HtmlTag>& tag);
  std::string rt_span_close(const Ref<HtmlTag>& tag);
  std::string rt_span_style(const std::string& val);
  std::string rt_span_style_close(const std::string& val);
  std::string rt_color(const std::string& val);
  /// A whole number n gives size (n - 3) * 2.5 + 34; anything else 34.
  std::string rt_size(const std::string& val);
  /// A CSS font-size: a keyword, a number of px, a percentage of 35 or a bare number.
  std::string font_size(const std::string& desc);
  /// A CSS colour: "#...", rgb(r, g, b), "color:..." or a colour name.
  std::string font_color(const std::string& desc);
  std::string symbol_to_string(const std::string& symb);

  /// Reads one "key:value;" declaration from `pos`; key and value are empty when none is left. Returns the
  /// position after it.
  int32_t style_pop(const std::string& style, int32_t pos, OUT std::string& key, OUT std::string& value);

  /// Whether the tag holds text, directly or (with `checkChild`) in a child tag; a "p" child ends the search.
  bool checkHaveContent(const Ref<HtmlItem>& html, bool checkChild);
  bool checkHaveTag(const Ref<HtmlItem>& html, const std::string& tagstr, bool checkChild);
  bool checkHaveContentAndTag(const Ref<HtmlItem>& html, const std::string& tagstr, bool checkChild);

  /// The next UTF-16 unit of the input, 0 at its end.
  uint16_t pop_char();
  void unpop();
  /// Prints the error line, fails the parse and returns -1.
  int32_t error(const std::string& msg);
  int32_t pop_comment();
  int32_t pop_string();
  int32_t pop_symbol();
  int32_t pop_content();
  int32_t next_token();
  int32_t tag_ident();
  int32_t next_tag_token();
  Ref<HtmlTag> pop_tag();
  Ref<HtmlItem> pop_item();
  /// The next unit of `val` after white space and control characters (0 at the end); advances `pos`.
  uint16_t pop_char(const std::string& val, IN_OUT int32_t& pos);
  /// A run of digits after white space, as a byte; advances `pos`.
  bool pop_byte(const std::string& desc, IN_OUT int32_t& pos, OUT uint8_t& val);

  std::string mFilePath = "input";
  std::string mContent;
  int32_t mPos = 0;
  int32_t mLineNo = 1;
  int32_t mLinePos = 1;
  std::string mLexText;
  uint16_t mCurrent = 0;

 private:
  static inline Ref<HtmlToRtf> _Instance;
  /// `mContent` in UTF-16, which the positions count.
  HOST_ONLY std::u16string units_;
  bool failed_ = false;
  int32_t depth_ = 0;
};

}  // namespace Orrin::Script
