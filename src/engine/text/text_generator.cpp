/*
 * Turns a string and its settings into canvas vertices, line records and extents. `Parser` makes
 * one item per UTF-16 unit, markup included, so an item's index is also its index in the string.
 * `LayOut` measures the items, breaks them into lines and finds each line's height and baseline,
 * all relative to the top of the text block. `Populate` then drops lines that do not fit, aligns
 * the block in its area and emits a quad per item. The preferred-size methods stop after `LayOut`.
 */
#include "engine/text/text_generator.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/number.h"
#include "core/text.h"

namespace Engine {

namespace {

enum class ItemKind { Character, Markup, Quad, LineFeed };

/// One UTF-16 unit of the text, with the style markup gave it.
struct Item {
  ItemKind kind = ItemKind::Character;
  char32_t codePoint = 0;
  bool secondHalf = false;  // the trailing unit of a character outside the Basic Multilingual Plane
  float size = 0.0f;
  FontStyle style = FontStyle::Normal;
  Color color;
  Vector2 box;  // a quad's width and height
  // Stays 0 for markup, line feeds and second halves, which therefore never move the pen.
  float advance = 0.0f;
  Glyph glyph;
  int32_t line = 0;
  // Pen offset from the left edge of its line, before alignment.
  float x = 0.0f;
};

constexpr char32_t kSpace = U' ';
constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr char32_t kTab = U'\t';
constexpr float kTabStops = 4.0f;  // a tab is this many spaces wide

// Wider than what the line breaker takes as blank: a no-break space draws nothing, yet no line may
// break at it.
bool IsBlank(char32_t c) { return c == kSpace || c == kTab || c == kNoBreakSpace || c == U'\r'; }

/// Characters between which lines may break without a blank: the CJK scripts and their punctuation.
bool IsIdeographic(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// Reads a hex colour or one of the names below, in matching quotes or bare. Names must match in
// case. No result makes the caller treat the whole tag as plain text.
std::optional<Color> ParseColor(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (!value.empty() && value[0] == '#') {
    std::string_view hex = value.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Six digits leave alpha at 255: #ff8000 gives 255, 8 * 16 + 0 = 128, 0 and 255.
    uint8_t channels[4] = {255, 255, 255, 255};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
      int high = 0;
      int low = 0;
      auto digit = [](char c, int& out) {
        if (c >= '0' && c <= '9')
          out = c - '0';
        else if (c >= 'a' && c <= 'f')
          out = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
          out = c - 'A' + 10;
        else
          return false;
        return true;
      };
      if (!digit(hex[i * 2], high) || !digit(hex[i * 2 + 1], low)) return std::nullopt;
      channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return Color(Color8(channels[0], channels[1], channels[2], channels[3]));
  }
  struct Named {
    std::string_view name;
    Color8 color;
  };
  static constexpr Named kNames[] = {
      {"red", {255, 0, 0}},      {"green", {0, 128, 0}},    {"blue", {0, 0, 255}},      {"white", {255, 255, 255}},
      {"black", {0, 0, 0}},      {"yellow", {255, 255, 0}}, {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}},
      {"grey", {128, 128, 128}}, {"gray", {128, 128, 128}}, {"orange", {255, 165, 0}},  {"purple", {128, 0, 128}},
      {"brown", {165, 42, 42}},  {"lime", {0, 255, 0}},     {"silver", {192, 192, 192}}};
  for (const Named& named : kNames)
    if (named.name == value) return Color(named.color);
  return std::nullopt;
}

std::optional<float> ParseSize(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (!value.empty() && value.back() == '%') value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  float parsed = 0.0f;
  size_t read = 0;
  bool dot = false;
  // The weight of the next decimal: 12.5 reads as 12 and then adds 5 * 0.1.
  float scale = 0.1f;
  for (char c : value) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      if (dot) {
        parsed += static_cast<float>(c - '0') * scale;
        scale *= 0.1f;
      } else {
        parsed = parsed * 10.0f + static_cast<float>(c - '0');
      }
    } else {
      // Signs end up here too, so a parsed size is never negative.
      return std::nullopt;
    }
    ++read;
  }
  return read ? std::optional<float>(parsed) : std::nullopt;
}

/// The value of `key=` inside a quad tag's attributes.
std::optional<std::string_view> Attribute(std::string_view attributes, std::string_view key) {
  size_t at = 0;
  while ((at = attributes.find(key, at)) != std::string_view::npos) {
    // The key must begin the attributes or follow a space, so that looking for `width` does not
    // stop inside `maxwidth=3`. The search goes on behind such a match.
    bool starts = at == 0 || attributes[at - 1] == ' ';
    size_t equals = at + key.size();
    if (starts && equals < attributes.size() && attributes[equals] == '=') {
      size_t end = attributes.find(' ', equals + 1);
      return attributes.substr(equals + 1, end == std::string_view::npos ? std::string_view::npos : end - equals - 1);
    }
    at = equals;
  }
  return std::nullopt;
}

/// Turns the text into items, one per UTF-16 unit, reading markup when rich text is on.
class Parser {
 public:
  Parser(const TextSettings& settings) : settings_(settings) {
    // The bottom entries are the text's own style. Closing tags pop only while more than one entry
    // is left, so `back()` is valid throughout.
    sizes_.push_back(settings.fontSize);
    colors_.push_back(settings.color);
  }

  std::vector<Item> Parse(const std::string& text) {
    std::vector<Item> items;
    size_t position = 0;
    while (position < text.size()) {
      if (settings_.richText && text[position] == '<') {
        size_t end = text.find('>', position);
        if (end != std::string::npos) {
          // Reaches to the nearest `>`, whatever lies between. In `1 < 2 <b>` the first try sees `
          // 2 <b`, which is no tag, so the `<` is taken as a character and the later `<b>` is
          // still found.
          std::string_view tag(text.data() + position + 1, end - position - 1);
          if (std::optional<Item> quad = Apply(tag)) {
            AddMarkup(items, text, position, end + 1, &*quad);
            position = end + 1;
            continue;
          }
          if (recognised_) {
            AddMarkup(items, text, position, end + 1, nullptr);
            position = end + 1;
            continue;
          }
        }
      }
      char32_t c = DecodeUtf8(text, position);
      Item item = Styled();
      item.codePoint = c;
      item.kind = c == U'\n' ? ItemKind::LineFeed : ItemKind::Character;
      items.push_back(item);
      // Such a character takes two units in UTF-16. The second item keeps the indices in step and
      // is neither measured nor drawn.
      if (c > 0xFFFF) {
        Item second = item;
        second.secondHalf = true;
        items.push_back(second);
      }
    }
    return items;
  }

 private:
  Item Styled() const {
    Item item;
    item.size = sizes_.back();
    item.color = colors_.back();
    // Only for colours from tags, as the base colour already carries its own alpha. With a text
    // alpha of 0.5, a tag alpha of 0.5 comes out as 0.25.
    if (colors_.size() > 1) item.color.a *= settings_.color.a;  // a tag's colour keeps the text's transparency
    // Tags are counted so that they nest: in `<b><b>x</b>y` the y is still bold. They only add to
    // the style in the settings and cannot take it away.
    bool bold = bold_ > 0 || settings_.fontStyle == FontStyle::Bold || settings_.fontStyle == FontStyle::BoldAndItalic;
    bool italic =
        italic_ > 0 || settings_.fontStyle == FontStyle::Italic || settings_.fontStyle == FontStyle::BoldAndItalic;
    item.style = bold && italic ? FontStyle::BoldAndItalic
                 : bold         ? FontStyle::Bold
                 : italic       ? FontStyle::Italic
                                : FontStyle::Normal;
    return item;
  }

  /// Applies a tag's effect; a quad tag gives its item. `recognised_` says whether the tag was markup at all.
  std::optional<Item> Apply(std::string_view tag) {
    // Assumed until no case below returns. A closing tag without an opening one, or a colour or
    // size that cannot be read, falls through to the end and is shown as text.
    recognised_ = true;
    if (tag == "b") return ++bold_, std::nullopt;
    if (tag == "/b" && bold_ > 0) return --bold_, std::nullopt;
    if (tag == "i") return ++italic_, std::nullopt;
    if (tag == "/i" && italic_ > 0) return --italic_, std::nullopt;
    if (tag.starts_with("color=")) {
      if (std::optional<Color> color = ParseColor(tag.substr(6))) return colors_.push_back(*color), std::nullopt;
    }
    if (tag == "/color" && colors_.size() > 1) return colors_.pop_back(), std::nullopt;
    if (tag.starts_with("size=")) {
      if (std::optional<float> size = ParseSize(tag.substr(5))) return sizes_.push_back(*size), std::nullopt;
    }
    if (tag == "/size" && sizes_.size() > 1) return sizes_.pop_back(), std::nullopt;
    if (tag.starts_with("quad") && (tag.size() == 4 || tag[4] == ' ') && tag.ends_with("/")) {
      // Cuts off the leading `quad` and the closing slash.
      std::string_view attributes = tag.substr(4, tag.size() - 5);
      float size = ParseSize(Attribute(attributes, "size").value_or("")).value_or(sizes_.back());
      // The width is a ratio to the size, 1 if it cannot be read: size 20 with width 1.5 gives a
      // box of 30 by 20.
      float width = ParseSize(Attribute(attributes, "width").value_or("")).value_or(1.0f);
      Item quad = Styled();
      quad.kind = ItemKind::Quad;
      quad.box = {size * width, size};
      return quad;
    }
    recognised_ = false;
    return std::nullopt;
  }

  /// Every unit of a tag becomes a markup item; a quad tag's first one carries the box.
  void AddMarkup(std::vector<Item>& items, const std::string& text, size_t begin, size_t end, const Item* quad) {
    int32_t units = Utf16Length(std::string_view(text.data() + begin, end - begin));
    for (int32_t i = 0; i < units; ++i) {
      // The tag has taken effect by now, so its own units already carry the new style.
      Item item = Styled();
      item.kind = ItemKind::Markup;
      if (i == 0 && quad) item = *quad;
      items.push_back(item);
    }
  }

  const TextSettings& settings_;
  std::vector<float> sizes_;
  std::vector<Color> colors_;
  int32_t bold_ = 0;
  int32_t italic_ = 0;
  bool recognised_ = false;
};

struct Layout {
  std::vector<Item> items;
  std::vector<TextLine> lines;
  // Distances from the block's top down to each baseline, positive, whereas a line's `top` counts
  // upwards and is 0 or negative.
  std::vector<float> baselines;
  float totalHeight = 0.0f;
  float widest = 0.0f;
};

Layout LayOut(const std::string& text, const TextSettings& settings, FontFace& face, bool wrap, float maxWidth) {
  Layout layout;
  layout.items = Parser(settings).Parse(text);
  std::vector<Item>& items = layout.items;
  for (Item& item : items) {
    if (item.kind == ItemKind::Character && !item.secondHalf) {
      // Tabs and no-break spaces are measured as a space, the tab four times: a space of 5 pixels
      // makes a tab of 20.
      char32_t c = item.codePoint == kNoBreakSpace || item.codePoint == kTab ? kSpace : item.codePoint;
      item.glyph = face.GetGlyph(c, item.size, item.style);
      item.advance = item.glyph.advance * (item.codePoint == kTab ? kTabStops : 1.0f);
    } else if (item.kind == ItemKind::Quad) {
      item.advance = item.box.x;
    }
  }
  // Greedy breaking: a line ends at a line feed, or before the item that would pass the width, going back to the
  // last place a break is allowed.
  size_t lineStart = 0;
  int32_t line = 0;
  // Gives the items from `lineStart` up to `end`, exclusive, to the current line and starts the
  // next one there.
  auto endLine = [&](size_t end) {
    for (size_t i = lineStart; i < end; ++i) items[i].line = line;
    lineStart = end;
    ++line;
  };
  float width = 0.0f;
  constexpr size_t kNoBreak = SIZE_MAX;
  size_t lastBreak = kNoBreak;  // a line may start at this item
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    if (item.kind == ItemKind::LineFeed) {
      // The line feed belongs to the line it ends. After a final one the closing `endLine` adds an
      // empty line, so a letter and a line feed make two lines.
      endLine(i + 1);
      width = 0.0f;
      lastBreak = kNoBreak;
      continue;
    }
    bool blank = item.kind == ItemKind::Character && (item.codePoint == kSpace || item.codePoint == kTab);
    // Blanks never cause a break and may hang over the edge. The first item of a line is taken
    // even if it is too wide, or the line would never fill.
    if (wrap && maxWidth > 0.0f && !blank && width + item.advance > maxWidth && i > lineStart) {
      bool ideographic = item.kind == ItemKind::Character && IsIdeographic(item.codePoint);
      // An ideograph may start a line itself. Otherwise the break goes back to the last allowed
      // place, or cuts the word here if there is none. With a width of 50 and 10 per item, `ab
      // cdef` passes the limit at e and breaks before c.
      size_t breakAt = ideographic || lastBreak == kNoBreak ? i : lastBreak;
      if (breakAt <= lineStart) breakAt = i;
      endLine(breakAt);
      width = 0.0f;
      // Items moved to the new line count towards its width: in that example c and d make 20
      // before e is added.
      for (size_t j = breakAt; j < i; ++j) width += items[j].advance;
      lastBreak = kNoBreak;
    }
    width += item.advance;
    if (blank) lastBreak = i + 1;
    if (item.kind == ItemKind::Character && IsIdeographic(item.codePoint)) lastBreak = i + 1;
  }
  endLine(items.size());
  if (items.empty()) line = 1;

  // Line metrics: the tallest size on each line decides its height; trailing blanks do not count in its width.
  layout.lines.assign(static_cast<size_t>(line), TextLine());
  // Holds only the heights of quads; the ascent of the font joins in below.
  std::vector<float> ascents(static_cast<size_t>(line), 0.0f);
  std::vector<float> sizes(static_cast<size_t>(line), 0.0f);
  std::vector<float> pens(static_cast<size_t>(line), 0.0f);
  int32_t unit = 0;
  int32_t lastLine = -1;
  for (Item& item : items) {
    TextLine& at = layout.lines[static_cast<size_t>(item.line)];
    if (item.line != lastLine) at.startIndex = unit;
    lastLine = item.line;
    item.x = pens[static_cast<size_t>(item.line)];
    pens[static_cast<size_t>(item.line)] += item.advance;
    bool blank = item.kind != ItemKind::Character || IsBlank(item.codePoint);
    // The pen includes the blanks before this item, so inner blanks count once something follows
    // them. At 10 per item, `a b` with two trailing spaces is 30 wide, not 50.
    if (!blank || item.kind == ItemKind::Quad) at.width = std::max(at.width, pens[static_cast<size_t>(item.line)]);
    // Every kind of item counts, so a line holding only a line feed gets its height from the size
    // in force there.
    sizes[static_cast<size_t>(item.line)] = std::max(sizes[static_cast<size_t>(item.line)], item.size);
    if (item.kind == ItemKind::Quad)
      ascents[static_cast<size_t>(item.line)] = std::max(ascents[static_cast<size_t>(item.line)], item.box.y);
    ++unit;
  }
  float top = 0.0f;
  layout.baselines.resize(layout.lines.size());
  for (size_t l = 0; l < layout.lines.size(); ++l) {
    // A line without items has no size of its own, as with empty text or after a final line feed.
    float size = sizes[l] > 0.0f ? sizes[l] : settings.fontSize;
    FontMetrics metrics = face.Metrics(size);
    float ascent = std::max(metrics.ascent, ascents[l]);
    // A tall quad stretches its line: with a line height of 18, a descent of 4 and a quad of 30,
    // the height is 34 before spacing.
    float height = std::max(metrics.lineHeight, ascent + metrics.descent) * settings.lineSpacing;
    layout.lines[l].top = -top;
    layout.lines[l].height = height;
    // The spacing is left out here, so a factor above 1 adds room below the line and not above it.
    layout.baselines[l] = top + ascent;
    top += height;
    layout.widest = std::max(layout.widest, layout.lines[l].width);
  }
  layout.totalHeight = top;
  return layout;
}

Ref<FontFace> FaceFor(const TextSettings& settings) {
  if (settings.font) return FontFace::Of(settings.font);
  return FontFace::Default();
}

void AddQuad(std::vector<CanvasVertex>& out, Vector2 upperLeft, Vector2 lowerRight, Rect uv, Color color) {
  CanvasVertex vertex;
  vertex.color = Color8(color);
  // Clockwise from the upper left with y up; `uvs` has to keep the same order.
  Vector2 corners[4] = {upperLeft, {lowerRight.x, upperLeft.y}, lowerRight, {upperLeft.x, lowerRight.y}};
  Vector2 uvs[4] = {{uv.x, uv.y + uv.height}, uv.Max(), {uv.x + uv.width, uv.y}, uv.Min()};
  for (int i = 0; i < 4; ++i) {
    vertex.position = {corners[i].x, corners[i].y, 0.0f};
    vertex.uv0 = uvs[i];
    out.push_back(vertex);
  }
}

}  // namespace

bool TextGenerator::Populate(const std::string& text, const TextSettings& settings) {
  // Cleared before the face is looked up, so a failed call leaves empty results and not those of
  // an earlier text.
  vertices_.clear();
  lines_.clear();
  extents_ = {};
  visibleCharacters_ = 0;
  face_ = FaceFor(settings);
  if (!face_) return false;
  Vector2 extents = settings.generationExtents;
  bool wrap = settings.horizontalOverflow == HorizontalOverflow::Wrap;
  Layout layout = LayOut(text, settings, *face_, wrap, extents.x);

  // Truncation keeps the lines that fit whole.
  size_t keptLines = layout.lines.size();
  float keptHeight = layout.totalHeight;
  if (settings.verticalOverflow == VerticalOverflow::Truncate) {
    keptLines = 0;
    keptHeight = 0.0f;
    for (const TextLine& line : layout.lines) {
      // The small tolerance absorbs rounding in the sum. Lines of 20 in a height of 50 keep two,
      // and `keptHeight` becomes 40.
      if (keptHeight + line.height > extents.y + 0.001f) break;
      keptHeight += line.height;
      ++keptLines;
    }
  }
  // The pivot lies at the origin: a width of 200 with pivot 0.5 spans -100 to 100.
  Rect area{-settings.pivot.x * extents.x, -settings.pivot.y * extents.y, extents.x, extents.y};
  // The anchor counts row by row, three to a row: 5 is column 2, the right, and row 1, the middle.
  int32_t column = static_cast<int32_t>(settings.anchor) % 3;
  int32_t row = static_cast<int32_t>(settings.anchor) / 3;
  float areaTop = area.y + area.height;
  // For an area from -50 to 50 and 40 of text, the block's top is at 50, 20 or -10. Text taller
  // than the area spills evenly on both sides when centred.
  float blockTop = row == 0 ? areaTop : row == 1 ? areaTop - (area.height - keptHeight) * 0.5f : area.y + keptHeight;
  auto lineLeft = [&](const TextLine& line) {
    return column == 0   ? area.x
           : column == 1 ? area.x + (area.width - line.width) * 0.5f
                         : area.x + area.width - line.width;
  };

  // Read after `LayOut`, since rasterising the text can grow the atlas and change the height that
  // texture coordinates are divided by.
  auto atlasWidth = static_cast<float>(face_->AtlasWidth());
  auto atlasHeight = static_cast<float>(face_->AtlasHeight());
  Vector2 low{INFINITY, INFINITY};
  Vector2 high{-INFINITY, -INFINITY};
  Vector2 pen{area.x, blockTop};
  for (const Item& item : layout.items) {
    // Items are in line order, so the first one past the kept lines ends the work.
    if (static_cast<size_t>(item.line) >= keptLines) break;
    const TextLine& line = layout.lines[static_cast<size_t>(item.line)];
    float baseline = blockTop - layout.baselines[static_cast<size_t>(item.line)];
    pen = {lineLeft(line) + item.x, baseline};
    Vector2 upperLeft = pen;
    Vector2 lowerRight = pen;
    Rect uv;
    bool visible = false;
    if (item.kind == ItemKind::Character && !item.secondHalf) {
      // The glyph's atlas place may have moved as later glyphs grew the atlas: take it anew.
      Glyph glyph = item.codePoint == kNoBreakSpace || item.codePoint == kTab || IsBlank(item.codePoint)
                        ? Glyph()
                        : face_->GetGlyph(item.codePoint, item.size, item.style);
      if (glyph.width > 0.0f && glyph.height > 0.0f) {
        upperLeft = {pen.x + glyph.left, baseline + glyph.top};
        lowerRight = {upperLeft.x + glyph.width, upperLeft.y - glyph.height};
        uv = {glyph.atlasRect.x / atlasWidth, glyph.atlasRect.y / atlasHeight, glyph.atlasRect.width / atlasWidth,
              glyph.atlasRect.height / atlasHeight};
        visible = true;
      }
      // Blanks count, and so do line feeds below; markup, quads and second halves do not.
      ++visibleCharacters_;
    } else if (item.kind == ItemKind::Quad) {
      upperLeft = {pen.x, baseline + item.box.y};
      lowerRight = {pen.x + item.box.x, baseline};
      visible = true;
    } else if (item.kind == ItemKind::LineFeed) {
      ++visibleCharacters_;
    }
    // Without `visibleOnly` every placed unit yields four vertices, so unit n starts at vertex 4n.
    // Units with nothing to draw give a quad without area at the pen.
    bool yields = !settings.visibleOnly ||
                  (item.kind == ItemKind::Quad || (item.kind == ItemKind::Character && !IsBlank(item.codePoint)));
    if (yields) AddQuad(vertices_, upperLeft, lowerRight, uv, item.color);
    if (visible) {
      low = {std::min(low.x, upperLeft.x), std::min(low.y, lowerRight.y)};
      high = {std::max(high.x, lowerRight.x), std::max(high.y, upperLeft.y)};
    }
    pen.x += item.advance;
    // Takes the pen to the start of the next line, so that the caret after a final line feed
    // stands there.
    if (item.kind == ItemKind::LineFeed && static_cast<size_t>(item.line + 1) < layout.lines.size()) {
      const TextLine& next = layout.lines[static_cast<size_t>(item.line + 1)];
      pen = {lineLeft(next), blockTop - layout.baselines[static_cast<size_t>(item.line + 1)]};
    }
  }
  // The caret after the last character: a line-high quad of no width.
  FontMetrics metrics = face_->Metrics(settings.fontSize);
  // Added whatever `visibleOnly` says, so the last four vertices are the caret's.
  AddQuad(vertices_, {pen.x, pen.y + metrics.ascent}, {pen.x, pen.y - metrics.descent}, {}, settings.color);
  for (size_t l = 0; l < keptLines; ++l) {
    TextLine line = layout.lines[l];
    // From relative to the block to the space the vertices are in.
    line.top = blockTop + line.top;
    lines_.push_back(line);
  }
  // If nothing visible was placed, the bounds are still inverted infinities and the extents stay
  // empty.
  if (low.x <= high.x) extents_ = Rect::FromMinMax(low, high);
  return true;
}

List<CanvasVertex> TextGenerator::Vertices() const {
  List<CanvasVertex> vertices;
  for (const CanvasVertex& vertex : vertices_) vertices.Add(vertex);
  return vertices;
}

List<TextLine> TextGenerator::Lines() const {
  List<TextLine> lines;
  for (const TextLine& line : lines_) lines.Add(line);
  return lines;
}

float TextGenerator::PreferredWidth(const std::string& text, const TextSettings& settings) {
  Ref<FontFace> face = FaceFor(settings);
  if (!face) return 0.0f;
  // Without wrapping only line feeds break, so this is the widest line as written. The face is
  // local, which leaves the results of the last `Populate` alone.
  return LayOut(text, settings, *face, false, 0.0f).widest;
}

float TextGenerator::PreferredHeight(const std::string& text, const TextSettings& settings) {
  Ref<FontFace> face = FaceFor(settings);
  if (!face) return 0.0f;
  bool wrap = settings.horizontalOverflow == HorizontalOverflow::Wrap;
  // Wraps at the given width but does not look at the given height, so truncation does not shorten
  // the result.
  return LayOut(text, settings, *face, wrap, settings.generationExtents.x).totalHeight;
}

}  // namespace Engine
