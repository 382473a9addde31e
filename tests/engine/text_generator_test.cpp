#include <gtest/gtest.h>

#include "engine/text/text_generator.h"

namespace Engine {
namespace {

TextSettings Box(float width, float height) {
  TextSettings settings;
  settings.fontSize = 20;
  settings.generationExtents = {width, height};
  settings.pivot = {0, 0};
  return settings;
}

/// The line each character's upper left vertex sits on, from its y.
std::vector<float> Tops(const TextGenerator& generator) {
  std::vector<float> tops;
  for (const TextLine& line : generator.Lines()) tops.push_back(line.top);
  return tops;
}

TEST(TextGenerator, FourVerticesPerCharacterAndACaret) {
  TextGenerator generator;
  ASSERT_TRUE(generator.Populate("a b\n中", Box(400, 100)));
  EXPECT_EQ(generator.VertexCount(), 4 * 5 + 4);
  const std::vector<CanvasVertex>& v = generator.VertexData();
  // upper left, upper right, lower right, lower left
  EXPECT_LT(v[0].position.x, v[1].position.x);
  EXPECT_EQ(v[0].position.y, v[1].position.y);
  EXPECT_GT(v[1].position.y, v[2].position.y);
  EXPECT_EQ(v[2].position.x, v[1].position.x);
  EXPECT_EQ(v[3].position.x, v[0].position.x);
  // The blank and the line feed are degenerate; the character after the line feed is on the second line.
  EXPECT_EQ(v[4].position, v[6].position);
  EXPECT_EQ(v[12].position, v[14].position);
  EXPECT_LT(v[16].position.y, v[0].position.y - 15);
  EXPECT_EQ(generator.LineCount(), 2);
  // Markup yields degenerate quads too, and a character beyond the basic plane counts twice.
  generator.Populate("<b>x</b>\U0001F600", Box(400, 100));
  EXPECT_EQ(generator.VertexCount(), 4 * (3 + 1 + 4 + 2) + 4);
}

TEST(TextGenerator, TheSecondModeYieldsOnlyWhatShowsAndOneQuadPerQuadTag) {
  TextGenerator generator;
  TextSettings settings = Box(400, 100);
  settings.visibleOnly = true;
  generator.Populate("Press <color=blue>here</color> <quad name=coin size=20 width=1/> now\n!", settings);
  EXPECT_EQ(generator.VertexCount(), 4 * (5 + 4 + 1 + 3 + 1) + 4);
  // The quad reserves a square of its size on the line.
  const std::vector<CanvasVertex>& v = generator.VertexData();
  const CanvasVertex* quad = &v[4 * 9];
  EXPECT_FLOAT_EQ(quad[1].position.x - quad[0].position.x, 20);
  EXPECT_FLOAT_EQ(quad[0].position.y - quad[3].position.y, 20);
}

TEST(TextGenerator, WrapsAtBlanksAndBetweenChineseButNeverAtANoBreakSpace) {
  TextGenerator generator;
  TextSettings settings = Box(100, 400);
  generator.Populate("aaaa bbbb cccc", settings);
  EXPECT_GE(generator.LineCount(), 2);
  for (const TextLine& line : generator.Lines()) EXPECT_LE(line.width, 100);
  generator.Populate("aaaa\u00A0bbbb\u00A0cccc", settings);  // one unbreakable word: broken between letters
  int32_t lines = generator.LineCount();
  EXPECT_GE(lines, 2);
  // Where it broke, the no-break space is never at a line's end with the next letter starting the next.
  for (const TextLine& line : generator.Lines()) EXPECT_NE(line.startIndex, 5);
  generator.Populate("中文的文字可以在任何两个字之间换行", settings);
  EXPECT_GE(generator.LineCount(), 3);
  for (const TextLine& line : generator.Lines()) EXPECT_LE(line.width, 100);
}

TEST(TextGenerator, AnchorsTruncationSpacingAndPreferredSize) {
  TextGenerator generator;
  TextSettings settings = Box(200, 100);
  struct Case {
    TextAnchor anchor;
    float left;    // where the text's box starts, as a fraction of the free width
    float bottom;  // and of the free height
  };
  generator.Populate("Hi", settings);
  Rect base = generator.Extents();
  for (Case c : {Case{TextAnchor::UpperLeft, 0, 1}, Case{TextAnchor::MiddleCenter, 0.5f, 0.5f},
                 Case{TextAnchor::LowerRight, 1, 0}}) {
    settings.anchor = c.anchor;
    generator.Populate("Hi", settings);
    Rect box = generator.Extents();
    EXPECT_NEAR(box.width, base.width, 0.01f);
    EXPECT_NEAR(box.x - base.x, c.left * (200 - base.width - 2 * base.x), 3);
    float freeHeight = 100 - base.height;
    EXPECT_NEAR(box.y, c.bottom * freeHeight, freeHeight * 0.2f + 6);
  }
  settings.anchor = TextAnchor::UpperLeft;
  generator.Populate("one\ntwo\nthree\nfour\nfive\nsix", settings);
  int32_t kept = generator.LineCount();
  EXPECT_LT(kept, 6);
  EXPECT_LT(generator.VertexCount(), 4 * 28 + 4);
  settings.verticalOverflow = VerticalOverflow::Overflow;
  generator.Populate("one\ntwo\nthree\nfour\nfive\nsix", settings);
  EXPECT_EQ(generator.LineCount(), 6);
  std::vector<float> tops = Tops(generator);
  settings.lineSpacing = 2;
  generator.Populate("one\ntwo\nthree\nfour\nfive\nsix", settings);
  EXPECT_NEAR(Tops(generator)[1] - Tops(generator)[0], 2 * (tops[1] - tops[0]), 0.01f);

  settings.lineSpacing = 1;
  float wide = generator.PreferredWidth("wide words here", settings);
  EXPECT_GT(wide, generator.PreferredWidth("wide", settings) * 2);
  settings.generationExtents.x = wide / 2;
  EXPECT_GT(generator.PreferredHeight("wide words here", settings), generator.PreferredHeight("wide", settings));
}

TEST(TextGenerator, TagsColourSizeAndStyle) {
  TextGenerator generator;
  TextSettings settings = Box(400, 200);
  settings.color = Color(1, 1, 1, 0.5f);
  generator.Populate("a<color=#FF0000>b</color><size=40.5>c</size><b>d</b>", settings);
  const std::vector<CanvasVertex>& v = generator.VertexData();
  EXPECT_EQ(v[0].color, Color8(255, 255, 255, 128));
  EXPECT_EQ(v[4 * 16].color, Color8(255, 0, 0, 128));  // "b" after the 15 units of its tag
  float small = v[0].position.y - v[3].position.y;
  const CanvasVertex* big = &v[4 * (1 + 15 + 1 + 8 + 11)];
  const CanvasVertex* plain = &v[0];
  EXPECT_GT(big[0].position.y - big[3].position.y, small * 1.5f);
  // Unknown or broken tags are text.
  settings.richText = true;
  generator.Populate("<nope>x", settings);
  EXPECT_GT(generator.Extents().width, generator.PreferredWidth("x", settings) * 3);
  (void)plain;
}

}  // namespace
}  // namespace Engine
