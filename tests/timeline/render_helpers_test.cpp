// The render helpers and the playable-template clip, on real renderers, textures, frames and the template pool.

#include <string>
#include <vector>

#include "base/scene_object_pool.h"
#include "core/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/runtime.h"
#include "engine/timeline/stock_tracks.h"
#include "fixture.h"
#include "timeline/playable_clips.h"
#include "timeline/render_helpers.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

/// Collects the log lines of one type while alive.
class LogLines {
 public:
  // The listener captures `this`, so a copied LogLines would still write to the original's lines.
  // It is kept as a member because the destructor must remove the same listener that was added
  // here.
  explicit LogLines(LogType type)
      : listener_([this, type](const std::string& message, const std::string&, LogType got) {
          if (got == type) lines.push_back(message);
        }) {
    AddLogListener(listener_);
  }
  ~LogLines() { RemoveLogListener(listener_); }
  std::vector<std::string> lines;

 private:
  LogListener listener_;
};

class RenderHelpers : public TimelineTest {
 protected:
  // Play mode is global to the process. Restoring it here rather than at the end of a test also
  // covers a test that an ASSERT ends early.
  ~RenderHelpers() override { Runtime::SetPlaying(true); }
};

TEST_F(RenderHelpers, MaterialPropertiesGoToTheMaterialCopyInPlayAndToABlockOutsideIt) {
  auto object = New<SceneObject>("effect");
  auto renderer = object->AddComponent<MeshRenderer>();
  auto shared = New<Material>();
  renderer->SetSharedMaterial(shared);
  // The object is inactive while the helper is added and filled, so the values are in place before
  // the activation that applies them.
  object->SetActive(false);
  auto helper = object->AddComponent<MaterialPropertyHelper>();
  helper->SetFloatValue("_Glow", 0.25f);
  helper->SetFloatValue("_Glow", 0.5f);
  helper->SetFloatValue("_Fade", 1.0f);
  // Three calls leave two entries: the second _Glow overwrites 0.25 with 0.5 in place at index 0,
  // and _Fade follows it.
  ASSERT_EQ(helper->propertySet.Count(), 2) << "a second value for a name replaces the first";
  EXPECT_FLOAT_EQ(helper->propertySet[0]->value, 0.5f);

  object->SetActive(true);  // play mode: the renderer's own copy
  EXPECT_FLOAT_EQ(renderer->GetMaterial()->GetFloat("_Glow"), 0.5f);
  // Other renderers may use the shared material, so a value written there would show on all of
  // them.
  EXPECT_FALSE(shared->HasProperty("_Glow"));

  object->SetActive(false);
  Runtime::SetPlaying(false);
  // The renderer still has its own material copy from the first half. Clearing the block and
  // setting the shared material again makes the second half start clean, so a _Fade found later
  // can only come from the new activation.
  renderer->SetPropertyBlock(nullptr);
  renderer->SetSharedMaterial(shared);
  object->SetActive(true);  // outside play mode: a property block, the materials untouched
  EXPECT_FLOAT_EQ(renderer->GetPropertyBlock()->GetFloat("_Fade"), 1.0f);
  EXPECT_FALSE(shared->HasProperty("_Fade"));
  object->SetActive(false);
  EXPECT_FALSE(renderer->GetPropertyBlock()->HasProperty("_Fade")) << "a disable drops the whole block";
  EngineObject::DestroyNow(object);
}

// The tool is one instance for the whole process and keeps textures by name, so the test must
// release what it asked for before it ends.
TEST_F(RenderHelpers, RenderToolKeepsOneTexturePerNameWhileItsSizeHolds) {
  auto tool = RenderObjectTool::GetInstance();
  EXPECT_EQ(tool, RenderObjectTool::GetInstance());
  {
    LogLines errors(LogType::Error);
    // A null camera is refused with one logged error and a null texture.
    EXPECT_FALSE(tool->RenderSceneObject(nullptr, "portrait", 32, 32, nullptr));
    EXPECT_EQ(errors.lines, (std::vector<std::string>{"摄像机不能设置为空"}));
  }
  auto camera = New<SceneObject>("camera")->AddComponent<Camera>();
  // The count of temporary textures is global and may not start at zero, so the checks below
  // compare against this baseline.
  int32_t inUse = RenderTexture::TemporaryInUse();
  Ref<RenderTexture> first = tool->RenderSceneObject(nullptr, "portrait", 32, 32, camera);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Name(), "portrait");
  EXPECT_FALSE(camera->targetTexture) << "the camera's own target is given back";
  EXPECT_EQ(tool->RenderSceneObject(nullptr, "portrait", 32, 32, camera), first);
  // The same name at another size replaces the stored texture. Two were taken by now, 32 × 32 and
  // 64 × 48, yet the count is only one above the baseline.
  Ref<RenderTexture> larger = tool->RenderSceneObject(nullptr, "portrait", 64, 48, camera);
  EXPECT_EQ(larger->Width(), 64);
  EXPECT_EQ(larger->Height(), 48);
  EXPECT_EQ(RenderTexture::TemporaryInUse(), inUse + 1) << "the texture of the old size went back";
  tool->ReleaseRenderTexture("portrait");
  // Releasing a name that is no longer held does nothing. If it gave the texture back twice, the
  // count would not match the baseline.
  tool->ReleaseRenderTexture("portrait");
  EXPECT_EQ(RenderTexture::TemporaryInUse(), inUse);
  // Only the camera component was kept in a variable, so its object is reached through Owner().
  EngineObject::DestroyNow(camera->Owner());
}

TEST_F(RenderHelpers, SortingOrdersAreListedOnceAndChangedWithALogLine) {
  auto root = New<SceneObject>("figure");
  auto body = root->AddComponent<MeshRenderer>();
  body->sortingOrder = 3;
  auto hidden = New<SceneObject>("cape");
  hidden->SetParent(root, false);
  hidden->SetActive(false);
  hidden->AddComponent<SpriteRenderer>()->sortingOrder = 7;
  auto helper = root->AddComponent<SkinnedMeshRendererHelper>();
  helper->FindAllMeshRenderer();
  // Without emptying the list first, this second search would leave four entries instead of two.
  helper->FindAllMeshRenderer();
  ASSERT_EQ(helper->list.Count(), 2) << "inactive renderers count, and the list is emptied first";
  EXPECT_EQ(helper->list[1]->order, 7);

  LogLines info(LogType::Log);
  // An entry takes its order from the renderer when it is found, here 3. With both values equal,
  // ChangeOrder logs nothing, which is why the check below expects a single line for two calls.
  helper->list[0]->ChangeOrder();  // already 3: nothing
  helper->list[0]->order = 5;
  helper->list[0]->ChangeOrder();
  EXPECT_EQ(body->sortingOrder, 5);
  EXPECT_EQ(info.lines, (std::vector<std::string>{"Change order in:figure new:5 ,old:3"}));

  helper->select = body;
  // Edit is filled from the selected renderer's present order, so it reads the 5 just written and
  // not the original 3.
  helper->ChangeRenderer();
  EXPECT_EQ(helper->Edit->order, 5);
  helper->SeqSorter();
  // The result is read from the renderer itself, not from the entry: the cape's order goes from 7
  // to 200.
  EXPECT_EQ(helper->list[1]->mr->sortingOrder, 200);
  EngineObject::DestroyNow(root);
}

TEST_F(RenderHelpers, RotateTurnsAHundredDegreesPerScaledSecond) {
  // With a fixed step of 1/30 s, thirty frames make exactly one second and the expected turn is
  // 100 degrees, whatever the speed of the machine.
  Time::SetClock(std::make_unique<SteppedClock>(1.0 / 30.0));
  auto spinner = New<SceneObject>("spinner");
  spinner->AddComponent<Rotate>();
  Frames(1);  // starts, and turns by its first frame
  float start = spinner->GetTransform()->EulerAngles().y;
  Frames(30);
  // The angle starts near 3.3 degrees after the first frame and ends near 103.3, well below 360,
  // so the plain difference needs no wrap handling.
  EXPECT_NEAR(spinner->GetTransform()->EulerAngles().y - start, 100.0f, 0.01f);
  // At a time scale of 0 the scaled frame time is 0. Frames still run, but each adds no rotation.
  Time::SetTimeScale(0.0f);
  float stopped = spinner->GetTransform()->EulerAngles().y;
  Frames(5);
  EXPECT_NEAR(spinner->GetTransform()->EulerAngles().y, stopped, 1e-4f);
  EngineObject::DestroyNow(spinner);
}

class PlayableTemplate : public TimelineTest {
 protected:
  // The clip takes its instances from the template pool, so the pool must exist, with its particle
  // driver type active, before a test plays anything.
  PlayableTemplate() {
    Base::SceneObjectPool::Initialize();
    Base::SceneObjectPool::GetTemplatePool()->SetActive(Base::PoolType::ParticleSystemDriver, true);
  }
  // This runs before the base fixture's destructor. The test therefore stops the director itself,
  // while the pool can still take the instance back.
  ~PlayableTemplate() override { Base::SceneObjectPool::Destroy(); }
};

TEST_F(PlayableTemplate, ShowsOneInstanceUnderItsReferenceUntilTheGraphStops) {
  auto effect = New<SceneObject>("spark");
  auto parent = New<SceneObject>("hand");
  // The clip holds only the name "hand" as its source. The director's reference table turns that
  // name into the parent object when the clip plays.
  director->SetReferenceValue("hand", parent);
  auto clip = AddClip<PlayableTemplateAsset>(AddTrack<PlayableTrack>(), 0.15, 1.0);
  clip->template_->templateObject = effect;
  clip->source = "hand";
  Play();
  Frames(2);
  EXPECT_EQ(parent->ChildCount(), 0) << "nothing before the clip starts";
  // The clip starts at 0.15 s: the two frames before stay short of it, and this third one passes
  // it.
  Frames(1);
  ASSERT_EQ(parent->ChildCount(), 1);
  Ref<SceneObject> first = parent->GetChild(0);

  // Paused and resumed, the clip plays again: its first instance goes back before it takes another.
  director->Pause();
  director->Resume();
  Frames(1);
  // A resumed clip that took a new instance without returning the old one would leave two children
  // here.
  EXPECT_EQ(parent->ChildCount(), 1);
  EXPECT_EQ(parent->GetChild(0), first) << "the pool hands the instance it got back";

  director->Stop();
  EXPECT_EQ(parent->ChildCount(), 0) << "the graph's stop gives the instance back";

  // Without a reference the instance has no parent.
  clip->source = "nobody";
  // The name "nobody" was never registered with the director, so the lookup finds no parent. The
  // clip still plays, but "hand" stays empty.
  Play();
  Frames(3);
  EXPECT_EQ(parent->ChildCount(), 0);
  director->Stop();
  EngineObject::DestroyNow(effect);
  EngineObject::DestroyNow(parent);
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
