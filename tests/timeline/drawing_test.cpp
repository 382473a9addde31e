// Skill effects drawn for real: a crazing effect clipped to its caster's stencil mask, and a jump-out copy that
// looks the same whether it is a fresh instance, one back from the character cache or one recycled by its pool.

#include <cstdlib>
#include <string>
#include <vector>

#include "base/cached_scene_object_pool.h"
#include "base/scene_object_pool.h"
#include "base/switches.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_jumpout_manager.h"
#include "battle/battle_player.h"
#include "battle/presentation/particle_config.h"
#include "battle/role.h"
#include "engine/assets/asset.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"
#include "engine/scene/dispatcher.h"
#include "fixture.h"
#include "timeline/jumpout_track.h"
#include "timeline/particle_tracks.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

/// Draws on the headless screen through an orthographic camera over (-kHalf, -kHalf) to (kHalf, kHalf), with the
/// battle template pool running. Screenshots go under the folder ORRIN_SCREENSHOTS names, when it is set.
class Drawing : public TimelineTest {
 protected:
  static constexpr int32_t kSize = 120;
  static constexpr float kHalf = 3.0f;

  Drawing() {
    started = Graphics::Start(kSize, kSize);
    Base::SceneObjectPool::Initialize();
    Base::SceneObjectPool::GetTemplatePool()->SetActive(Base::PoolType::ParticleSystemDriver, true);
    eye = New<SceneObject>("camera");
    eye->GetTransform()->SetPosition({0, 0, -10});
    camera = eye->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kHalf;
    camera->backgroundColor = Color(0, 0, 0, 1);
    shelf = New<SceneObject>("shelf");  // templates wait inactive; their copies come out active, as authored
    shelf->SetActive(false);
  }
  ~Drawing() override {
    EngineObject::DestroyNow(shelf);
    EngineObject::DestroyNow(eye);
    Base::SceneObjectPool::Destroy();
    Graphics::Stop();
  }

  /// The pixel at world point (x, y) of the last frame drawn.
  Color8 At(float x, float y) const {
    auto px = static_cast<int32_t>((x + kHalf) / (2 * kHalf) * kSize);
    auto py = static_cast<int32_t>((y + kHalf) / (2 * kHalf) * kSize);
    const uint8_t* p = screen->Pixels().Data() + (static_cast<size_t>(kSize - 1 - py) * kSize + px) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  /// One frame run and drawn, and its pixels.
  std::vector<uint8_t> Draw(const std::string& name) {
    Frames(1);
    screen = Graphics::ReadScreen();
    if (const char* folder = std::getenv("ORRIN_SCREENSHOTS"))
      Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
    const Bytes& pixels = screen->Pixels();
    return {pixels.Data(), pixels.Data() + pixels.Size()};
  }

  /// A material of the sprite shader with the stencil settings a stencil-aware effect shader declares.
  static Ref<Material> StencilMaterial(int32_t reference, CompareFunction compare, StencilOp op) {
    auto material = New<Material>("Sprites/Default");
    material->SetInt(ShaderProperty::kStencil, reference);
    material->SetInt(ShaderProperty::kStencilComp, static_cast<int32_t>(compare));
    material->SetInt(ShaderProperty::kStencilOp, static_cast<int32_t>(op));
    return material;
  }

  /// A square sprite of `width` × `height` world units in one colour, pivot in the middle.
  static Ref<Sprite> SolidSprite(Color8 color, int32_t width, int32_t height) {
    constexpr int32_t kPixelsPerUnit = 4;
    const int32_t w = width * kPixelsPerUnit, h = height * kPixelsPerUnit;
    Bytes pixels = Bytes::Zeroed(static_cast<size_t>(w * h * 4));
    for (int32_t i = 0; i < w * h; ++i) {
      pixels[static_cast<size_t>(i * 4)] = color.r;
      pixels[static_cast<size_t>(i * 4 + 1)] = color.g;
      pixels[static_cast<size_t>(i * 4 + 2)] = color.b;
      pixels[static_cast<size_t>(i * 4 + 3)] = color.a;
    }
    auto sprite = New<Sprite>();
    sprite->texture = New<Texture>(w, h, pixels);
    sprite->pixelsPerUnit = kPixelsPerUnit;
    return sprite;
  }

  /// A slot at (x, 0) whose 2 × 2 mask writes the stencil bit of `maskId` without drawing colour.
  static Ref<Battle::BattleActorNode> MaskedSlot(float x, int32_t maskId) {
    auto slot = New<SceneObject>("slot");
    slot->GetTransform()->SetPosition({x, 0, 0});
    auto node = slot->AddComponent<Battle::BattleActorNode>();
    node->MaskID = maskId;
    auto mask = New<SceneObject>("mask");
    mask->SetParent(slot, false);
    auto quad = New<Mesh>();
    quad->vertices.AddRange({Vector3(-1, -1, 0), Vector3(-1, 1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0)});
    quad->uv.AddRange({Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)});
    quad->SetTriangles({0, 1, 2, 0, 2, 3});
    mask->AddComponent<MeshFilter>()->mesh = quad;
    auto material = StencilMaterial(1 << maskId, CompareFunction::Always, StencilOp::Replace);
    material->SetInt(ShaderProperty::kColorMask, 0);
    auto renderer = mask->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(material);
    renderer->sortingOrder = -1;
    return node;
  }

  bool started = false;
  Ref<SceneObject> eye;
  Ref<Camera> camera;
  Ref<SceneObject> shelf;
  Ref<Texture> screen;
};

TEST_F(Drawing, ACrazingEffectShowsInsideItsCastersMaskAndNowhereElse) {
  ASSERT_TRUE(started);
  Base::Config::EnableCrazingBehaviour = true;
  Ref<Battle::BattleActorNode> caster = MaskedSlot(-1, 3);
  Ref<Battle::BattleActorNode> neighbour = MaskedSlot(1, 1);

  // The effect's rig stands its cast part at the caster: one still green particle of 3.5 units across, which
  // reaches past the caster's mask into the neighbour's and into unmasked space.
  auto rig = New<SceneObject>("crazing");
  rig->SetParent(shelf, false);
  rig->AddComponent<ParticleSystem>()->maxParticles = 0;
  auto cast = New<SceneObject>("cast");
  cast->SetParent(rig, false);
  auto system = cast->AddComponent<ParticleSystem>();
  system->playOnCreate = false;
  system->startSpeed = 0.0f;
  system->startSize = 3.5f;
  system->startLifetime = 100.0f;
  system->startColor = Color(0, 1, 0, 1);
  system->rateOverTime = 10.0f;
  system->maxParticles = 1;
  cast->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(
      StencilMaterial(0, CompareFunction::Always, StencilOp::Keep));
  auto config = rig->AddComponent<Battle::ParticleConfig>();
  config->sourceEffect = cast;

  auto track = AddTrack<::CrazingTrack>();
  track->source = caster;
  AddClip<::CrazingClip>(track, 0.0, 2.0)->template_->templateObject = rig;
  Play();
  Frames(3);
  Ref<::ParticleSystemDriver> driver;
  for (const Ref<Playable>& playable : director->GetGraph()->Playables())
    if (auto found = Cast<::CrazingBehaviour>(playable->GetBehaviour()); found && found->drivers.Count() == 1)
      driver = found->drivers[0];
  ASSERT_TRUE(driver);
  Ref<Material> drawn = driver->instance->Find("cast")->FindComponent<ParticleSystemRenderer>()->GetMaterial();
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencil), 8);
  EXPECT_EQ(drawn->GetInt(ShaderProperty::kStencilComp), 3);

  Draw("crazing_in_caster_mask");
  EXPECT_EQ(At(-1, 0), Color8(0, 255, 0));
  EXPECT_EQ(At(-1.8f, 0.8f), Color8(0, 255, 0));
  EXPECT_EQ(At(0.4f, 0), Color8(0, 0, 0)) << "the particle reaches the neighbour's mask, which has another bit";
  EXPECT_EQ(At(-2.4f, 0), Color8(0, 0, 0)) << "and past the caster's mask into unmasked space";
  EXPECT_EQ(At(-1, 1.4f), Color8(0, 0, 0));
  director->Stop();
  Base::Config::EnableCrazingBehaviour = false;
  EngineObject::DestroyNow(caster->Owner());
  EngineObject::DestroyNow(neighbour->Owner());
}

/// A battle whose jump-out copies come from the character cache, whose pool loads them from a stand-in for the
/// asset loader: a red card of 1 × 2 units.
class JumpoutDrawing : public Drawing {
 protected:
  JumpoutDrawing() {
    hero = New<SceneObject>("hero");
    hero->SetParent(shelf, false);
    auto art = New<SceneObject>("art");  // the artwork below the card's root, as authored
    art->SetParent(hero, false);
    auto sprite = art->AddComponent<SpriteRenderer>();
    sprite->sprite = SolidSprite({255, 0, 0}, 1, 2);
    sprite->SetSharedMaterial(New<Material>("Sprites/Actor"));
    hero->AddComponent<Battle::CardConfig>()->size = {1, 2};
    Base::SceneObjectPool::SetAssetLoading({[this](const std::string&, const std::string&, Base::ObjectCallback done) {
                                              Ref<EngineObject> found = hero;
                                              Dispatcher::Post([done, found] { done(found); });
                                            },
                                            [](const std::string&, bool) {}});

    battle = New<SceneObject>("battle");
    auto hub = battle->AddComponent<Battle::BattleComponentHub>();
    auto actors = New<SceneObject>("actors");
    actors->SetParent(battle, false);
    auto manager = actors->AddComponent<Battle::BattleActorManager>();
    manager->hub = hub;
    manager->sceneBounds = Box::FromMinMax({-3, -3, -1}, {3, 3, 1});
    auto jumps = New<SceneObject>("jumps");
    jumps->SetParent(battle, false);
    auto jumpouts = jumps->AddComponent<Battle::BattleJumpoutManager>();
    jumpouts->lower = Box::FromMinMax({-0.5f, -1, 0}, {0.5f, 1, 0});
    jumpouts->upper = jumpouts->lower;
    hub->jumpoutManager = jumpouts;
    player = New<SceneObject>("player")->AddComponent<Battle::BattlePlayer>();
    auto role = New<Battle::Role>(player);
    role->res = "heroes/hero";
    actor.node->manager = manager;
    actor.node->role = role;
    actor.node->Position = 1;

    auto track = AddTrack<::JumpoutTrack>();
    director->SetBinding(track, actor.node);
    auto clip = AddClip<::JumpoutClip>(track, 0.0, 1.0);
    auto& outer = clip->template_->outter;
    outer.alphaCurve = Curve::Constant(1.0f);
    outer.scaleCurve = Curve::Linear(0.0f, 1.0f, 1.0f, 2.0f);
    outer.scaleFactor = 1.0f;
    outer.alphaLayer = kAllLayers;
    auto& inner = clip->template_->inner;
    inner.alphaCurve = Curve::Constant(1.0f);
    inner.scaleCurve = Curve::Constant(1.0f);
    inner.scaleFactor = 1.0f;
    inner.alphaLayer = kAllLayers;
    clip->template_->jumpoutLayer = kAllLayers;
  }
  ~JumpoutDrawing() override {
    EngineObject::DestroyNow(battle);
    EngineObject::DestroyNow(player->Owner());
  }

  /// One cast, drawn at the middle of its clip, then stopped.
  std::vector<uint8_t> CastAndDrawMidClip(const std::string& name) {
    Play();
    Frames(5);  // 0 to 0.4 s; the next frame is at 0.5 s
    std::vector<uint8_t> pixels = Draw(name);
    director->Stop();
    return pixels;
  }

  Actor actor;  // its own card draws nothing
  Ref<SceneObject> hero;
  Ref<SceneObject> battle;
  Ref<Battle::BattlePlayer> player;
};

TEST_F(JumpoutDrawing, ACachedOrRecycledCopyLooksLikeTheFirstAtMidClip) {
  ASSERT_TRUE(started);
  std::vector<uint8_t> first = CastAndDrawMidClip("jumpout_first");
  EXPECT_EQ(At(0, 0), Color8(255, 0, 0)) << "the copy is drawn";
  EXPECT_EQ(At(0, 1.3f), Color8(255, 0, 0)) << "at one and a half times its fitted size";
  EXPECT_EQ(At(0, 1.7f), Color8(0, 0, 0));
  EXPECT_EQ(At(1.2f, 0), Color8(0, 0, 0));

  std::vector<uint8_t> cached = CastAndDrawMidClip("jumpout_cached");  // the copy given back at the first stop
  EXPECT_TRUE(cached == first) << "a copy from the cache, on the reused jump-out node";

  Base::SceneObjectPool::ClearAllCachePool();  // the copy goes back to its pool, inactive
  std::vector<uint8_t> recycled = CastAndDrawMidClip("jumpout_recycled");
  EXPECT_TRUE(recycled == first) << "a copy recycled by its pool";
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
