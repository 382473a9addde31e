#include <cstdlib>

#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_manager.h"
#include "engine/render/graphics.h"
#include "presentation_fixture.h"

namespace Orrin::Battle::Testing {
namespace {

Ref<Sprite> Solid(Color8 color) {
  constexpr int32_t kSize = 4;
  Bytes pixels = Bytes::Zeroed(kSize * kSize * 4);
  for (size_t i = 0; i < kSize * kSize; ++i) {
    pixels[i * 4] = color.r;
    pixels[i * 4 + 1] = color.g;
    pixels[i * 4 + 2] = color.b;
    pixels[i * 4 + 3] = color.a;
  }
  auto sprite = New<Sprite>();
  sprite->texture = New<Texture>(kSize, kSize, pixels);
  return sprite;
}

// Draws a HUD on the headless context: an HP bar 200 wide and 20 high at the screen's centre, growing from its left
// edge, over a grey background with a white trail, and an MP bar below it. Screenshots go where
// ORRIN_SCREENSHOTS says, when it is set.
class HudDrawing : public PresentationTest {
 protected:
  HudDrawing() {
    started = Graphics::Start(kScreenWidth, kScreenHeight);
    camera->backgroundColor = Color::Black();
    auto object = Child(hudManager->Owner(), "hud", {200, 40});
    object->SetActive(false);
    hud = object->AddComponent<BattleHud>();
    hud->hp_bg = Bar(object, "hp_bg", {80, 80, 80}, 10);
    hud->hp_di = Bar(object, "hp_di", {255, 255, 255}, 10);
    hud->hp_bar = Bar(object, "hp_bar", {220, 30, 30}, 10);
    hud->mp_bg = Bar(object, "mp_bg", {80, 80, 80}, -15);
    hud->mp_bar = Bar(object, "mp_bar", {40, 90, 240}, -15);
    object->SetActive(true);
  }
  ~HudDrawing() override { Graphics::Stop(); }

  static Ref<Image> Bar(const Ref<SceneObject>& parent, const std::string& name, Color8 color, float y) {
    auto image = AnImage(parent, name, {200, 20});
    auto rect = image->GetRectTransform();
    rect->SetPivot({0, 0.5f});
    rect->SetAnchoredPosition({-100, y});
    image->SetSprite(Solid(color));
    return image;
  }

  Color8 At(int32_t x, int32_t y) {
    const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(kScreenHeight - 1 - y) * kScreenWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  void Draw(const char* name) {
    Frames(1);
    screen = Graphics::ReadScreen();
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
  }

  bool started = false;
  Ref<BattleHud> hud;
  Ref<Texture> screen;
};

TEST_F(HudDrawing, TheTrailShowsBetweenTheBarAndWhereItWas) {
  ASSERT_TRUE(started);
  auto record = New<BattleHudData>();
  record->hp = record->hp_max = 1000;
  record->mp = 50;
  record->mp_max = 100;
  hud->SetData(record);
  hudManager->Reset();
  hud->AnimateHp(-500, 0, 0, 0);
  Frames(1);
  Draw("hud_trail");
  // Screen centre is (200, 150); the HP bar spans x 100 to 300 at y 160.
  EXPECT_EQ(At(150, 160), Color8(220, 30, 30));    // what is left
  EXPECT_EQ(At(225, 160), Color8(255, 255, 255));  // what was just lost
  EXPECT_EQ(At(285, 160), Color8(80, 80, 80));     // the trail has already drained past it
  EXPECT_EQ(At(150, 135), Color8(40, 90, 240));    // half the MP
  EXPECT_EQ(At(250, 135), Color8(80, 80, 80));
  EXPECT_EQ(At(50, 160), Color8(0, 0, 0));
}

}  // namespace
}  // namespace Orrin::Battle::Testing
