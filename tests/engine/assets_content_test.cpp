// The readable content format: templates with every kind of field, references, listeners, placed templates and
// overrides, data assets, scenes, and the mistakes it reports.

#include "assets_classes/slot.h"
#include "assets_fixture.h"
#include "core/log.h"
#include "engine/assets/bundle.h"
#include "engine/assets/content_loader.h"
#include "engine/assets/scenes.h"
#include "fixture.h"

namespace Engine::Testing {
namespace {

// Loads JSON content, directly or out of bundles built in memory, and checks the objects,
// components, data assets and scenes that result. The shared template gives every stored field of
// Slot a value and is reused for loading, copying, placing and unloading. References tie the
// pieces together: ids and paths within a file, and "bundle:name" for assets of a loaded bundle,
// which is why the fixture loads "art" before any test body runs. Direct loads throw on mistakes,
// bundle loads log them and return nothing, and scene loads wait for the next frame.
constexpr const char* kSlotTemplate = R"({
  "template": {
    "name": "Slot", "id": "root", "tag": "Item", "layer": 5,
    "components": [{
      "class": "Engine.Testing.Slot", "id": "slot",
      "fields": {
        "speed": 2.5, "small": -7, "locked": true, "title": "Sword", "rarity": "Rare",
        "offset": [1, 2, 3], "tint": {"r": 1, "g": 0.5},
        "fade": [[0, 1], [2, 0, -0.5, -0.5]],
        "stat": {"name": "power", "value": 9}, "stats": [{"name": "luck", "value": 2}, ["speed", 3]],
        "numbers": [4, 5, 6], "weights": {"gold": 3, "silver": 1},
        "icon": {"ref": "icon"}, "badge": {"ref": "root", "path": "Icon/Badge"},
        "picture": {"asset": "art:sword"},
        "onPress": [{"target": "slot", "method": "Press"}],
        "onCount": [{"target": "slot", "method": "Count"}],
        "secret_": 42
      }
    }],
    "children": [
      {"name": "Icon", "id": "icon", "active": false,
       "children": [{"name": "Badge", "components": [{"class": "Engine.Testing.Badge", "fields": {"level": 3}}]}]}
    ]
  }
})";

// Gives each test a clock that advances by kFrameStep and the loaded bundle that the shared
// template's picture refers to.
class ContentTest : public ScratchTest {
 protected:
  ContentTest() {
    Time::SetClock(std::make_unique<SteppedClock>(kFrameStep));
    // The entry is stored as "icons/sword" but found by its last part, so both "art:sword" in the
    // template and LoadAsset("sword") reach it.
    art = Bundle::LoadFromMemory(
        Bytes(WriteBundle("art", std::vector{Entry("icons/sword", AssetKind::Texture, kTinyPng)})));
  }
  Ref<Bundle> art;
};

// The text is parsed as given and nothing is read from disk; the file name only labels the
// content, and is what an error reports as its file. Content loaded this way belongs to no bundle,
// so a template it places must be named with its bundle.
Ref<SceneObject> LoadTemplate(std::string_view text, const std::string& file = "ui/slot") {
  return Cast<SceneObject>(ContentLoader::Load(text, file));
}

TEST_F(ContentTest, FillsEveryKindOfStoredField) {
  Ref<SceneObject> root = LoadTemplate(kSlotTemplate);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "Slot");
  EXPECT_EQ(root->Tag(), "Item");
  EXPECT_EQ(root->Layer(), 5);
  EXPECT_TRUE(root->IsActiveSelf());
  EXPECT_FALSE(root->IsActiveInHierarchy()) << "a template never runs";
  EXPECT_FALSE(Scene::FindObject("Slot")) << "nor is it in any scene";

  Ref<Slot> slot = root->FindComponent<Slot>();
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->speed, 2.5f);
  EXPECT_EQ(slot->small, -7);
  EXPECT_TRUE(slot->locked);
  EXPECT_EQ(slot->title, "Sword");
  // Enums are written by name: "Rare" becomes the enumerator whose value is 3, although it is
  // second in the list.
  EXPECT_EQ(slot->rarity, Rarity::Rare);
  EXPECT_EQ(slot->offset, Vector3(1, 2, 3));
  // A record may name its members, as tint does, and leave some out, or list its values in order,
  // as offset does.
  EXPECT_EQ(slot->tint.r, 1.0f);
  EXPECT_EQ(slot->tint.g, 0.5f);
  EXPECT_EQ(slot->fade.KeyCount(), 2);
  // A key starts with its time and value, so the key [2, 0, -0.5, -0.5] makes the curve 0 at time
  // 2.
  EXPECT_EQ(slot->fade.Evaluate(2), 0.0f);
  EXPECT_EQ(slot->stat.name, "power");
  EXPECT_EQ(slot->stat.value, 9);
  ASSERT_EQ(slot->stats.Count(), 2);
  EXPECT_EQ(slot->stats[0].name, "luck");
  // The second record is written as the list ["speed", 3], filled in the order of Stat's fields:
  // name, then value.
  EXPECT_EQ(slot->stats[1].value, 3);
  EXPECT_EQ(slot->numbers.Count(), 3);
  EXPECT_EQ(slot->weights["gold"], 3);
  EXPECT_EQ(slot->Secret(), 42) << "stored private fields are filled too";

  Ref<SceneObject> icon = root->Find("Icon");
  EXPECT_EQ(slot->icon, icon);
  EXPECT_FALSE(icon->IsActiveSelf());
  // The reference starts at the object with id "root" and follows the path "Icon/Badge" down to
  // another object. As the field holds a Badge and not an object, that object's Badge component is
  // what gets stored.
  EXPECT_EQ(slot->badge, root->Find("Icon/Badge")->FindComponent<Badge>())
      << "an object's component of the field's class";
  EXPECT_EQ(slot->badge->level, 3);
  EXPECT_EQ(slot->picture, art->LoadAsset("sword"));

  // Raising the events shows that the listeners were bound to this very slot. Press takes no
  // argument, while Count receives the raised 4 and adds it to 0.
  slot->onPress.Raise();
  slot->onCount.Raise(4);
  EXPECT_EQ(slot->pressed, 1);
  EXPECT_EQ(slot->counted, 4);
}

TEST_F(ContentTest, CopiesPointInsideThemselvesAndShareAssets) {
  Ref<SceneObject> root = LoadTemplate(kSlotTemplate);
  Ref<SceneObject> copy = SceneObject::Copy(root);
  ASSERT_TRUE(copy);
  // The template itself is not active in the hierarchy, but its copy is, with no extra call to
  // switch it on.
  EXPECT_TRUE(copy->IsActiveInHierarchy());
  Ref<Slot> slot = copy->FindComponent<Slot>();
  // References to objects inside the copied tree are redirected to their counterparts in the copy.
  // Without that, changing the copy's icon would change the template. The picture lies outside the
  // tree, so both share the one texture.
  EXPECT_EQ(slot->icon, copy->Find("Icon"));
  EXPECT_NE(slot->icon, root->Find("Icon"));
  EXPECT_EQ(slot->badge, copy->Find("Icon/Badge")->FindComponent<Badge>());
  EXPECT_EQ(slot->picture, art->LoadAsset("sword"));
  EXPECT_EQ(slot->Secret(), 42);
}

TEST_F(ContentTest, PlacesTemplatesWithOverrides) {
  // A template without a bundle name is found in the placing file's own bundle, whose name has slashes too.
  constexpr const char* kBar = R"({
    "template": {"name": "Bar", "children": [
      {"template": "ui/slots:slot", "name": "First"},
      {"template": "slot", "name": "Second", "active": false, "overrides": [
        {"component": "Engine.Testing.Slot", "fields": {"title": "Shield"}},
        {"path": "Icon/Badge", "component": "Engine.Testing.Badge", "fields": {"level": 8}},
        {"path": "Icon", "active": true}]},
      {"template": "#local", "id": "third"}]},
    "templates": {"local": {"name": "Local", "active": false}}
  })";
  // Both entries share the bundle "ui/slots", so the bar can name the slot as "ui/slots:slot" or
  // just "slot". In the full form the bundle name ends at the colon, and its slash is part of the
  // name.
  Ref<Bundle> slots = Bundle::LoadFromMemory(
      Bytes(WriteBundle("ui/slots", std::vector{Entry("slot", AssetKind::Content, Data(kSlotTemplate)),
                                                Entry("bars/bar", AssetKind::Content, Data(kBar))})));
  ASSERT_TRUE(slots);
  Ref<SceneObject> bar = Cast<SceneObject>(slots->LoadAsset("bars/bar"));
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->ChildCount(), 3);
  // Children keep the order of the file, whichever way each was named: full name, short name or
  // "#local".
  Ref<SceneObject> first = bar->GetChild(0), second = bar->GetChild(1), third = bar->GetChild(2);
  EXPECT_EQ(first->Name(), "First");
  EXPECT_TRUE(first->IsActiveSelf()) << "a placed template keeps its own switch";
  EXPECT_EQ(first->FindComponent<Slot>()->title, "Sword");
  EXPECT_EQ(second->Name(), "Second");
  EXPECT_FALSE(second->IsActiveSelf());
  // Overrides touch only the copy they are written for: "Sword" becomes "Shield" here while the
  // first child keeps its title. Without a path an override applies to the placed root; with one,
  // as for the badge's level going from 3 to 8, it applies to the object found below that root.
  EXPECT_EQ(second->FindComponent<Slot>()->title, "Shield");
  EXPECT_EQ(second->Find("Icon/Badge")->FindComponent<Badge>()->level, 8);
  // The template has Icon switched off, so only the override can have turned it on. It concerns
  // the object itself and therefore names no component.
  EXPECT_TRUE(second->Find("Icon")->IsActiveSelf());
  EXPECT_EQ(second->FindComponent<Slot>()->icon, second->Find("Icon")) << "the placed copy points inside itself";
  // The "#" form picks an entry of the same file's "templates". The placing gives only an id, so
  // the name and the inactive switch come from the local template.
  EXPECT_EQ(third->Name(), "Local");
  EXPECT_FALSE(third->IsActiveSelf());
}

TEST_F(ContentTest, RectanglesStandWhereTheirFieldsAndOverridesPutThem) {
  // A placed copy is laid out as it is made; the override's rectangle fields come later and must still count.
  Ref<Bundle> ui = Bundle::LoadFromMemory(
      Bytes(WriteBundle("ui/bars", std::vector{Entry("bar", AssetKind::Content, Data(R"({"template": {
    "name": "Bar", "components": [{"class": "Engine.RectTransform", "fields": {"sizeDelta_": [100, 20]}}],
    "children": [{"name": "Fill", "components": [{"class": "Engine.RectTransform",
                                                  "fields": {"pivot_": [0, 0.5], "anchoredPosition_": [-50, 4]}}]}]
  }})"))})));
  ASSERT_TRUE(ui);
  Ref<SceneObject> canvas = Cast<SceneObject>(ContentLoader::Load(R"({"template": {
    "name": "Canvas", "components": [{"class": "Engine.RectTransform", "fields": {"sizeDelta_": [400, 300]}}],
    "children": [{"template": "ui/bars:bar", "name": "Left", "overrides": [
                   {"component": "Engine.RectTransform", "fields": {"anchoredPosition_": [-120, 60]}}]},
                 {"template": "ui/bars:bar", "name": "Right", "overrides": [
                   {"path": "Fill", "component": "Engine.RectTransform", "fields": {"anchoredPosition_": [0, -4]}}]}]
  }})",
                                                                  "ui/canvas"));
  ASSERT_TRUE(canvas);
  // The override moves the root of this copy from 0, 0 to -120, 60. Fill's local position is
  // relative to its parent, so it stays at -50, 4.
  EXPECT_EQ(canvas->Find("Left")->GetTransform()->LocalPosition(), Vector3(-120, 60, 0));
  EXPECT_EQ(canvas->Find("Left/Fill")->GetTransform()->LocalPosition(), Vector3(-50, 4, 0));
  EXPECT_EQ(canvas->Find("Right")->GetTransform()->LocalPosition(), Vector3(0, 0, 0));
  // An override replaces the template's value and does not add to it: Fill goes from -50, 4 to 0,
  // -4, while the root of this copy stays at the origin.
  EXPECT_EQ(canvas->Find("Right/Fill")->GetTransform()->LocalPosition(), Vector3(0, -4, 0));
}

TEST_F(ContentTest, FillsDataAssets) {
  // Content with "class" at its top gives a data asset, where "template" would give a scene
  // object.
  Ref<Settings> settings = Cast<Settings>(ContentLoader::Load(
      R"({"class": "Engine.Testing.Settings", "fields": {"label": "main", "names": ["a", "b"]}})", "res/settings"));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->label, "main");
  ASSERT_EQ(settings->names.Count(), 2);
  EXPECT_EQ(settings->names[1], "b");
}

TEST_F(ContentTest, DataAssetsHearOfTheirLoadUnloadAndDestruction) {
  // The list is static and shared by all journals in the process, so entries left from earlier
  // loads would break the exact comparisons below.
  Journal::heard.clear();
  Ref<Bundle> notes = Bundle::LoadFromMemory(Bytes(WriteBundle(
      "notes", std::vector{Entry("outer", AssetKind::Content, Data(R"({"class": "Engine.Testing.Journal", "fields":
                                   {"label": "outer", "other": {"class": "Engine.Testing.Journal",
                                                                "fields": {"label": "inner"}}}})"))})));
  ASSERT_TRUE(notes);
  Ref<EngineObject> outer = notes->LoadAsset("outer");
  ASSERT_TRUE(outer);
  // Each hears of its load once every field of the file is filled.
  EXPECT_EQ(Journal::heard, (std::vector<std::string>{"load outer with inner", "load inner"}));
  notes->Unload(true);
  // The reference is still held here but tests as empty, because unloading with true destroys the
  // asset itself.
  EXPECT_FALSE(outer);
  // Unload comes before destroy, and both name only the outer asset, the one that is an entry of
  // the bundle.
  EXPECT_EQ(Journal::heard,
            (std::vector<std::string>{"load outer with inner", "load inner", "unload outer", "destroy outer"}));
}

TEST_F(ContentTest, BuildsScenesFromBundlesBetweenFrames) {
  Ref<Bundle> levels =
      Bundle::LoadFromMemory(Bytes(WriteBundle("levels", std::vector{Entry("Arena.scene", AssetKind::Scene, Data(R"({
    "roots": [{"name": "Floor", "id": "floor"},
              {"name": "Hero", "components": [{"class": "Engine.Testing.Slot", "fields": {"icon": {"ref": "floor"}}}]}]
  })"))})));
  std::vector<std::string> changes;
  // The listener writes to a local by reference, so it has to be removed before the test returns.
  SceneLoader::ActiveSceneChanged listener = [&](Ref<Scene> previous, Ref<Scene> active) {
    changes.push_back(active->Name());
  };
  SceneLoader::AddActiveSceneChangedListener(listener);
  // The scene is asked for without its extension: "Arena" finds the entry "Arena.scene" in the
  // loaded bundle. The call only queues the work, and the request can be polled until a frame has
  // run.
  Ref<SceneRequest> request = SceneLoader::LoadSceneAsync("Arena");
  EXPECT_FALSE(request->IsDone());
  EXPECT_FALSE(Scene::FindObject("Hero")) << "nothing changes within the frame";
  // The load is carried out here. Afterwards the request is done, its scene is the active one, and
  // the listener has been called once.
  Runtime::RunFrame();
  ASSERT_TRUE(request->IsDone());
  ASSERT_TRUE(request->GetScene());
  EXPECT_EQ(Scene::Active(), request->GetScene());
  Ref<SceneObject> hero = Scene::FindObject("Hero");
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->FindComponent<Slot>()->icon, Scene::FindObject("Floor")) << "ids reach across roots";
  EXPECT_EQ(changes, std::vector<std::string>{"Arena"});

  // A scene that cannot be found still completes its request, with no scene in it, and leaves the
  // active scene as it was. IsDone alone therefore does not mean success; GetScene has to be
  // checked too.
  Ref<SceneRequest> missing = SceneLoader::LoadSceneAsync("Nowhere", true);
  Runtime::RunFrame();
  EXPECT_TRUE(missing->IsDone());
  EXPECT_FALSE(missing->GetScene());
  EXPECT_EQ(Scene::Active(), request->GetScene());
  SceneLoader::RemoveActiveSceneChangedListener(listener);
}

TEST_F(ContentTest, UnloadingTheBundleDestroysItsTemplates) {
  Ref<Bundle> ui = Bundle::LoadFromMemory(
      Bytes(WriteBundle("ui", std::vector{Entry("slot", AssetKind::Content, Data(kSlotTemplate))})));
  Ref<EngineObject> slot = ui->LoadAsset("slot");
  // Confirms that a live template came out first, so that the empty reference after Unload is due
  // to the unloading.
  ASSERT_TRUE(Cast<SceneObject>(slot));
  ui->Unload(true);
  EXPECT_FALSE(slot);
}

TEST_F(ContentTest, TemplatesThatPlaceEachOtherInACircleLoadAsNothing) {
  std::string errors;
  // A load through a bundle reports its mistake in the log and returns nothing, so the messages
  // have to be collected by a listener.
  LogListener listener = [&](const std::string& message, const std::string&, LogType) { errors += message + "\n"; };
  AddLogListener(listener);
  Ref<Bundle> loop = Bundle::LoadFromMemory(Bytes(WriteBundle(
      "loop",
      std::vector{Entry("self", AssetKind::Content, Data(R"({"template": {"children": [{"template": "self"}]}})")),
                  Entry("a", AssetKind::Content, Data(R"({"template": {"children": [{"template": "b"}]}})")),
                  Entry("b", AssetKind::Content, Data(R"({"template": {"children": [{"template": "a"}]}})"))})));
  ASSERT_TRUE(loop);
  // "self" places itself directly, while "a" comes back to itself by way of "b". The second needs
  // the whole chain of templates being loaded to be known, not just the latest one.
  EXPECT_FALSE(loop->LoadAsset("self"));
  EXPECT_FALSE(loop->LoadAsset("a"));
  // The listener holds a reference to the local string, so it must be gone before that string is.
  RemoveLogListener(listener);
  EXPECT_NE(errors.find("places itself"), std::string::npos) << errors;
}

// One piece of broken content and the error it must give. An empty place means that the place is
// not compared.
struct Mistake {
  const char* content;
  const char* place;
  const char* expected;  // a part of what the message says was expected
};

TEST_F(ContentTest, NamesTheFileThePlaceAndWhatWasExpected) {
  // Each entry breaks one rule, and the place leads to the smallest part at fault. 300 is refused
  // for "small" because an int8_t ends at 127. An unknown id is reported at its "ref", but where
  // the id is known and its object has no Badge, the place is the field itself. A listener's
  // target is looked up like any other reference, so its place ends in "ref" as well.
  const Mistake mistakes[] = {
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"sped": 1}}]}})",
       "template.components[0].fields.sped", "a stored field of Engine.Testing.Slot"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"rarity": "Epic"}}]}})",
       "template.components[0].fields.rarity", "Common, Rare"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"small": 300}}]}})",
       "template.components[0].fields.small", "an integer that fits"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"icon": {"ref": "nobody"}}}]}})",
       "template.components[0].fields.icon.ref", "an id of this file"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"onPress": [{"target": "x"}]}}]}})",
       "template.components[0].fields.onPress[0].ref", "an id of this file"},
      {R"({"template": {"id": "r", "components": [{"class": "Engine.Testing.Slot", "fields": {"badge": {"ref": "r"}}}]}})",
       "template.components[0].fields.badge", "a Engine.Testing.Badge"},
      {R"({"template": {"components": [{"class": "Engine.Nothing"}]}})", "template.components[0].class",
       "a known class"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Settings"}]}})", "template.components[0].class",
       "a component class"},
      {R"({"template": {"children": [{"nmae": "x"}]}})", "template.children[0].nmae", "one of name"},
      {R"({"template": {"children": [{"template": "#none"}]}})", "template.children[0].template", "\"templates\""},
      {R"({"template": {"children": [{"template": "#loop"}]}, "templates": {"loop": {"template": "#loop"}}})",
       "templates.loop.template", "do not place themselves"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"stats": [5]}}]}})",
       "template.components[0].fields.stats[0]", "a record of Engine.Testing.Stat"},
      {R"({"template": {"components": [{"class": "Engine.Testing.Slot", "fields": {"offset": [1]}}]}})",
       "template.components[0].fields.offset", "3 values for Engine.Vector3"},
      {R"({"template": {"children": [{"template": "ui:missing"}]}})", "template.children[0].template",
       "a loaded template"},
      {R"({"template": {"children": [{"template": "slot"}]}})", "template.children[0].template",
       "\"bundle:name\""},  // a file of no bundle has nowhere else to look
      {R"({"template": [}})", "", "JSON"},
      {R"({"nothing": 1})", "", "\"template\" or \"class\""},
  };
  for (const Mistake& mistake : mistakes) {
    try {
      ContentLoader::Load(mistake.content, "ui/broken");
      // Reached only when Load returns normally, which counts as a failure; the loop then goes on,
      // so one run shows every entry that misbehaves.
      ADD_FAILURE() << "no error for " << mistake.content;
    } catch (const ContentError& error) {
      EXPECT_EQ(error.File(), "ui/broken");
      // The last two entries leave the place empty: one is not valid JSON, the other has neither
      // of the keys that content can start with.
      if (*mistake.place) {
        EXPECT_EQ(error.Place(), mistake.place) << mistake.content;
      }
      // Only a part of the expectation is compared, so its wording may grow around that part; on a
      // mismatch the whole message is printed.
      EXPECT_NE(error.Expected().find(mistake.expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace Engine::Testing
