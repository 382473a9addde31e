/*
 * Tests a text component that turns link tags into blue, tappable text and places images where
 * quad tags stand. Setting a text and running a frame rebuilds the mesh, from which the link boxes
 * and image positions are taken, so the tests read them only after that frame. Index arithmetic
 * runs through the whole file: a drawn character takes four vertices, spaces and line breaks take
 * none, and a quad tag counts as one character. Taps are sent in screen coordinates, converted
 * from the text's local space. The last tests cover the older variant of the component and the
 * pixels actually drawn.
 */
#include "ui/text/link_image_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lua_frames.h"
#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

// Makes a 4 x 4 sprite of a single colour. The name matters as much as the pixels, since a quad
// tag refers to its sprite by name.
Ref<Sprite> NamedSprite(const std::string& name, Color8 color) {
  Bytes pixels = Bytes::Zeroed(16 * 4);
  for (size_t i = 0; i < 16; ++i) {
    pixels[i * 4] = color.r;
    pixels[i * 4 + 1] = color.g;
    pixels[i * 4 + 2] = color.b;
    pixels[i * 4 + 3] = color.a;
  }
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(4, 4, pixels);
  sprite->SetName(name);
  return sprite;
}

// A 300 × 100 text in the middle of the screen with a sprite pool holding "coin".
class RichText : public Testing::UiTest {
 protected:
  RichText() {
    auto object = Child("text", root, {50, 50, 300, 100});
    // The sprite pool sits on the same object as the text and is filled before the text component
    // is added.
    object->AddComponent<SpritePools>()->m_SpriteList.Add(NamedSprite("coin", {255, 200, 0, 255}));
    text = object->AddComponent<LinkImageTextEx>();
    text->SetFontSize(20);
    text->GetonHrefClick()->AddListener(
        Callback<void(std::string)>([this](std::string target) { clicks.push_back(target); }));
  }

  /// The screen point of a point in the text's local space.
  Vector2 Screen(Vector2 local) {
    const Vector3 at = text->GetTransform()->TransformPoint({local.x, local.y, 0});
    return {at.x, at.y};
  }

  // Counts the image objects really present under the text, so a test can tell images that were
  // destroyed from ones merely dropped from the pool list.
  int32_t ImageChildren() {
    int32_t count = 0;
    for (int32_t k = 0; k < text->Owner()->ChildCount(); ++k)
      if (text->Owner()->GetChild(k)->FindComponent<Image>()) ++count;
    return count;
  }

  Ref<LinkImageTextEx> text;
  std::vector<std::string> clicks;
};

TEST_F(RichText, LinksBecomeBlueTextWithTheirVertexRanges) {
  struct Case {
    std::string text, output;
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  // In the first row "Press" draws five characters, so the link starts at vertex 5 * 4 = 20, and
  // the four letters of "here" end at 35. In the second, "ab" takes 0 to 7, "cd" 8 to 15, the quad
  // 16 to 19 and "e" 20 to 23. The line break in the third adds nothing, so six letters end at 23.
  for (const Case& c : {
           Case{"Press <a href=shop>here</a> now", "Press <color=blue>here</color> now", {{20, 35}}},
           // Size tags draw nothing and quad tags one character.
           Case{"<size=30>ab</size><a href=x>cd</a> <quad name=coin size=20 width=1/><a href=y>e</a>",
                "<size=30>ab</size><color=blue>cd</color> <quad name=coin size=20 width=1/><color=blue>e</color>",
                {{8, 15}, {20, 23}}},
           Case{"<a href=a>one\ntwo</a>", "<color=blue>one\ntwo</color>", {{0, 23}}},
           Case{"no links", "no links", {}},
       }) {
    // This call also refills m_HrefInfos, so the ranges are read after it. The last row has no
    // link and must find the list emptied of the previous row's entries.
    EXPECT_EQ(text->GetOutputText(c.text), c.output) << c.text;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const Ref<HrefInfo>& info : text->m_HrefInfos) ranges.emplace_back(info->startIndex, info->endIndex);
    EXPECT_EQ(ranges, c.ranges) << c.text;
  }
  // The visible length keeps its own rule: a quad tag counts with its characters.
  EXPECT_EQ(text->ReplaceRichText("<color=red><b>a b</b></color>\t<quad name=x size=2 width=1/>"),
            "ab<quadname=xsize=2width=1/>");
}

TEST_F(RichText, ATapOnALinkReportsItsTargetAndImagesTakeTheirSquares) {
  text->SetText("<quad name=coin size=20 width=1/>Go <a href=shop>here</a>");
  Frames(1);
  ASSERT_EQ(text->m_HrefInfos.Count(), 1);
  // The quad takes vertices 0 to 3 and "Go" 4 to 11, so the link runs from 12 to 12 + 16 - 1 = 27.
  EXPECT_EQ(text->m_HrefInfos[0]->startIndex, 12);
  EXPECT_EQ(text->m_HrefInfos[0]->endIndex, 27);
  ASSERT_EQ(text->m_ImagesPool.Count(), 1);
  // An image is remembered by the last vertex of its quad, here 3.
  EXPECT_EQ(text->m_ImagesVertexIndex[0], 3);
  Ref<Image> coin = text->m_ImagesPool[0];
  EXPECT_EQ(coin->GetSprite()->Name(), "coin");
  EXPECT_EQ(coin->GetRectTransform()->GetRect().Size(), (Vector2{20, 20}));

  // The link fits on one line, so it has a single box; the element access below relies on that.
  ASSERT_EQ(text->m_HrefInfos[0]->boxes.Count(), 1);
  const Rect box = text->m_HrefInfos[0]->boxes[0];
  // The image sits left of "Go", and the link right of it.
  EXPECT_LT(coin->GetTransform()->LocalPosition().x, box.x);
  Tap(Screen(box.Center()));
  EXPECT_EQ(clicks, (std::vector<std::string>{"shop"}));
  Tap(Screen({box.x - 12, box.Center().y}));  // on "Go"
  EXPECT_EQ(clicks, (std::vector<std::string>{"shop"}));
}

TEST_F(RichText, ScriptsHearWhichLinkWasTapped) {
  // The same text and layout as above put the link's box here: "here" in its middle, "Go" to its left.
  text->SetText("<quad name=coin size=20 width=1/>Go <a href=shop>here</a>");
  Frames(1);
  const Rect box = text->m_HrefInfos[0]->boxes[0];
  Testing::Machine().SetGlobal("label", text);
  // Both points are worked out in C++ and handed over as numbers, so the script needs no layout
  // knowledge of its own.
  const Vector2 onLink = Screen(box.Center()), onGo = Screen({box.x - 12, box.Center().y});
  Testing::Machine().SetGlobal("linkX", onLink.x);
  Testing::Machine().SetGlobal("goX", onGo.x);
  Testing::Machine().SetGlobal("lineY", onLink.y);
  // The script runs as a coroutine over several frames. Each yield lets a frame pass, so that the
  // new text is laid out and the start and end of a touch arrive in different frames. Only the
  // first of the two taps is on the link, hence a single "shop".
  const std::string heard = Testing::RunFrames(R"(
    local Engine = Host.Engine
    local heard = {}
    label.onHrefClick:AddListener(function(target) heard[#heard + 1] = target end)
    label:SetText('<quad name=coin size=20 width=1/>Go <a href=shop>here</a>')
    coroutine.yield()
    for _, x in ipairs({linkX, goX}) do
      local at = Engine.Vector2(x, lineY)
      Engine.Input.FeedTouch(0, at, Engine.TouchPhase.Began)
      coroutine.yield()
      Engine.Input.FeedTouch(0, at, Engine.TouchPhase.Ended)
      coroutine.yield()
    end
    return table.concat(heard, " ")
  )");
  // The globals are cleared so that the Lua machine does not keep the text component or the
  // numbers for later tests.
  for (const char* name : {"label", "linkX", "goX", "lineY"}) Testing::Machine().SetGlobal(name, nullptr);
  EXPECT_EQ(heard, "shop");
}

TEST_F(RichText, AWrappedLinkGetsABoxAndAnUnderlinePerLine) {
  // At a width of 120 the link no longer fits on one line and wraps onto a second.
  text->GetRectTransform()->SetSizeDelta({120, 100});
  text->SetText("Go to <a href=far>the far away shop</a>");
  Frames(1);
  ASSERT_EQ(text->m_HrefInfos.Count(), 1);
  const List<Rect> boxes = text->m_HrefInfos[0]->boxes;
  ASSERT_EQ(boxes.Count(), 2);
  // The y axis points up, so the box of the first line has the larger y.
  EXPECT_GT(boxes[0].y, boxes[1].y);
  // Each underline is one blue quad after the text's own; font size 20 makes them 3 thick.
  const std::vector<CanvasVertex>& mesh = text->Mesh().Vertices();
  ASSERT_GE(mesh.size(), 8u);
  for (size_t line = 0; line < 2; ++line) {
    const CanvasVertex* band = &mesh[mesh.size() - 8 + line * 4];
    EXPECT_EQ(band[0].color, Color8(0, 0, 255, 255));
    EXPECT_FLOAT_EQ(band[1].position.y - band[0].position.y, 3.0f);
    // Vertex 0 is a bottom corner and vertex 1 the top one above it. Half the thickness of 3 is
    // 1.5, so the band is centred on the bottom edge of the link's box.
    EXPECT_FLOAT_EQ(band[0].position.y + 1.5f, boxes[static_cast<int32_t>(line)].y);
  }
  text->SetFontSize(10);
  Frames(1);
  const std::vector<CanvasVertex>& thinner = text->Mesh().Vertices();
  // The last four vertices are one underline, so size - 4 is its bottom corner and size - 3 its
  // top. The thickness follows the font size: 2 at size 10.
  EXPECT_FLOAT_EQ(thinner[thinner.size() - 3].position.y - thinner[thinner.size() - 4].position.y, 2.0f);
}

TEST_F(RichText, ImagesAreReusedAndTheSurplusIsDestroyed) {
  const std::string quad = "<quad name=coin size=20 width=1/>";
  text->SetText("ab" + quad + quad + "<quad name=none size=20 width=1/>" + quad);
  Frames(1);
  // Two in a row after two characters: 11 and 15; the unknown sprite still takes its place.
  std::vector<int32_t> last;
  for (int32_t index : text->m_ImagesVertexIndex) last.push_back(index);
  // "ab" takes vertices 0 to 7, so the quads end at 11, 15, 19 and 23. The unknown sprite's 19 is
  // missing from the list, yet it still pushes the last image on to 23.
  EXPECT_EQ(last, (std::vector<int32_t>{11, 15, 23}));
  EXPECT_EQ(ImageChildren(), 3);
  std::vector<Ref<Image>> before;
  // The old references are kept so that the surviving image can be recognised as one of them and
  // not a new object.
  for (const Ref<Image>& image : text->m_ImagesPool) before.push_back(image);
  text->SetText(quad);
  Frames(1);
  EXPECT_EQ(ImageChildren(), 1);
  EXPECT_NE(std::find(before.begin(), before.end(), text->m_ImagesPool[0]), before.end());
  text->SetText("none");
  Frames(1);
  EXPECT_EQ(ImageChildren(), 0);
}

TEST_F(RichText, TheOlderTextKeepsItsImagesSwitchedOffAndDrawsNoUnderline) {
  auto object = Child("old", root, {50, 50, 300, 100});
  object->AddComponent<SpritePools>();
  auto old = object->AddComponent<LinkImageText>();
  const std::string quad = "<quad name=coin size=20 width=1/>";
  object->FindComponent<SpritePools>()->m_SpriteList.Add(NamedSprite("coin", {255, 0, 0, 255}));
  old->SetText(quad + quad + "<a href=x>link</a>");
  Frames(1);
  EXPECT_EQ(object->ChildCount(), 2);
  // The pool does hold a "coin", yet the older component leaves the image without a sprite.
  EXPECT_FALSE(old->m_ImagesPool[0]->GetSprite());
  // Two images, the link's four characters and the caret: nothing drawn under the link.
  EXPECT_EQ(old->Mesh().VertexCount(), 4 * 7);
  old->SetText("x");
  Frames(1);
  ASSERT_EQ(object->ChildCount(), 2);
  // Unlike the newer component, this one keeps both image objects when the text no longer needs
  // them and only disables them.
  EXPECT_FALSE(object->GetChild(0)->FindComponent<Image>()->IsEnabled());
}

TEST_F(RichText, DrawsTheImageInItsSquareAndTheUnderlineBelowTheLink) {
  // Without a drawing service there are no pixels to read, so the test stops here instead of
  // failing on each colour.
  ASSERT_TRUE(StartDrawing()) << "the drawing service cannot start here";
  text->SetText("<quad name=coin size=20 width=1/>Go <a href=shop>here</a>");
  Draw("rich_text");
  const Rect box = text->m_HrefInfos[0]->boxes[0];
  const Vector2 coin = Screen({text->m_ImagesPool[0]->GetTransform()->LocalPosition().x,
                               text->m_ImagesPool[0]->GetTransform()->LocalPosition().y});
  // The pool's coin is a single colour, so a pixel at the image's position must match it exactly.
  EXPECT_EQ(At(static_cast<int32_t>(coin.x), static_cast<int32_t>(coin.y)), Color8(255, 200, 0, 255));
  // The underline is centred on the bottom edge of the link's box, so the middle of that edge must
  // be pure blue.
  const Vector2 underline = Screen({box.Center().x, box.y});
  EXPECT_EQ(At(static_cast<int32_t>(underline.x), static_cast<int32_t>(underline.y)), Color8(0, 0, 255, 255));
}

}  // namespace
}  // namespace Orrin::UI
