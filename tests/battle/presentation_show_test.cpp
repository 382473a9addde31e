// The bars, texts and bubbles as the scripts drive them, on layouts built as content authors them, at 0.125 s a
// frame with the styles' default values.

#include "battle/battle_random.h"
#include "battle/presentation/battle_float_text_manager.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_boss.h"
#include "battle/presentation/battle_talking_bubble_manager.h"
#include "bridge/lua_machine.h"
#include "presentation_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

// Every test gets freshly built bars, texts and bubbles on a Lua machine of its own. Both HUD
// objects are switched off while their images and texts are assigned and switched on after that,
// so activation finds the fields filled in.
class PresentationShow : public PresentationTest {
 protected:
  PresentationShow() {
    auto huds = hudManager->Owner();
    auto object = Child(huds, "hud");
    object->SetActive(false);
    auto hud = object->AddComponent<BattleHud>();
    hud->hp_bg = AnImage(object, "hp_bg");
    hud->hp_di = AnImage(object, "hp_di");
    hud->hp_bar = AnImage(object, "hp_bar");
    hud->mp_bg = AnImage(object, "mp_bg");
    hud->mp_bar = AnImage(object, "mp_bar");
    hud->root = Child(object, "root")->GetTransform();
    object->SetActive(true);
    hudManager->style->hpWarningEffect = New<SceneObject>("warning");

    auto bossObject = Child(huds, "boss");
    bossObject->SetActive(false);
    auto boss = bossObject->AddComponent<BattleHudBoss>();
    for (int i = 0; i < 3; ++i) {
      boss->bar_di.Add(AnImage(bossObject, "di"));
      boss->bar.Add(AnImage(bossObject, "bar"));
    }
    boss->layerText = AText(bossObject, "layers");
    bossObject->SetActive(true);

    auto texts = Child(canvas, "texts");
    Child(Child(texts, "FloatText"), "animated")->AddComponent<Text>();
    auto floatTexts = texts->AddComponent<BattleFloatTextManager>();

    auto collection = New<BattleTalkingBubbleCollection>();
    // The order here matters: the zero-based list becomes place 1 for TopLeft, 2 for BottomLeft
    // and 3 for TopRight in the picks the speech test expects.
    for (BubbleStyle style : {BubbleStyle::TopLeft, BubbleStyle::BottomLeft, BubbleStyle::TopRight}) {
      auto speech = New<SceneObject>("speech");
      speech->AddComponent<RectTransform>();
      speech->AddComponent<BattleTalkingBubble>()->style = style;
      collection->bubbles.Add(speech->FindComponent<BattleTalkingBubble>());
      templates.push_back(speech);
    }

    lua.SetGlobal("hud", hud);
    lua.SetGlobal("boss", boss);
    lua.SetGlobal("texts", floatTexts);
    lua.SetGlobal("collection", collection);
    // `record` fixes mp_max at 100 and takes one layer unless told otherwise. `place` turns a
    // zero-based list index into a place from 1 and gives nil for an item that is not in the list.
    // `trail` pairs the boss's current layer with the fill of that layer's trailing bar.
    lua.Run(R"lua(
      Battle = Host.Orrin.Battle
      function width(image) return image:GetRectTransform():GetRect().width end
      function record(hp, max, layers)
        local data = Battle.BattleHudData()
        data.hp, data.hp_max, data.mp_max, data.layerCount = hp, max, 100, layers or 1
        return data
      end
      function place(list, item)
        for i = 0, #list - 1 do if list[i] == item then return i + 1 end end
      end
      function trail() return string.format("(%d, %g)", boss.currentLayer, boss:GetDiBar(boss.currentLayer):GetFillAmount()) end
    )lua",
            "show");
  }
  // The bubble templates have no parent, so nothing above them in the scene takes them along; they
  // are destroyed here by hand.
  ~PresentationShow() override {
    for (const Ref<SceneObject>& made : templates) EngineObject::DestroyNow(made);
  }

  void Run(std::string_view code) { lua.Run(code, "test"); }
  template <class T>
  T Get(std::string_view expression) {
    // Only the first result is converted, and `expression` has to be something that can follow
    // `return`.
    return lua.Run("return " + std::string(expression))[0].As<T>();
  }
  /// The value of `expression` after each of `frames` frames, joined by blanks.
  std::string EachFrame(std::string_view expression, int frames) {
    std::string seen;
    for (int i = 0; i < frames; ++i) {
      // The frame runs before the value is read, so the starting value is not in the list. Lua
      // prints a whole float with its fraction, hence "75.0".
      Frames(1);
      seen += (i ? " " : "") + Get<std::string>("tostring(" + std::string(expression) + ")");
    }
    return seen;
  }

  std::vector<Ref<SceneObject>> templates;
  Bridge::LuaMachine lua;
};

TEST_F(PresentationShow, HpBarsAndTheirTrails) {
  // 250 of 1000 points are lost, so the bar drops from 100 to 75 at once, while the trail behind
  // it covers the same 25 in four frames of 6.25, which is 0.5 s.
  Run(R"(
    hud:SetData(record(1000, 1000))
    boss:SetData(record(2500, 3000, 3))
    hud.manager:Reset()
    hud:AnimateHp(-250, 0, 0, 0)
  )");
  EXPECT_EQ(Get<double>("width(hud.hp_bar)"), 75);
  EXPECT_EQ(EachFrame("width(hud.hp_di)", 4), "93.75 87.5 81.25 75.0");
  // 750 - 746 leaves 4 of 1000 points, which would be a width of 0.4; a hero still alive keeps a
  // bar of width 1.
  Run("hud:AnimateHp(-746, 0, 0, 0)");
  EXPECT_EQ(Get<double>("width(hud.hp_bar)"), 1);
  EXPECT_TRUE(Get<bool>("hud.hpWarningEffect ~= nil"));

  EXPECT_EQ(Get<std::string>("boss.layerText:GetText()"), "x3");
  // Three layers of 3000 points hold 1000 each, so 2500 reaches into the third and the 500 left
  // lies in the first. The trail counts layers from 0 and loses a quarter layer a frame: from (2,
  // 0.5) it takes eight frames to (0, 0.5), and an emptied layer shows as the next one full.
  Run("boss:AnimateHp(-2000, 0, 0, 0)");
  EXPECT_EQ(Get<std::string>("boss.layerText:GetText()"), "x1");
  EXPECT_EQ(EachFrame("trail()", 8), "(2, 0.25) (1, 1) (1, 0.75) (1, 0.5) (1, 0.25) (0, 1) (0, 0.75) (0, 0.5)");
  // Fifteen layers share three bar images; the text still gives the full number.
  Run("boss:SetData(record(1000, 1000, 15)); boss:ResetHud()");
  EXPECT_EQ(Get<std::string>("boss.layerText:GetText()"), "x15");
}

TEST_F(PresentationShow, FloatingNumbersAndTheirScale) {
  // Digits are cut, not rounded: 123456 gives 123k. Thousands begin at 100000, so 99999 stays
  // whole, and 1000000 is still written as 1000k. -9999999999 comes out as the 32-bit minimum
  // -2147483648 cut to millions. Each number in a text of several is shortened by itself.
  Run(R"(
    shown = {}
    for _, text in ipairs({"-123456", "-1234.56", "-9999999999", "-100000 +1000000", "+99999"}) do
      shown[#shown + 1] = texts:FormatByUnits(text, nil)
    end
    shown = table.concat(shown, "|")
  )");
  EXPECT_EQ(Get<std::string>("shown"), "-123k|-1234|-2147m|-100k +1000k|+99999");
}

TEST_F(PresentationShow, SpeechTemplatesFromTheSeededSourceAndAgainAfterAReplay) {
  // The state is saved before the first pick and loaded after each play, so the last eight picks
  // repeat the first eight. Place 2, the BottomLeft bubble, does not come up for the argument 3.
  Run(R"(
    local random = Battle.BattleRandom(12345)
    random:SavePlayState()
    picks = {}
    for play = 1, 2 do
      for _ = 1, 8 do picks[#picks + 1] = place(collection.bubbles, collection:SelectTalkingBubble(3, random)) end
      random:LoadPlayState()
    end
    picks = table.concat(picks, " ")
  )");
  EXPECT_EQ(Get<std::string>("picks"), "1 1 3 1 3 3 3 1 1 1 3 1 3 3 3 1");
}

}  // namespace
}  // namespace Orrin::Battle::Testing
