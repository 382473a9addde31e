// Participants and the layout and background loaders, loading through the scene-object pools and a layout template
// copied as the content loader copies one: the choice, the slot remap, the character cache, weapons, states, and
// results that arrive after the task was unloaded.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "base/scene_object_pool.h"
#include "base/template_object_pool.h"
#include "battle/battle_actor_manager.h"
#include "battle/battle_actor_node.h"
#include "battle/battle_background_directory.h"
#include "battle/battle_background_loader.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_layout_descriptor.h"
#include "battle/battle_layout_directory.h"
#include "battle/battle_layout_loader.h"
#include "battle/battle_player.h"
#include "battle/battle_weapon_manager.h"
#include "battle/episode_action.h"
#include "battle/presentation/battle_bubble_data.h"
#include "battle/presentation/battle_hud.h"
#include "battle/presentation/battle_hud_data.h"
#include "battle/presentation/battle_hud_manager.h"
#include "battle/presentation/card.h"
#include "battle/presentation/card_config.h"
#include "battle/role.h"
#include "core/log.h"
#include "engine/audio/audio.h"
#include "engine/render/renderer.h"
#include "engine/scene/dispatcher.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/director.h"
#include "engine/timeline/stock_tracks.h"

namespace Orrin::Battle {
namespace {

using Engine::SceneObject;

// Checks what loading leaves on the player, the slots and the pools when asset requests are
// answered with templates built in code. A test puts templates in the loader's map, calls Load and
// runs frames until the posted result has arrived, so calls made with no frame between them come
// before that result. The fixture installs the clock, the loader and one player, and LoadLayout
// has to run before a test uses Slot, Cached or the hub. The tests then compare object identities
// and probe the pools to see where an instance ended up.
constexpr const char* kKnight = "heroes/knight";

Ref<SceneObject> Child(const Ref<SceneObject>& parent, const std::string& name) {
  auto child = New<SceneObject>(name);
  child->SetParent(parent, false);
  return child;
}

/// Stands in for the asset loader: hands out the templates it was given by bundle name at the next frame.
struct TemplateLoader {
  // Keyed by bundle name alone, since the second string of a request is ignored. A bundle with no
  // entry is answered with null rather than with an error.
  std::map<std::string, Ref<SceneObject>> templates;
  int loads = 0;

  // The returned callbacks capture this, so the loader has to stay alive and in place for as long
  // as requests can still be made through them.
  Base::SceneObjectPool::AssetLoading Loading() {
    return {[this](const std::string& bundle, const std::string&, Base::ObjectCallback done) {
              ++loads;
              // The count check comes first because operator[] would insert an empty entry for an
              // unknown bundle.
              Ref<Engine::EngineObject> found = templates.count(bundle) ? templates[bundle] : nullptr;
              // Posting instead of calling done directly leaves a gap between request and result,
              // and the tests of late arrivals need that gap. The template is captured by value,
              // so a later change to the map does not alter a request already under way.
              Engine::Dispatcher::Post([done, found] { done(found); });
            },
            [](const std::string&, bool) {}};
  }
};

class ParticipantLoading : public ::testing::Test {
 protected:
  ParticipantLoading() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    // Members are initialised before the constructor body runs, so the listener already holds its
    // lambda here.
    AddLogListener(listener);
    Base::SceneObjectPool::SetAssetLoading(loader.Loading());
    Base::SceneObjectPool::Initialize();
    auto battle = New<SceneObject>("battle");
    player = battle->AddComponent<BattlePlayer>();
    // The seed is fixed so that a test can build a second source with 42 and follow the draws one
    // by one.
    player->random = New<BattleRandom>(42);
    player->layoutDirectory = New<BattleLayoutDirectory>();
    player->layoutDirectory->directory = "layouts";
    // Two of the four names contain F2_F3B1, which suits the six slots LoadLayout occupies, so the
    // automatic choice has two candidates and draws between them.
    for (const char* name : {"a_F3_F3B3_x", "a_F2_F3B1_x", "b_F2_F3B1_y", "a_F2_x"})
      player->layoutDirectory->names.Add(name);
    layoutLoader = New<BattleLayoutLoader>();
    layoutLoader->player = player;
    loader.templates["layouts/a_F2_F3B1_x.template"] = LayoutTemplate();
    // Both candidates share one template object, so the load succeeds whichever of them is drawn.
    // The keys are the directory, a slash, the name and ".template".
    loader.templates["layouts/b_F2_F3B1_y.template"] = loader.templates["layouts/a_F2_F3B1_x.template"];
    loader.templates[kKnight] = CharacterTemplate();
  }
  ~ParticipantLoading() override { RemoveLogListener(listener); }

  /// A layout as content authors one: twelve slot nodes with a director and an audio source each (slot 1 with a
  /// HUD), two weapon nodes, a descriptor that maps every slot to its own node, and the "Background" object.
  static Ref<SceneObject> LayoutTemplate() {
    auto root = New<SceneObject>("layout");
    // The root is made inactive before any component is added, so nothing in the template is
    // active in the hierarchy; a loaded copy is expected to be active.
    root->SetActive(false);
    auto hub = root->AddComponent<BattleComponentHub>();
    // The background loader's result is expected under the object of this name, so renaming it
    // breaks the background test.
    Child(root, "Background");
    auto rows = Child(root, "Node");
    auto actors = rows->AddComponent<BattleActorManager>();
    auto descriptor = rows->AddComponent<BattleLayoutDescriptor>();
    // Builds one place where a participant can stand. The director and the audio source sit on the
    // same object as the node because a loaded role is expected to take both from its node's
    // owner.
    const auto node = [](const Ref<SceneObject>& parent, const std::string& name) {
      auto object = Child(parent, name);
      object->AddComponent<Engine::Director>();
      object->AddComponent<Engine::AudioSource>();
      return object->AddComponent<BattleActorNode>();
    };
    // The index in nodeList equals the slot number and nodeMap is the identity, so slot 7 maps to
    // entry 7. The nodes' Position is not set here, yet the first test expects 7 on the loaded
    // copy.
    for (int32_t slot = 0; slot < 12; ++slot) {
      auto slotNode = node(rows, "slot" + std::to_string(slot));
      slotNode->manager = actors;
      actors->nodeList.Add(slotNode);
      descriptor->nodeMap.Add(slot);
    }
    auto hudRoot = Child(root, "Hud");
    hudRoot->AddComponent<BattleHudManager>();
    // Slot 1 is the only one with a HUD, which is why the test that checks HUD data places its
    // actor there.
    actors->nodeList[1]->Hud = Child(hudRoot, "hud1")->AddComponent<BattleHud>();
    auto weaponRow = Child(root, "Weapons");
    auto weapons = weaponRow->AddComponent<BattleWeaponManager>();
    weapons->leftWeapon = node(weaponRow, "left");
    weapons->rightWeapon = node(weaponRow, "right");
    // These references point inside the template. In a copy they must lead to the copy's own
    // objects, which the first test checks through the manager of slot 7.
    hub->actorManager = actors;
    hub->weaponManager = weapons;
    return root;
  }
  // The character carries no director or audio source of its own, so those a loaded role holds can
  // only come from the slot.
  static Ref<SceneObject> CharacterTemplate() {
    auto root = New<SceneObject>("knight");
    root->SetActive(false);
    root->AddComponent<CardConfig>();
    Child(root, "body")->AddComponent<Engine::SpriteRenderer>();
    return root;
  }

  // Tests the condition before each frame, so one that already holds runs no frame at all. After
  // at most limit frames it is evaluated once more for the result, so the predicate must not have
  // side effects.
  template <class Predicate>
  bool FramesUntil(Predicate done, int limit = 20) {
    for (int i = 0; i < limit && !done(); ++i) Engine::Runtime::RunFrame();
    return done();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }
  // Occupies two slots below 6 and four from 6 upwards, then waits for the result. A failed ASSERT
  // returns only from this helper, not from the test that called it.
  void LoadLayout() {
    layoutLoader->path = "auto";
    for (int32_t slot : {0, 1, 6, 7, 8, 9}) layoutLoader->OccupiedPosition(slot);
    layoutLoader->Load();
    ASSERT_TRUE(FramesUntil([&] { return layoutLoader->IsLoaded(); }));
  }
  // Goes through the player's hub, which is null before the layout has loaded and again after it
  // is unloaded.
  Ref<BattleActorNode> Slot(int32_t slot) { return player->hub->actorManager->GetBattleActionNode(slot); }
  /// True when an instance of `bundle` waits in the character cache: a new participant then loads inside `Load`.
  bool Cached(const std::string& bundle, int32_t slot) {
    auto probe = New<Role>(player);
    probe->Init(99, bundle, slot);
    probe->Load();
    const bool cached = probe->IsLoaded();
    // Gives back what the probe took, so that asking does not change the cache. The answer has to
    // be read before this call, because Clear also ends the loaded state.
    probe->Clear();
    return cached;
  }
  // Counts the instances waiting directly under the pool root; one that has been handed out hangs
  // elsewhere and drops out of the count.
  static int32_t Pooled() { return Base::SceneObjectPool::PoolRoot()->ChildCount(); }
  Ref<Role> Actor(uint32_t id, int32_t slot) {
    auto role = New<Role>(player);
    role->Init(id, std::string(kKnight), slot);
    return role;
  }

  TemplateLoader loader;
  Ref<BattlePlayer> player;
  Ref<BattleLayoutLoader> layoutLoader;
  std::string warnings, errors;
  // Sorts messages by type and ignores the other types. Each message ends with a newline, so tests
  // search the text for a part of it.
  LogListener listener = [this](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings += message + "\n";
    if (type == LogType::Error) errors += message + "\n";
  };
};

TEST_F(ParticipantLoading, TheLayoutIsChosenLoadedUnderThePlayerAndKeptForAReplay) {
  auto twin = New<BattleRandom>(42);
  List<Ref<LoadingTask>> tasks;
  layoutLoader->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 0) << "no path, no layout task";
  LoadLayout();
  EXPECT_EQ(layoutLoader->GetResourceName(), "layouts/b_F2_F3B1_y.template");
  // Repeats on the twin the one draw the player's source made between the two candidates. Both
  // sources are now one draw in, which the comparison after the reload relies on.
  twin->Range(0, 2);
  const Ref<SceneObject> layout = layoutLoader->battle;
  ASSERT_TRUE(layout && player->hub);
  EXPECT_EQ(player->hub->Owner(), layout);
  EXPECT_EQ(player->hub->player, player);
  EXPECT_EQ(layout->GetParent(), player->Owner());
  EXPECT_TRUE(layout->IsActiveInHierarchy());
  EXPECT_EQ(player->hub->components.Count(), 3) << "actor, HUD and weapon managers joined the copy's hub";
  // A slot's node is found by its slot number and also carries that number itself.
  EXPECT_EQ(Slot(7)->Position, 7);
  EXPECT_EQ(Slot(7)->manager, player->hub->actorManager);

  layoutLoader->Unload();
  EXPECT_FALSE(player->hub);
  EXPECT_FALSE(layoutLoader->IsLoaded());
  EXPECT_FALSE(layoutLoader->layout[0]);
  EXPECT_EQ(Pooled(), 1);
  layoutLoader->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 1);
  // No slot is occupied again before this call. The path now holds the name chosen earlier instead
  // of "auto", so there is no new choice to make.
  layoutLoader->Load();
  ASSERT_TRUE(FramesUntil([&] { return layoutLoader->IsLoaded(); }));
  EXPECT_EQ(layoutLoader->battle, layout) << "the pooled instance comes back";
  EXPECT_EQ(player->random->Range(0, 1000), twin->Range(0, 1000)) << "a kept path draws nothing";

  // Valid slots run from 0 to 11, so 12 and -1 are the nearest values outside the range.
  layoutLoader->OccupiedPosition(12);
  layoutLoader->OccupiedPosition(-1);
  EXPECT_NE(warnings.find("Position is out of range"), std::string::npos);
}

TEST_F(ParticipantLoading, ALayoutThatArrivesAfterItsUnloadGoesBackToThePool) {
  // A full resource name replaces "auto", so this test needs neither occupied slots nor a random
  // draw.
  layoutLoader->path = "layouts/a_F2_F3B1_x.template";
  layoutLoader->Load();
  layoutLoader->Unload();
  // No frame ran between Load and Unload, so the result is still on its way here; one instance
  // under the pool root shows that it arrived and was put away.
  EXPECT_TRUE(FramesUntil([] { return Pooled() == 1; }));
  EXPECT_FALSE(layoutLoader->IsLoaded());
  EXPECT_FALSE(player->hub);
  // Unloaded and loaded again before the first result: that result is only given back, the second one loads.
  layoutLoader->Load();
  layoutLoader->Unload();
  layoutLoader->Load();
  ASSERT_TRUE(FramesUntil([&] { return layoutLoader->IsLoaded(); }));
  // The extra frames give a leftover result time to arrive. If it were attached as well, the
  // player would have two children instead of one.
  Frames(2);
  EXPECT_TRUE(player->hub);
  EXPECT_EQ(player->hub->Owner(), layoutLoader->battle);
  EXPECT_EQ(player->Owner()->ChildCount(), 1) << "one layout under the player";
  EXPECT_EQ(Pooled(), 0) << "the stale result went back and was handed to the new request";
}

TEST_F(ParticipantLoading, TheBackgroundIsPickedOnceAndHungUnderTheLayout) {
  auto background = New<BattleBackgroundLoader>();
  background->player = player;
  List<Ref<LoadingTask>> tasks;
  background->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 0) << "no directory, no background task";
  player->backgroundDirectory = New<BattleBackgroundDirectory>();
  // With a single name in the directory the pick is certain, so the test does not depend on the
  // seed.
  player->backgroundDirectory->names.Add("bg/forest");
  background->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 1);
  loader.templates["bg/forest"] = Child(New<SceneObject>("templates"), "forest");
  // The background hangs under an object inside the layout, so the layout is loaded first.
  LoadLayout();
  background->Load();
  ASSERT_TRUE(FramesUntil([&] { return background->IsLoaded(); }));
  EXPECT_EQ(background->GetResourceName(), "bg/forest");
  EXPECT_EQ(background->background->GetParent(), player->hub->Owner()->Find("Background"));
  background->Unload();
  EXPECT_FALSE(background->background);
  // Replaces the only name before the second load. A loader that picked again would ask for
  // bg/desert, which has no template, and could not end with bg/forest.
  player->backgroundDirectory->names[0] = "bg/desert";
  background->Load();
  ASSERT_TRUE(FramesUntil([&] { return background->IsLoaded(); }));
  EXPECT_EQ(background->GetResourceName(), "bg/forest") << "a replay keeps its background";
}

TEST_F(ParticipantLoading, AnActorStandsOnItsSlotWithItsHudDirectorAndSound) {
  player->SetEnableInterruptSkillBySelf(true);
  const Ref<Role> role = Actor(1, 1);
  EXPECT_FALSE(player->GetEnableInterruptSkillBySelf()) << "a new participant switches it off";
  LoadLayout();
  // The maxima passed as 0 and -5 are both raised to 1, and sp_max, which is not passed here, is 1
  // too.
  role->SetHud(500, 20, 0, -5, 9, "light", false, 2, true);
  EXPECT_EQ(role->hudData->hp_max, 1.0);
  EXPECT_EQ(role->hudData->mp_max, 1.0f);
  EXPECT_EQ(role->hudData->sp_max, 1.0f);
  EXPECT_EQ(role->hudData->layerCount, 2);
  EXPECT_TRUE(role->hudData->bossHpData->isBoss);
  List<Ref<LoadingTask>> tasks;
  role->CollectLoadingTask(tasks);
  EXPECT_EQ(tasks.Count(), 1);

  role->Load();
  // The character is not cached yet, so Load can only start the request and the state stays
  // Loading until a frame delivers the template.
  EXPECT_EQ(role->loadingState, LoadingState::Loading);
  ASSERT_TRUE(FramesUntil([&] { return role->IsLoaded(); }));
  const Ref<BattleActorNode> node = Slot(1);
  // The link runs both ways, from role to node and from node to role, and Clear has to undo both
  // ends.
  EXPECT_EQ(role->node, node);
  EXPECT_EQ(node->role, role);
  ASSERT_TRUE(node->card);
  EXPECT_EQ(node->card->Owner(), role->roleGO);
  EXPECT_TRUE(role->roleGO->IsActiveInHierarchy());
  EXPECT_EQ(role->director, node->Owner()->FindComponent<Engine::Director>());
  EXPECT_EQ(role->audio, node->Owner()->FindComponent<Engine::AudioSource>());
  EXPECT_EQ(role->GetRoleTransform(), node->GetTransform());
  // SetHud was called before there was a node, so the data must have been kept on the role and
  // handed to the HUD during the load.
  EXPECT_TRUE(node->Hud->HasData());
  EXPECT_FALSE(role->IsPlayingSkill());
  EXPECT_EQ(role->GetPlayingAssetName(), std::nullopt);

  // A skill leaves the hit reaction, is bound on the slot's director and plays there.
  auto action = New<EpisodeAction>();
  action->skill = New<Engine::TimelineAsset>();
  action->skill->SetName("skills/slash");
  auto track = New<Engine::PlayableTrack>();
  track->AddClip(New<Engine::PlayableAsset>(), 0.0, 1.0);
  action->skill->tracks.Add(track);
  Ref<Engine::Director> boundOn;
  role->SetSkillType(action, SkillType::OnHit);
  EXPECT_TRUE(role->IsState(Role::State::OnHit));
  // The callback runs inside PlayDirector, after the skill is bound and before it starts, which is
  // why boundOn can be checked directly after the call without running a frame.
  role->PlayDirector(action, SkillType::Unknown, [&](Ref<Engine::Director> director, Ref<Engine::TimelineAsset> skill) {
    EXPECT_EQ(skill, action->skill);
    EXPECT_FALSE(director->IsPlaying()) << "bound before it plays";
    boundOn = director;
  });
  EXPECT_EQ(boundOn, role->director);
  EXPECT_FALSE(role->IsState(Role::State::OnHit));
  EXPECT_TRUE(role->IsPlayingSkill());
  EXPECT_EQ(role->GetPlayingAssetName(), "skills/slash");
  role->StopDirector(action);
  EXPECT_FALSE(role->IsPlayingSkill());

  // Dying hides the card through the hub; the replay's reset shows it again and forgets every state.
  role->SetState(Role::State::Dead);
  EXPECT_TRUE(role->IsDead());
  EXPECT_FALSE(role->roleGO->IsActiveSelf());
  role->SetSkillType(nullptr, SkillType::OnHit);
  EXPECT_TRUE(role->IsState(Role::State::OnHit));
  role->Reset();
  EXPECT_FALSE(role->IsState(static_cast<Role::State>(3)));
  EXPECT_TRUE(role->roleGO->IsActiveSelf());

  // Clear drops roleGO, so the instance is held here to find out later where it went and whether
  // the same one returns.
  const Ref<SceneObject> shown = role->roleGO;
  role->Clear();
  EXPECT_FALSE(role->IsLoaded());
  EXPECT_FALSE(role->roleGO || role->node || role->director || role->audio || role->res);
  EXPECT_FALSE(node->role || node->card);
  EXPECT_FALSE(node->Hud->HasData());
  // A reaction that reaches the unloaded participant, as a stopped timeline's late hit may, plays nothing.
  bool bound = false;
  EXPECT_NO_THROW(role->PlayDirector(action, SkillType::Unknown,
                                     [&](Ref<Engine::Director>, Ref<Engine::TimelineAsset>) { bound = true; }));
  EXPECT_FALSE(bound);
  EXPECT_EQ(shown->GetParent()->Name(), "CachedSceneObjectPool");

  // Taken again from the factory's pool: the cached instance is handed back inside the request.
  role->Init(1, std::string(kKnight), 1);
  role->Load();
  EXPECT_TRUE(role->IsLoaded());
  EXPECT_EQ(role->roleGO, shown);
}

TEST_F(ParticipantLoading, ACharacterThatArrivesAfterItsUnloadGoesBackToTheCache) {
  LoadLayout();
  const Ref<Role> role = Actor(2, 6);
  role->Load();
  role->Unload();
  EXPECT_EQ(role->loadingState, LoadingState::Unloaded);
  // The checks that follow expect nothing to have happened, so enough frames must pass for the
  // result to have arrived first.
  Frames(5);
  EXPECT_FALSE(role->IsLoaded());
  EXPECT_FALSE(Slot(6)->role);
  EXPECT_TRUE(Cached(kKnight, 6));

  // Cleared and reused while its first request is under way: that result changes nothing, the new one loads.
  const Ref<Role> reused = Actor(3, 7);
  // A second bundle is needed because a knight already waits in the cache and would load at once,
  // leaving no request under way to clear.
  loader.templates["heroes/archer"] = CharacterTemplate();
  reused->Init(3, std::string("heroes/archer"), 7);
  reused->Load();
  reused->Clear();
  // The slot changes from 7 to 8 so that the node shows which of the two requests took effect.
  reused->Init(3, std::string("heroes/archer"), 8);
  reused->Load();
  ASSERT_TRUE(FramesUntil([&] { return reused->IsLoaded(); }));
  Frames(2);
  EXPECT_EQ(reused->node, Slot(8));
  EXPECT_FALSE(Slot(7)->role);
  EXPECT_TRUE(Cached("heroes/archer", 7)) << "the first result went to the cache";
}

TEST_F(ParticipantLoading, WeaponsTakeTheirNodeAtOnce) {
  LoadLayout();
  const Ref<BattleWeaponManager> weapons = player->hub->weaponManager;
  // The id alone selects the node: 13 takes the left weapon node and 14 the right one. No bundle
  // or slot is given, so there is nothing to wait for and no roleGO.
  for (uint32_t id : {13u, 14u}) {
    auto weapon = New<Role>(player);
    weapon->Init(id);
    weapon->Load();
    EXPECT_TRUE(weapon->IsLoaded()) << id;
    EXPECT_EQ(weapon->node, id == 13 ? weapons->leftWeapon : weapons->rightWeapon);
    EXPECT_EQ(weapon->node->role, weapon);
    EXPECT_EQ(weapon->director, weapon->node->Owner()->FindComponent<Engine::Director>());
    EXPECT_FALSE(weapon->roleGO);
    weapon->Unload();
    EXPECT_FALSE(weapons->leftWeapon->role);
  }
}

TEST_F(ParticipantLoading, APooledParticipantForgetsItsLastBattle) {
  const Ref<Role> role = Actor(4, 4);
  role->SetBossData(0, 100);
  role->SetBubbleData("Ayla", 5, "one", "two", 2, "hi");
  EXPECT_TRUE(role->bubbleData->valid);
  role->SetState(Role::State::Dead);  // no hub yet: only the bit
  EXPECT_TRUE(role->IsDead());
  role->Load();  // never finishes: no layout
  role->Unload();
  // Init turns the same object from an actor into a weapon, so whatever survives from before would
  // show up under the new id.
  role->Init(14);
  EXPECT_EQ(role->hudData->bossHpData->data.Count(), 0);
  EXPECT_FALSE(role->IsDead());
  EXPECT_FALSE(role->res) << "a template it never finished loading is forgotten";
  role->Init(4, std::string(kKnight), 4);
  EXPECT_FALSE(role->bubbleData->valid);
  // No layout was loaded in this test, so the role has no node whose transform it could return.
  EXPECT_FALSE(role->GetRoleTransform());
}

TEST_F(ParticipantLoading, TheDefaultTemplateIsShownOnceAndItsOwnArrivesInVain) {
  LoadLayout();
  // The prototype is static and outlives the test, so it is cleared again at the end.
  Role::roleProto = CharacterTemplate();
  const Ref<Role> role = Actor(5, 0);
  role->Load();
  // Shows a copy of the prototype at once, while the role's own template is still on its way;
  // roleGO is therefore set without a frame having run.
  role->LoadDefault();
  const Ref<SceneObject> shown = role->roleGO;
  role->LoadDefault();
  EXPECT_EQ(role->roleGO, shown);
  EXPECT_TRUE(role->IsLoaded() && role->isDefaultRes);
  Frames(5);
  EXPECT_EQ(role->roleGO, shown);
  // The probe uses slot 1 because the role still stands on slot 0.
  EXPECT_TRUE(Cached(kKnight, 1)) << "its own template arrived after the default and went to the cache";
  role->Unload();
  EXPECT_FALSE(role->isDefaultRes);
  EXPECT_FALSE(shown->IsActiveInHierarchy()) << "back in the template pool";
  Role::roleProto = nullptr;
}

}  // namespace
}  // namespace Orrin::Battle
