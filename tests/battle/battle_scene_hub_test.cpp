// The battle scene's hub, its managers' fan-out, the screen fitting and tap input, as scripts and the player use
// them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "base/utility_tool.h"
#include "battle/battle_component.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_input.h"
#include "battle/presentation/battle_hud_manager.h"
#include "bridge/lua_machine.h"
#include "core/log.h"
#include "engine/canvas/event_system.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {
namespace {

using Engine::Vector3;

// The scene is a root object with the hub and its camera, and logged errors are gathered in
// `errors`. Clock, screen, log listeners and the notch query are global, so the constructor sets
// its starting values and the destructor removes the listener and the query.
class SceneHub : public ::testing::Test {
 protected:
  SceneHub() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    // Exactly 9:16, set before the hub exists, so a screen size fed by an earlier test does not
    // reach this one.
    Engine::Input::SetScreen(1080, 1920, 0.0f);
    // The listener captures `this` and writes to `errors`, so it must be removed before the
    // fixture goes. Its initialiser has already run when the constructor body starts.
    AddLogListener(listener);
    root = New<Engine::SceneObject>("layout");
    hub = root->AddComponent<BattleComponentHub>();
    hub->battleCamera = root->AddComponent<Engine::Camera>();
  }
  ~SceneHub() override {
    RemoveLogListener(listener);
    Base::UtilityTool::HasNotchScreen = nullptr;
    Engine::EngineObject::DestroyNow(root);
  }

  // The position is set after parenting and is therefore local to the parent. The x of 1 and z of
  // 3 are markers: a shift meant for y alone must leave them as they are.
  Ref<Engine::SceneObject> Child(const Ref<Engine::SceneObject>& parent, const std::string& name, float y = 0.0f) {
    auto child = New<Engine::SceneObject>(name);
    child->SetParent(parent, false);
    child->GetTransform()->SetLocalPosition({1.0f, y, 3.0f});
    return child;
  }

  Ref<Engine::SceneObject> root;
  Ref<BattleComponentHub> hub;
  std::string errors;
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error) errors += message + "\n";
  };
};

// The camera grows only on screens taller than 9:16, in proportion to the height at equal width:
// 6.4 * 2400 / 1920 = 8.0 and 6.4 * 2340 / 1920 = 7.8. The wider 1440x1920 switches the scaler to
// Expand and keeps 6.4.
TEST_F(SceneHub, FitsScalerModeAndCameraSizeToTheScreen) {
  struct Screen {
    int32_t width, height;
    Engine::ScreenMatchMode mode;
    float cameraSize;
  };
  const Screen screens[] = {
      {1080, 1920, Engine::ScreenMatchMode::MatchWidthOrHeight, 6.4f},  // exactly 9:16
      {1440, 1920, Engine::ScreenMatchMode::Expand, 6.4f},
      {1080, 2400, Engine::ScreenMatchMode::MatchWidthOrHeight, 8.0f},
      {1080, 2340, Engine::ScreenMatchMode::MatchWidthOrHeight, 7.8f},
  };
  auto scaler = Child(root, "canvas")->AddComponent<Engine::CanvasScaler>();
  hub->scalers.Add(scaler);
  for (const Screen& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    Engine::Input::SetScreen(screen.width, screen.height, 0.0f);
    // The two calls share the work: UpdateScaler hands the match mode to the scalers, and
    // IniatilaizeAfterLoad sizes the camera.
    hub->UpdateScaler();
    hub->IniatilaizeAfterLoad();
    EXPECT_EQ(scaler->screenMatchMode, screen.mode);
    EXPECT_EQ(hub->screenMatchMode, screen.mode);
    EXPECT_NEAR(hub->battleCamera->orthographicSize, screen.cameraSize, 1e-5f);
  }
  // The expand mode fits the whole reference resolution on the screen.
  scaler->screenMatchMode = Engine::ScreenMatchMode::Expand;
  scaler->scaleMode = Engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {720, 1280};
  // Width allows 1440 / 720 = 2 and height 1920 / 1280 = 1.5. Expand takes the smaller factor.
  EXPECT_FLOAT_EQ(scaler->FactorFor({1440, 1920}), 1.5f);
}

TEST_F(SceneHub, ShiftsUpperRowsUpLessTheNotchAndTheOthersDown) {
  auto rows = Child(root, "Mask");
  auto up = Child(rows, "up", 2.0f), middle = Child(rows, "middle", 0.0f), down = Child(rows, "down", -2.0f);
  Base::UtilityTool::HasNotchScreen = [] { return true; };
  hub->MatchingScreen(rows->GetTransform(), 30.0f);
  // The shift of 30 counts in hundredths, so 0.3. With a notch the upper row loses another 0.5:
  // 2.0 + 0.3 - 0.5 = 1.8. A row at exactly 0 counts as lower and goes down.
  EXPECT_NEAR(up->GetTransform()->LocalPosition().y, 1.8f, 1e-5f);
  EXPECT_NEAR(middle->GetTransform()->LocalPosition().y, -0.3f, 1e-5f);
  EXPECT_NEAR(down->GetTransform()->LocalPosition().y, -2.3f, 1e-5f);
  EXPECT_EQ(up->GetTransform()->LocalPosition().x, 1.0f);
  EXPECT_EQ(up->GetTransform()->LocalPosition().z, 3.0f);

  Base::UtilityTool::HasNotchScreen = [] { return false; };
  // The rows are found by the name "Mask" under the hub's object. Shifts add up from call to call:
  // without a notch the upper row goes from 1.8 to 2.1. No child is named "Node", so the next call
  // logs an error with that name.
  hub->MaskMatchingScreen(30.0f);
  EXPECT_NEAR(up->GetTransform()->LocalPosition().y, 2.1f, 1e-5f);
  hub->ActorNodeMatchingScreen(30.0f);
  EXPECT_NE(errors.find("Node"), std::string::npos) << errors;
}

TEST_F(SceneHub, StartWithoutHudManagerAppliesTheScalerAndRaycasterButMovesNoRow) {
  auto bubbles = Child(root, "CanvasTalkingBubble");
  auto row = Child(Child(root, "Node"), "row", 2.0f);
  // The first frame runs the hub's Start. With hudManager unset it logs the error, but the
  // raycaster is still added to the bubble canvas.
  Engine::Runtime::RunFrame();
  EXPECT_TRUE(bubbles->FindComponent<Engine::GraphicRaycaster>());
  EXPECT_NE(errors.find("请正确设置 BattleHudManager"), std::string::npos) << errors;
  EXPECT_EQ(row->GetTransform()->LocalPosition().y, 2.0f);
}

TEST_F(SceneHub, StartShiftsMaskAndNodeRowsByTheHudCanvasSpareHeight) {
  auto canvas = Child(root, "CanvasHud");
  canvas->AddComponent<Engine::RectTransform>()->SetSizeDelta({1080, 1980});
  auto scaler = canvas->AddComponent<Engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  hub->hudManager = canvas->AddComponent<BattleHudManager>();
  auto mask = Child(Child(root, "Mask"), "upper", 2.0f);
  auto node = Child(Child(root, "Node"), "lower", -2.0f);
  Engine::Runtime::RunFrame();
  // Half of the 60 spare canvas units, in hundredths.
  EXPECT_NEAR(mask->GetTransform()->LocalPosition().y, 2.3f, 1e-5f);
  // The shift is (1980 - 1920) / 2 / 100 = 0.3. HasNotchScreen is null here, so the upper row gets
  // all of it, 2.0 to 2.3, and the lower one goes from -2.0 to -2.3.
  EXPECT_NEAR(node->GetTransform()->LocalPosition().y, -2.3f, 1e-5f);
  EXPECT_EQ(hub->scalers.Count(), 1) << "the HUD manager hands its scaler to the hub";
  EXPECT_EQ(errors, "");
}

// Adds scripts to the same scene. Here seenText empties the list as it returns it, so each Seen()
// call reports only what came since the last. On the way out the hooks are cleared first, then the
// machine goes, and only then does the base class destroy the scene.
class SceneHubScripts : public SceneHub {
 protected:
  SceneHubScripts() {
    lua.Run(R"(
      E, Battle = Host.Engine, Host.Orrin.Battle
      seen = {}
      function note(text) seen[#seen + 1] = tostring(text) end
      function seenText() local text = table.concat(seen, " "); seen = {}; return text end
    )");
    lua.SetGlobal("hub", hub);
  }
  ~SceneHubScripts() override {
    lua.Run("Host.ClearHook('Orrin.Battle.BattleComponent', 'Reset')");
    lua.Run("Host.ClearHook('Orrin.Battle.BattleComponent', 'InitializeAfterLoad')");
  }
  std::string Seen() { return lua.Run("return seenText()")[0].As<std::string>(); }

  Bridge::LuaMachine lua;
};

// A manager joins the nearest hub above it when its component is added: b finds it through a,
// while `loose`, which has no parent, gets none. `loose` is not under the root either, so the
// script destroys it itself.
TEST_F(SceneHubScripts, ManagersJoinInCreationOrderAndAThrowEndsTheFanOut) {
  lua.Run(R"(
    local function manager(name, parent)
      local object = E.SceneObject(name)
      object:SetParent(parent, false)
      return object:AddComponent(Battle.BattleComponent)
    end
    local a = manager("a", hub:Owner())
    local b = manager("b", a:Owner())
    manager("c", hub:Owner())
    loose = E.SceneObject("loose"):AddComponent(Battle.BattleComponent)
    assert(a.hub == hub and b.hub == hub and loose.hub == nil)
    assert(#hub.components == 3)
    Host.SetHook("Orrin.Battle.BattleComponent", "Reset", function(self) note(self:Owner():Name()) end)
    hub:Reset()
    note("|")
    Host.SetHook("Orrin.Battle.BattleComponent", "Reset", function(self)
      note(self:Owner():Name())
      if self:Owner():Name() == "b" then error("boom") end
    end)
    assert(not pcall(hub.Reset, hub))
    hub.battleCamera.orthographicSize = 1
    Host.SetHook("Orrin.Battle.BattleComponent", "InitializeAfterLoad", function(self) error("late") end)
    assert(not pcall(hub.IniatilaizeAfterLoad, hub))
    assert(hub.battleCamera.orthographicSize == 1, "the camera is not sized after a throw")
    E.EngineObject.DestroyNow(loose:Owner())
  )");
  // The first Reset reaches all three managers. In the second, b notes its name and then throws,
  // so c is not called and the error leaves hub.Reset.
  EXPECT_EQ(Seen(), "a b c | a b");
}

TEST_F(SceneHub, TapsGoToTheNewestHandlerFirstAndStopWhenHandled) {
  auto input = root->AddComponent<BattleInput>();
  std::string seen;
  const auto handler = [&](std::string name, bool handled) {
    return BattleInput::ClickHandler([&seen, name, handled](Engine::Vector2 pos) {
      seen += name + "@" + std::to_string(static_cast<int>(pos.x)) + " ";
      return handled;
    });
  };
  // Press and release are fed in separate frames, so the input component meets each phase in a
  // frame of its own.
  const auto tap = [](float x) {
    Engine::Input::FeedTouch(0, {x, 10.0f}, Engine::TouchPhase::Began);
    Engine::Runtime::RunFrame();
    Engine::Input::FeedTouch(0, {x, 10.0f}, Engine::TouchPhase::Ended);
    Engine::Runtime::RunFrame();
  };
  const auto taken = [&] { return std::exchange(seen, ""); };

  tap(4);
  EXPECT_EQ(taken(), "");
  const BattleInput::ClickHandler a = handler("A", true), b = handler("B", false);
  input->RegisterOnClickHandler(a);
  input->RegisterOnClickHandler(b);
  tap(5);
  EXPECT_EQ(taken(), "B@5 A@5 ");

  // A handler pushed during a tap waits for the next one; one that removes itself does not stop the older ones.
  input->DeregisterOnClickHandler(b);
  // The handler is a named variable captured by reference because it passes itself to
  // DeregisterOnClickHandler while it runs. The list of handlers therefore changes in the middle
  // of a tap.
  BattleInput::ClickHandler c;
  c = [&](Engine::Vector2) {
    seen += "C ";
    input->DeregisterOnClickHandler(c);
    input->RegisterOnClickHandler(handler("D", true));
    return false;
  };
  input->RegisterOnClickHandler(c);
  tap(6);
  EXPECT_EQ(taken(), "C A@6 ");
  tap(7);
  // D, pushed during the last tap, is now the newest and returns true, so A is no longer reached.
  EXPECT_EQ(taken(), "D@7 ");

  // A finger that lifts while another is down is no tap; the other lifting alone is one.
  Engine::Input::FeedTouch(1, {50, 50}, Engine::TouchPhase::Began);
  Engine::Runtime::RunFrame();
  // Finger 0 goes down and up while finger 1 still rests on the screen, so nothing is reported.
  // Once finger 1 lifts as the last one, its own position is reported: D@50.
  tap(8);
  EXPECT_EQ(taken(), "");
  Engine::Input::FeedTouch(1, {50, 50}, Engine::TouchPhase::Ended);
  Engine::Runtime::RunFrame();
  EXPECT_EQ(taken(), "D@50 ");

  BattleInput::s_EnableInput = false;
  tap(9);
  // The switch is static and outlives this test, so it is turned on again right after the tap.
  BattleInput::s_EnableInput = true;
  EXPECT_EQ(taken(), "");
}

}  // namespace
}  // namespace Orrin::Battle
