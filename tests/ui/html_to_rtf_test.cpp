/*
 * Checks the conversion of a small HTML subset into the rich text tags of the UI, both end to end
 * and through the helpers for sizes, colours and style declarations. The tests share one converter
 * instance, so a failed parse must not affect later calls. A failed parse gives an empty result,
 * which converts to empty text, and the messages about it go to standard output, where a test
 * captures them. The last test reaches the same instance from a Lua script.
 */
#include "ui/html_to_rtf.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/lua_machine.h"
#include "script/lua_environment.h"

namespace Orrin::Script {
namespace {

// An input with its expected output. The size and colour tables use it too, with a bare attribute
// value in place of a whole HTML text.
struct Case {
  const char* html;
  const char* richText;
};

std::string Convert(const std::string& html) { return HtmlToRtf::GetInstance()->to_richtext(html); }

TEST(HtmlToRtf, ConvertsTheSubset) {
  // Some rows depend on small details. A plain space inside a text is dropped, while a
  // non-breaking one is kept. A space after the ";" in a style makes the font-size declaration go
  // unrecognised. Pixel sizes double (12 to 24), size 4 gives 36.5 and size 5 gives 39, and 50%
  // gives 17, half of the 34 used for a size that cannot be read. A colour component of 256 is out
  // of range and leaves the colour empty.
  const Case cases[] = {
      {"<p>A</p><p>B</p>", "\nA\nB"},
      {"<p></p>", ""},
      {"<br/>", "\n"},
      {"a b", "ab"},
      {"<b>x</b> <i>y</i>", "<b>x</b> <i>y</i>"},
      {"<strong>s</strong><em>e</em><del>gone</del>", "<b>s</b><i>e</i>"},
      {"a&nbsp;b&lt;&gt;&amp;&quot;", "a b<>&\""},
      {"line\r\nnext", "line\nnext"},
      {"<b>\r\nx</b>", "<b>\nx</b>"},
      {"<span style=\"color:red;font-size:12px\">x</span>", "<color=red><size=24>x</size></color>"},
      {"<span style=\"color:red; font-size:12px\">x</span>", "<color=red>x</color>"},
      {"<font color=\"#00ff00\" size=\"5\">g</font>", "<color=#00ff00><size=39>g</size></color>"},
      {"<font size=\"big\">g</font>", "<size=34>g</size>"},
      {"<span style=\"color:rgb(255, 128, 0)\">o</span>", "<color=#ff8000>o</color>"},
      {"<span style=\"color:rgb(256,0,0)\">o</span>", "<color=>o</color>"},
      {"<p><font color=\"#00ff00\" size=\"4\">A&nbsp;B</font>"
       "<span style=\"color:rgb(255, 128, 0);font-size:50%\">x</span></p>",
       "\n<color=#00ff00><size=36.5>A B</size></color><color=#ff8000><size=17>x</size></color>"},
      // A comment is skipped; reading goes on after it.
      {"a<!-- note -->b", "ab"},
      {"<b>a<!-- note -->b</b>", "<b>ab</b>"},
      {"<unknown>x</unknown>", ""},
      // Failed parses convert to empty text.
      {"<br>after", ""},
      {"fish & chips", ""},
      {"<font color=red>x</font>", ""},
      {"<font color=\"red>x</font>", ""},
      {"<b>open", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.html), c.richText) << c.html;
}

TEST(HtmlToRtf, FontSizesAndColours) {
  const auto html = HtmlToRtf::GetInstance();
  // Besides 12px, which doubles to 24, these are mostly fallbacks: an unknown unit, a lone percent
  // sign and a huge bare number give 35. The huge pixel count comes back as its own digits, not
  // doubled.
  const Case sizes[] = {{"50%", "17"},        {"medium", "35"},   {" 3 ", "35"}, {"12px", "24"},
                        {"12em", "35"},       {"xx-large", "55"}, {"%", "35"},   {"99999999999px", "99999999999"},
                        {"99999999999", "35"}};
  for (const Case& c : sizes) EXPECT_EQ(html->font_size(c.html), c.richText) << c.html;
  // Names and hex colours pass through as they are. The rgb form needs three components and pads
  // each to two hex digits, so 10, 11, 12 becomes 0a0b0c. A prefix other than "color" gives an
  // empty result.
  const Case colours[] = {{"#123", "#123"},
                          {"red", "red"},
                          {"color:blue", "blue"},
                          {"rgb(0,0,255)", "#0000ff"},
                          {"rgb(1,2)", ""},
                          {"x:blue", ""},
                          {"", ""},
                          {" rgb( 10 , 11 , 12 ) ", "#0a0b0c"}};
  for (const Case& c : colours) EXPECT_EQ(html->font_color(c.html), c.richText) << c.html;
}

TEST(HtmlToRtf, StyleDeclarations) {
  const auto html = HtmlToRtf::GetInstance();
  std::string key;
  std::string value;
  // The return value is where the next call should start reading. "color:red;" takes 10
  // characters, so the second declaration starts at 10, and its end at 16 is the length of the
  // string.
  EXPECT_EQ(html->style_pop("color:red;size:1", 0, key, value), 10);
  EXPECT_EQ(key, "color");
  EXPECT_EQ(value, "red");
  EXPECT_EQ(html->style_pop("color:red;size:1", 10, key, value), 16);
  EXPECT_EQ(key, "size");
  EXPECT_EQ(value, "1");
  // A ";" before the first ":" ends the reading, at the very start too.
  EXPECT_EQ(html->style_pop(";color:red", 0, key, value), 10);
  // Key and value still held "size" and "1" from the call before, so this also shows that they are
  // cleared when nothing is read.
  EXPECT_EQ(key, "");
  EXPECT_EQ(value, "");
  EXPECT_EQ(html->style_pop("a;b:c", 0, key, value), 5);
  EXPECT_EQ(key, "");
}

TEST(HtmlToRtf, ParseErrorsNameTheirPlace) {
  const auto html = HtmlToRtf::GetInstance();
  testing::internal::CaptureStdout();
  // The unclosed tag stands on the second line, which is why the captured text must contain "(2,".
  EXPECT_FALSE(html->parse("ok\n<b>x"));
  EXPECT_FALSE(html->parse("<b x=\"1\" y></b>"));
  EXPECT_FALSE(html->parse("a &amp b"));
  // A good parse straight after three failures shows that the shared instance keeps no error
  // state.
  EXPECT_TRUE(html->parse("<br/>"));
  // Unsupported attributes and styles cost only their own effect: the texts "f" and "g" survive,
  // while the unknown tag adds nothing.
  EXPECT_EQ(Convert("<font face=\"x\">f</font><span id=\"s\" style=\"margin:0\">g</span><zz/>"), "fg");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("input (2,"), std::string::npos) << out;
  EXPECT_NE(out.find("error: error syntex tag b not closed.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("error: syntex error.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid font attribute : face\nInvalid font attribute : face\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid span attribute : id\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Span style \"margin\" is not support.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid html tag : zz\n"), std::string::npos) << out;
}

TEST(HtmlToRtf, DeepNestingFailsInsteadOfOverflowing) {
  std::string deep;
  // Nesting this deep would exhaust the call stack of a parser that recursed without a limit.
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(HtmlToRtf::GetInstance()->parse(deep));
  testing::internal::GetCapturedStdout();
  std::string fine;
  // Wrapping from the inside out gives exactly kMaxDepth levels, properly closed, so the limit
  // itself is still allowed.
  for (int i = 0; i < HtmlToRtf::kMaxDepth; ++i) fine = "<b>" + fine + "</b>";
  EXPECT_TRUE(HtmlToRtf::GetInstance()->parse(fine));
}

TEST(HtmlToRtf, TreeAndPredicates) {
  const auto html = HtmlToRtf::GetInstance();
  const Ref<HtmlBody> body = html->parse("<p><b x=\"1\">t</b><i/></p><p><p>n</p></p>");
  // These assertions stop the test before the casts and element accesses below could touch a
  // missing node.
  ASSERT_TRUE(body);
  ASSERT_EQ(body->content.Count(), 2);
  const auto first = Cast<HtmlTag>(body->content[0]);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->GetIsTag());
  EXPECT_FALSE(first->GetIsContent());
  const auto bold = Cast<HtmlTag>(first->content[0]);
  EXPECT_EQ(bold->attributes.Get("x"), "1");
  EXPECT_TRUE(Cast<HtmlTag>(first->content[1])->closed);
  // The last argument decides whether the search goes below the direct children. The first
  // paragraph holds only tags directly; its text "t" sits one level down, inside the bold tag.
  EXPECT_FALSE(html->checkHaveContent(first, false));
  EXPECT_TRUE(html->checkHaveContent(first, true));
  EXPECT_TRUE(html->checkHaveTag(first, "i", false));
  EXPECT_TRUE(html->checkHaveContentAndTag(first, "i", false));
  // A "p" child ends the walk.
  EXPECT_FALSE(html->checkHaveContent(body->content[1], true));
  EXPECT_FALSE(html->checkHaveContent(body, true));
}

TEST(HtmlToRtf, ScriptsReachTheSharedInstance) {
  const auto result = LuaEnvironment::LuaEnv()->Run(
      "local h = Host.Orrin.Script.HtmlToRtf.Instance\n"
      "local body = h:parse('<b>x</b>')\n"
      "return h:to_richtext('<p>A&nbsp;B</p>'), body.content[0].is_tag, h:style_pop('k:v', 0)",
      "test");
  // Lua keeps the full list of results only from the last call in a return statement, so style_pop
  // stands last: its position lands in result[2] and the key, an output parameter in C++, in
  // result[3].
  EXPECT_EQ(result[0].As<std::string>(), "\nA B");
  EXPECT_TRUE(result[1].As<bool>());
  EXPECT_EQ(result[2].As<int64_t>(), 3);
  EXPECT_EQ(result[3].As<std::string>(), "k");
}

}  // namespace
}  // namespace Orrin::Script
