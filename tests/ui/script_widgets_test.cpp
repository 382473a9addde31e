/*
 * Widgets that the game's scripts drive are run frame by frame: clip callbacks, a paged list of
 * children, a turning ring and a radar chart. Scripts and C++ share one machine, so globals set on
 * one side are seen by the other and stay until they are cleared. Layout and animation move on
 * only when frames run, whereas an index or a chart's points can be read straight after the call.
 * The last radar test draws and checks pixels; the others read fields and meshes.
 */
#include "ui/controls/script_widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "lua_frames.h"
#include "ui_fixture.h"

namespace Orrin::Script {
namespace {

using namespace Engine;
using UI::Testing::Machine;
using UI::Testing::RunFrames;

class Widgets : public UI::Testing::UiTest {};

// An animator playing the one-second clip "open" once.
TEST_F(Widgets, ScriptsGetCallbacksAtPointsOfAClip) {
  auto clip = New<AnimationClip>();
  clip->SetName("open");
  clip->length = 1.0f;
  auto state = New<AnimatorState>();
  state->name = "open";
  state->clip = clip;
  auto controller = New<AnimatorController>();
  controller->states.Add(state);
  auto actor = New<SceneObject>("actor");
  actor->SetParent(root, false);
  actor->AddComponent<Animator>()->controller = controller;
  Machine().SetGlobal("actor", actor);

  const std::string result = RunFrames(R"(
    local listener = Host.Orrin.Script.AnimEventListener.Get(actor)
    local a, b, c = 0, 0, 0
    local log = {}
    log[#log + 1] = tostring(listener:AddEvent("open", 0.5, function() a = a + 1 end))
    listener:AddEvent("open", 0.5, function() b = b + 1 end)   -- same point: one clip event, both called
    listener:AddEvent("open", 0.55, function() c = c + 1 end)
    log[#log + 1] = tostring(listener:AddEvent("missing", 0.5, function() end))
    for frame = 1, 12 do coroutine.yield() end   -- past the end of the clip
    log[#log + 1] = a .. b .. c
    -- Removing by time also takes the names that merely begin the same way.
    listener:RemoveEvent("open", 0.5)
    actor:FindComponent(Host.Engine.Animator):Play("open")
    for frame = 1, 12 do coroutine.yield() end
    log[#log + 1] = a .. b .. c
    -- Added again, the point fires once, not once per addition.
    listener:AddEvent("open", 0.5, function() a = a + 1 end)
    actor:FindComponent(Host.Engine.Animator):Play("open")
    for frame = 1, 12 do coroutine.yield() end
    log[#log + 1] = a .. b .. c
    return table.concat(log, " ")
  )");
  // The clip plays by itself at first, and each callback is called once. Removing 0.5 also removes
  // 0.55, whose text begins the same way, so the replay leaves 111. Adding only the first callback
  // again makes its count 2. The true and false tell a known clip name from a missing one.
  EXPECT_EQ(result, "true false 111 111 211");
  // One clip event each for 0.5 and 0.55. They stay in the clip when the callbacks are removed,
  // and adding 0.5 again must not make a third, which would call the callback twice per play.
  EXPECT_EQ(clip->events.Count(), 2);
  Machine().SetGlobal("actor", nullptr);
}

TEST_F(Widgets, ChildrenManagerHidesItsParentBelowTwoAndShowsPages) {
  auto panel = Child("panel", root, {0, 0, 10, 10});
  auto list = Child("list", panel, {0, 0, 10, 10});
  auto manager = list->AddComponent<ChildrenManager>();
  manager->parentTrans = panel->GetTransform();
  manager->autoHide = true;
  std::vector<Ref<Transform>> children;
  for (int i = 0; i < 20; ++i) children.push_back(Child("c" + std::to_string(i), root, {0, 0, 1, 1})->GetTransform());
  manager->Add(children[0]);
  // With autoHide set, a list of one child switches off parentTrans, the panel, and the second Add
  // brings it back.
  manager->Hide();
  EXPECT_FALSE(panel->IsActiveSelf());
  manager->Add(children[1]);
  EXPECT_TRUE(panel->IsActiveSelf());
  EXPECT_EQ(children[1]->Owner()->GetParent(), list);
  manager->Remove(children[1]);
  EXPECT_FALSE(panel->IsActiveSelf());
  // A removed child ends up with no parent at all; it does not return to the root it came from.
  EXPECT_FALSE(children[1]->Owner()->GetParent());

  // Starts at 1 because the first child is still in the list, which makes 20 in all.
  for (int i = 1; i < 20; ++i) manager->Add(children[static_cast<size_t>(i)]);
  manager->ShowPage(2);
  // Pages count from 1 and hold nine children by default, so page 2 shows indices 9 to 17.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(children[static_cast<size_t>(i)]->Owner()->IsActiveSelf(), i >= 9 && i < 18);
  manager->PageItemCount = 0;  // every child on page 1
  manager->ShowPage(1);
  EXPECT_TRUE(children[19]->Owner()->IsActiveSelf());
}

TEST_F(Widgets, CircleGroupTurnsTheShorterWayAndSettles) {
  auto ring = Child("ring", root, {100, 100, 10, 10});
  auto group = ring->AddComponent<CircleGroup>();
  for (int i = 0; i < 6; ++i) {
    auto anchor = Child("anchor", ring, {0, 0, 1, 1});
    // 1.0472 radians is 60 degrees, so the six anchors go clockwise from the top on a circle of
    // radius 50; the second is at about (43.3, 25).
    anchor->GetTransform()->SetLocalPosition({50.0f * std::sin(i * 1.0472f), 50.0f * std::cos(i * 1.0472f), 0});
    group->posGroup.Add(anchor->GetTransform());
    group->objectList.Add(Child("item", root, {0, 0, 1, 1}));
  }
  Frames(1);
  EXPECT_FLOAT_EQ(group->rotaAngle, 60.0f);
  // The hook records the sound calls. The table is a global because a local would be gone when the
  // second script, after the turn, reads it.
  RunFrames(R"(
    sounds = {}
    Host.SetHook("Orrin.Platform.MusicController", "PlayFxAudio", function(id, auto, loop)
      sounds[#sounds + 1] = string.format("%d %s %s", id, auto, loop)
    end)
  )");
  group->SetIndex(4);
  EXPECT_EQ(RunFrames(R"(
    Host.ClearHook("Orrin.Platform.MusicController", "PlayFxAudio")
    return table.concat(sounds, ",")
  )"),
            "300042 false false");            // every turn plays the turn sound
  // Index 4 is four steps of 60 degrees, a turn of -240. Adding a full 360 gives 120, the same
  // place by the shorter way.
  EXPECT_FLOAT_EQ(group->nextAngle, 120.0f);  // +120, not -240
  Frames(2);
  EXPECT_GT(group->tempAngle, 0.0f);
  EXPECT_LT(group->tempAngle, 120.0f);
  // The turn must end exactly on its target and not swing past it or creep towards it for good.
  Frames(30);
  EXPECT_FLOAT_EQ(group->tempAngle, 120.0f);
  EXPECT_NEAR(ring->GetTransform()->LocalEulerAngles().z, 120.0f, 0.01f);
  // The items follow their anchors.
  const Vector3 item = group->objectList[0]->GetTransform()->Position();
  const Vector3 anchor = group->posGroup[0]->Position();
  // The items are children of the root and not of the ring, so only the group can have moved them
  // along with the anchors.
  EXPECT_NEAR(item.x, anchor.x, 0.01f);
  EXPECT_NEAR(item.y, anchor.y, 0.01f);
  // Back from the last to the first wraps; ahead from there wraps the other way.
  group->SetIndex(0);
  // The index changes at once, before the turn has been shown, so the two calls need no frames
  // between them.
  group->GoBack();
  EXPECT_EQ(group->GetCurIndex(), 5);
  group->GodAhead();
  EXPECT_EQ(group->GetCurIndex(), 0);
}

TEST_F(Widgets, RadarDrawsAFanAndABandAroundIt) {
  auto chart = Child("radar", root, {100, 100, 50, 50})->AddComponent<Radar>();
  Frames(1);
  EXPECT_EQ(chart->VertexCount(), 0);  // nothing before a chart is laid out
  chart->EasyRadar(List<float>{10, 10, 10, 10, 10});
  EXPECT_EQ(chart->_calcInnerPos[1], (Vector3{0, 10, -1}));
  // The outer point lies the edge width beyond the inner one: 10 + 1.6 = 11.6.
  EXPECT_NEAR(chart->_calcPos[1].y, 11.6f, 1e-5f);
  EXPECT_EQ(chart->_triangleIndex.Count(), 15);
  // Five triangles of three indices form the fan. The last one closes it by returning to point 1;
  // point 0 is the centre.
  EXPECT_EQ(chart->_triangleIndex[14], 1);
  Frames(1);
  // The centre and five points make 6 vertices, and each of the five sides adds a quad of 4,
  // giving 26.
  EXPECT_EQ(chart->VertexCount(), 6 + 5 * 4);
  const List<CanvasVertex> band = chart->GenerateQuad(chart->_calcInnerPos[1], chart->_calcInnerPos[2]);
  const Vector3 across = band[0].position - band[3].position;
  EXPECT_NEAR(std::sqrt(across.x * across.x + across.y * across.y), 1.6f, 1e-5f);
  EXPECT_GE(across.y, 0.0f);

  // Too few values keep the chart; two equal points make a band of no width rather than of NaN.
  chart->EasyRadar(List<float>{1, 2, 3, 4});
  // Six points are still those of the earlier five values and the centre.
  EXPECT_EQ(chart->_calcInnerPos.Count(), 6);
  for (const CanvasVertex& vertex : chart->GenerateQuad({1, 1, 0}, {1, 1, 0}))
    EXPECT_EQ(vertex.position, (Vector3{1, 1, 0}));
  // Indices from a script that name no vertex are left out of the mesh.
  chart->_triangleIndex = List<int32_t>{0, 1, 99};
  // Assigning the index list directly does not rebuild the mesh, so the rebuild is asked for here.
  chart->SetVerticesDirty();
  Frames(1);
  EXPECT_EQ(chart->Mesh().IndexCount() % 3, 0);
}

TEST_F(Widgets, RadarDrawsItsFilledPentagonInsideItsBand) {
  ASSERT_TRUE(StartDrawing()) << "the drawing service cannot start here";
  auto chart = Child("radar", root, {200, 100, 10, 10})->AddComponent<Radar>();
  chart->SetColor({0, 1, 0, 1});
  chart->_edgeColor = {1, 0, 0, 1};
  chart->_edgeWidth = 6;
  // Called after the edge width is set, because the outer points are worked out from it here.
  chart->EasyRadar(List<float>{80, 60, 80, 60, 80});
  Draw("radar");
  // The centre is filled, the first value's point straight up lies on the band, and outside the chart is empty.
  EXPECT_EQ(At(200, 100), Color8(0, 255, 0, 255));
  // The first value is 80 and the edge 6, so above the centre the band runs from y = 180 to 186,
  // and 190 is already outside.
  EXPECT_EQ(At(200, 180), Color8(255, 0, 0, 255));
  EXPECT_EQ(At(200, 190), Color8(0, 0, 0, 255));
  EXPECT_EQ(At(380, 20), Color8(0, 0, 0, 255));
}

}  // namespace
}  // namespace Orrin::Script
