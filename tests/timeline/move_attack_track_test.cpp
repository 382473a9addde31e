// The move-attack snapshot: its flight past the target, its reshaped plane, its turn on degenerate directions,
// and what the graph's stop puts back.

#include <cmath>
#include <functional>

#include "base/switches.h"
#include "battle/presentation/node_snapshot_manager.h"
#include "core/hook.h"
#include "fixture.h"
#include "timeline/move_attack_track.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;
using SnapshotInfo = Battle::NodeSnapshotManager::SnapshotInfo;

/// An attacker at the origin facing right whose snapshot is a 2 × 2 plane, and a target at x = 4 in slot 7.
class MoveAttack : public TimelineTest {
 protected:
  // The corners are given as vertices, as normalized positions and as four named points, and all
  // three must describe the same square. Both lists run top left, top right, bottom left, bottom
  // right, the order ExpectVertices is given its corners in.
  MoveAttack() {
    Base::Config::EnableMoveAttackBehaviour = true;
    target.slot->GetTransform()->SetPosition({4, 0, 0});
    attacker.node->torward = {1, 0, 0};
    attacker.node->snapshotManager = attacker.slot->AddComponent<Battle::NodeSnapshotManager>();
    shot = New<SnapshotInfo>();
    shot->displaySceneObject = New<SceneObject>("display");
    shot->displaySceneObject->SetActive(false);
    shot->displaySceneObject->AddComponent<MeshRenderer>();
    shot->mesh = New<Mesh>();
    shot->vertices = List<Vector3>{{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    shot->mesh->vertices = shot->vertices;
    shot->normalizedPos = List<Vector2>{{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    shot->tlPos = {-1, 1, 0};
    shot->trPos = {1, 1, 0};
    shot->blPos = {-1, -1, 0};
    shot->brPos = {1, -1, 0};
    shot->localScale = Vector3::One();
    // Answers each Snapshot call with the one shot built above, so the tests can look at the very
    // object the behaviour moves and reshapes. The lambda captures this, so the hook must be
    // cleared before the fixture goes.
    Hooks::Set(Battle::NodeSnapshotManager::StaticClass(), "Snapshot", New<LambdaTarget>([this](CallFrame& frame) {
                 frame.Push(*frame.signature->result, Arg::ObjectRef(shot.Get()));
               }));

    auto track = AddTrack<::MoveAttackTrack>();
    director->SetBinding(track, attacker.slot->GetTransform());
    track->source = attacker.node;
    track->dest = List<Ref<Battle::BattleActorNode>>{target.node};
    track->targetPosSet = List<int32_t>{7};
    clip = AddClip<::MoveAttackClip>(track, 0.0, 1.0);
    curves = New<Battle::MoveAttackConfig>();
    // Constant curves make the expected values independent of the frame's time. A move of 1.2 over
    // the 4 units to the target ends at x = 4.8.
    curves->moveCurve = Curve::Constant(1.2f);
    curves->innerAlphaCurve = Curve::Constant(0.25f);
    curves->scaleCurve = Curve::Constant(1.0f);
    curves->topWidthCurve = Curve::Constant(0.5f);
    curves->bottomWidthCurve = Curve::Constant(1.0f);
    curves->heightCurve = Curve::Constant(2.0f);
    curves->cardAlphaLayer = kAllLayers;
    clip->template_->moveAttackConfig = curves;
  }
  // The hook and the switch are static state that outlives the fixture; left set, they would
  // change how later tests in the same process behave.
  ~MoveAttack() override {
    Hooks::Clear(Battle::NodeSnapshotManager::StaticClass(), "Snapshot");
    Base::Config::EnableMoveAttackBehaviour = false;
    EngineObject::DestroyNow(shot->displaySceneObject);
  }

  // Compares x and y only. A wrong count ends just this helper, before an index could run past the
  // mesh, and the calling test goes on.
  void ExpectVertices(const std::vector<Vector3>& expected) {
    ASSERT_EQ(shot->mesh->vertices.Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      Vector3 got = shot->mesh->vertices[static_cast<int32_t>(i)];
      EXPECT_NEAR(got.x, expected[i].x, 1e-5f) << i;
      EXPECT_NEAR(got.y, expected[i].y, 1e-5f) << i;
    }
  }

  Actor attacker, target;
  Ref<SnapshotInfo> shot;
  Ref<::MoveAttackClip> clip;
  Ref<Battle::MoveAttackConfig> curves;
};

TEST_F(MoveAttack, TheSnapshotFliesPastTheTargetAndItsPlaneNarrowsAtTheTop) {
  Play();
  Frames(2);
  Ref<Transform> plane = shot->displaySceneObject->GetTransform();
  EXPECT_TRUE(shot->displaySceneObject->IsActiveSelf());
  EXPECT_NEAR(plane->Position().x, 4.8f, 1e-5f);
  // The top width of 0.5 brings the upper corners from ±1 to ±0.5, and the height curve lifts that
  // edge from 1 to 1.5. The bottom edge keeps its width and its place at y = -1.
  ExpectVertices({{-0.5f, 1.5f, 0}, {0.5f, 1.5f, 0}, {-1, -1, 0}, {1, -1, 0}});
  EXPECT_FLOAT_EQ(attacker.piece->color.a, 0.25f);

  director->Stop();
  EXPECT_FALSE(shot->displaySceneObject->IsActiveSelf());
  EXPECT_EQ(plane->Position(), Vector3::Zero());
  ExpectVertices({{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}});
  EXPECT_FLOAT_EQ(attacker.piece->color.a, 1.0f);
}

// With a downward facing the lower edge takes the 0.5 width and moves out to y = -1.5, while the
// upper edge stays as it was.
TEST_F(MoveAttack, AnAttackerFacingDownSwapsTheWidthsOfItsEdges) {
  attacker.node->torward = {1, -1, 0};
  Play();
  Frames(2);
  ExpectVertices({{-1, 1, 0}, {1, 1, 0}, {-0.5f, -1.5f, 0}, {0.5f, -1.5f, 0}});
  director->Stop();
}

TEST_F(MoveAttack, TurningOnOneselfOrToTheOppositeSideStaysFinite) {
  curves->rotateTargetCurve = Curve::Constant(1.0f);
  // At the attacker's own place the direction has no length to normalize; at x = -4 it is exactly
  // opposite to the facing, where a half turn has no unique axis. Either could yield NaN.
  for (Vector3 at : {Vector3{0, 0, 0}, Vector3{-4, 0, 0}}) {
    target.slot->GetTransform()->SetPosition(at);
    Play();
    Frames(2);
    Quaternion rotation = shot->displaySceneObject->GetTransform()->Rotation();
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                std::isfinite(rotation.w))
        << at.x;
    for (Vector3 vertex : shot->mesh->vertices) EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
    director->Stop();
  }
}

TEST_F(MoveAttack, TheAttackersTableForTheTargetsSlotWinsAndNothingRunsWhileSwitchedOff) {
  auto entry = [](int32_t slot, float move) {
    Ref<Battle::BattleActorMoveAttackCfg> row = New<Battle::BattleActorMoveAttackCfg>();
    row->targetLayoutPos = slot;
    row->moveAttackConfig = New<Battle::MoveAttackConfig>();
    row->moveAttackConfig->moveCurve = Curve::Constant(move);
    return row;
  };
  // The row for slot 3 comes first, so taking the first row would give x = 1, and the clip's own
  // curve 4.8. Only the slot 7 row gives 0.5 × 4 = 2.
  attacker.node->actorMoveAttackCfg = List<Ref<Battle::BattleActorMoveAttackCfg>>{entry(3, 0.25f), entry(7, 0.5f)};
  Play();
  Frames(2);
  EXPECT_NEAR(shot->displaySceneObject->GetTransform()->Position().x, 2.0f, 1e-5f) << "the slot-7 set";
  director->Stop();

  // The stop above left the display object inactive, so finding it inactive after two more frames
  // shows that this cast never turned it on.
  Base::Config::EnableMoveAttackBehaviour = false;
  attacker.node->actorMoveAttackCfg = nullptr;
  Play();
  Frames(2);
  EXPECT_FALSE(shot->displaySceneObject->IsActiveSelf());
  director->Stop();
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
