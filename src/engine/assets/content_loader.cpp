/*
 * Builds live objects from content JSON: a template, a standalone asset or the roots of a scene.
 * One Reader serves one document and works in phases. First the objects are made, switched off,
 * while ids are recorded and fields are queued; then the fields are written, when ids from the
 * whole file can be resolved; last the active switches are set and data assets are told they are
 * loaded. Content the reader refuses ends in a ContentError naming the file, the place inside it
 * and what was expected. Templates are built in a scene of their own.
 */
#include "engine/assets/content_loader.h"

#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/any.h"
#include "core/callback.h"
#include "core/container.h"
#include "core/event.h"
#include "core/json.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/assets/asset.h"
#include "engine/assets/bundle.h"
#include "engine/assets/resources.h"
#include "engine/math/curve.h"
#include "engine/scene/runtime.h"
#include "engine/scene/transform.h"

namespace Engine {

// The base class is set up before the members, so the message is put together before the three
// texts are moved away. A bad layer reads, for example: hud.json: children[2].layer: expected a
// layer from 0 to 31. An empty place stands for the document itself.
ContentError::ContentError(std::string file, std::string place, std::string expected)
    : FormatError(file + ": " + (place.empty() ? std::string("the top") : place) + ": expected " + expected),
      file_(std::move(file)),
      place_(std::move(place)),
      expected_(std::move(expected)) {}

namespace {

// Marks a template of the file's own "templates": "#door" means the member "door" there. Without
// the mark a reference is looked up in a bundle.
constexpr char kLocalTemplate = '#';
// References are split at the first one: "ui:icons:door" is the asset "icons:door" of the bundle
// "ui".
constexpr char kBundleSeparator = ':';

/// Templates live here, in a scene of their own that no search looks in, under a root that is never active, so
/// that their components never run while each keeps its own active switch for its copies.
class TemplateSpace {
 public:
  static TemplateSpace& Get() {
    static TemplateSpace* space = new TemplateSpace;  // lives as long as the process
    return *space;
  }
  const Ref<SceneObject>& Holder() {
    // Made at first use and not in the constructor, because Building calls Get(), which must not
    // be entered again while it is still making the space. The guard ends with this block, so the
    // earlier scene is active again on return.
    if (!holder_) {
      Building building;
      holder_ = New<SceneObject>("Templates");
      holder_->SetActive(false);
    }
    return holder_;
  }

  /// Makes the template scene the active one while templates are built.
  class Building {
   public:
    Building() : previous_(Scene::Active()) { Scene::SetActive(Get().scene_); }
    ~Building() {
      // A scene that was unloaded in the meantime is not made active again; the template scene
      // then stays active.
      if (previous_ && previous_->IsLoaded()) Scene::SetActive(previous_);
    }

   private:
    Ref<Scene> previous_;
  };

 private:
  TemplateSpace() : scene_(New<Scene>("Templates")) {}
  Ref<Scene> scene_;
  Ref<SceneObject> holder_;
};

void IgnoreResult(CallFrame&, uint32_t, const TypeInfo&, Arg) {}

/// The Arg of a simple any-value, for a parameter of `type`; false when it does not fit.
bool ArgOf(const Any& value, const TypeInfo& type, Arg& arg, std::string& text) {
  switch (type.kind) {
    case TypeKind::Bool:
      if (value.Kind() != AnyKind::Bool) return false;
      arg = Arg::Boolean(value.AsBool());
      return true;
    case TypeKind::Float32:
    case TypeKind::Float64:
      // An integer will do for a float parameter, while a float is refused for an integer one.
      if (value.Kind() != AnyKind::Float && value.Kind() != AnyKind::Integer) return false;
      arg = Arg::Number(value.AsFloat());
      return true;
    case TypeKind::Text:
      if (value.Kind() != AnyKind::Text) return false;
      // The Arg is a view of `text`, so the caller's string must stay alive and unmoved until the
      // call is over.
      text = value.AsText();
      arg = Arg::Text(std::string_view(text));
      return true;
    case TypeKind::Object:
      if (value.Kind() != AnyKind::Object && !value.IsNull()) return false;
      arg = Arg::ObjectRef(value.IsNull() ? nullptr : value.AsObject().Get());
      return true;
    default:
      if (!type.IsInteger() && type.kind != TypeKind::Enum) return false;
      if (value.Kind() != AnyKind::Integer) return false;
      arg = Arg::Integer(value.AsInteger());
      return true;
  }
}

/// A listener authored as an object and a method name: calls the object's method of that name whose parameters
/// take the arguments the event raises with.
class MethodListener : public CallbackTarget {
 public:
  MethodListener(Ref<Object> target, std::string method) : target_(target), method_(std::move(method)) {}

  Any InvokeAny(std::span<const Any> arguments) override {
    Ref<Object> target = target_.Lock();
    // A target that is gone is passed over without an error.
    if (!target) return {};
    const ClassInfo& cls = ClassOf(*target);
    for (const MethodInfo& overload : cls.FindMethods(method_)) {
      // The argument count must lie between the required and the full number of parameters: a
      // method with three parameters, one of them required, takes one to three arguments. The
      // first overload that fits is called.
      if (overload.IsStatic() || overload.signature.params.size() < arguments.size() ||
          overload.signature.required > arguments.size())
        continue;
      std::vector<Arg> args(arguments.size());
      // Sized up front and not grown afterwards, since the Args hold views of these texts; a
      // reallocation could move short strings and leave the views dangling.
      std::vector<std::string> texts(arguments.size());
      bool fits = true;
      for (size_t i = 0; i < arguments.size() && fits; ++i)
        fits = ArgOf(arguments[i], *overload.signature.params[i].type, args[i], texts[i]);
      if (!fits) continue;
      CallFrame frame;
      frame.signature = &overload.signature;
      frame.self = Arg::ObjectRef(target.Get());
      frame.args = args.data();
      frame.count = static_cast<uint32_t>(args.size());
      // The method's result is dropped; the listener returns an empty value whatever the method
      // gives.
      frame.push = &IgnoreResult;
      overload.invoke(frame);
      return {};
    }
    throw ArgumentError(std::string(cls.fullName) + " has no method \"" + method_ + "\" for " +
                        std::to_string(arguments.size()) + " arguments");
  }
  bool SameAs(const CallbackTarget& other) const override {
    auto* listener = dynamic_cast<const MethodListener*>(&other);
    return listener && listener->target_.Address() == target_.Address() && listener->method_ == method_;
  }
  // Built from the same two parts that SameAs compares, so equal listeners have equal hashes. The
  // two must change together.
  size_t IdentityHash() const override {
    return std::hash<const void*>()(target_.Address()) ^ std::hash<std::string>()(method_);
  }

 private:
  // Weak, so that being listened to does not keep the object alive.
  Weak<Object> target_;
  std::string method_;
};

/// A value of a value type, made and destroyed through its class's life operations.
class ValueBuffer {
 public:
  // The type must have life operations with a `construct`, which ItemOf checks before it makes a
  // buffer. It is held by reference and has to outlive the buffer.
  explicit ValueBuffer(const TypeInfo& type) : type_(type), storage_(new std::max_align_t[Blocks(type)]) {
    type_.life->construct(storage_.get());
  }
  ~ValueBuffer() { type_.life->destroy(storage_.get()); }
  void* Address() { return storage_.get(); }

 private:
  static size_t Blocks(const TypeInfo& type) {
    size_t size = type.Class() ? type.Class()->size : 0;
    // Adding one block rounds up: with 16-byte blocks, 20 bytes give 20 / 16 + 1 = 2 blocks, and a
    // size of 0 still gives one.
    return size / sizeof(std::max_align_t) + 1;
  }
  const TypeInfo& type_;
  std::unique_ptr<std::max_align_t[]> storage_;
};

/// Reads one file of content.
class Reader {
 public:
  // All three arguments are held by reference, and the queued fields point into the document as
  // well, so they must outlive the reader.
  Reader(const std::string& file, const std::string& bundle, const Json& document)
      : file_(file), bundle_(bundle), document_(document) {}

  [[noreturn]] void Fail(const std::string& place, const std::string& expected) const {
    throw ContentError(file_, place, expected);
  }

  /// Builds an object tree: its objects and components now, their fields once every id in the file is known.
  /// Throws `ContentError`; with `dropOnError` what was built goes with it.
  Ref<SceneObject> BuildTree(const Json& node, const std::string& place, const Ref<SceneObject>& parent,
                             bool dropOnError) {
    top_ = nullptr;
    try {
      Ref<SceneObject> root = BuildObject(node, place, parent);
      FillPending();
      return root;
    } catch (...) {
      // `top_` is recorded as soon as the first object exists, so a failure further down still
      // finds the tree to destroy. It stays null when the very first node is refused.
      if (dropOnError && top_) EngineObject::DestroyNow(top_);
      throw;
    }
  }

  /// The roots of a scene; ids reach across them.
  void BuildRoots(const Json& roots) {
    // All roots are built before the first field is filled, so a field in the first root can refer
    // to an id in the last. A failure destroys nothing here; the roots made so far are left as
    // they are.
    for (size_t i = 0; i < roots.Size(); ++i) BuildObject(roots[i], "roots[" + std::to_string(i) + "]", nullptr);
    FillPending();
  }

  Ref<EngineObject> BuildObjectAsset(const Json& document) {
    // The empty place makes error paths start at the document, as in "fields.speed".
    Ref<Object> made = MakeObject(document, "");
    Ref<EngineObject> asset = Cast<EngineObject>(made);
    if (!asset) Fail("class", "the class of an asset (an engine object)");
    FillPending();
    return asset;
  }

  void FillPending() {
    // Fields refer to ids anywhere in the file, so they are filled once the whole tree is there.
    for (size_t i = 0; i < pending_.size(); ++i) {
      // A copy, because writing a field can make a further object, whose own fields MakeObject
      // adds to `pending_` during this loop. That may move the vector's storage. Counting by index
      // also lets the loop reach the entries added on the way.
      Pending fill = pending_[i];
      FillFields(fill.target, *fill.cls, *fill.fields, fill.place);
      // A rectangle's stored fields are its layout, written in place: it is laid out again, also when it is part of
      // a placed template that was laid out as it was copied.
      if (Ref<RectTransform> rect = Cast<RectTransform>(fill.target))
        rect->SetAnchoredPosition(rect->AnchoredPosition());
    }
    pending_.clear();
    // After all fields, so that what wakes finds its content in place. The list holds children
    // before their parents, so a part is switched while the objects built above it are still off.
    for (auto& [object, active] : switches_) object->SetActive(active);
    switches_.clear();
    // Only now is every field of the file filled, references between the assets made here included.
    std::vector<Ref<DataAsset>> loaded = std::move(dataAssets_);
    dataAssets_.clear();
    // Runs in the order in which the assets were made. An asset comes before those made for its
    // own fields: their fields are filled by then, but their OnLoad has not run yet.
    for (const Ref<DataAsset>& asset : loaded) Runtime::Guard("OnLoad", asset.Get(), [&] { asset->OnLoad(); });
  }

 private:
  struct Pending {
    Ref<Object> target;
    const ClassInfo* cls;
    const Json* fields;
    std::string place;
  };

  const Json& Member(const Json& object, std::string_view key, Json::Type type, const std::string& place,
                     const char* expected) const {
    const Json* value = object.Find(key);
    if (!value || value->GetType() != type) Fail(Join(place, key), expected);
    return *value;
  }
  // The place grows on the way down, from "children" over "children[2]" to "children[2].layer", so
  // that an error points to its spot in the file. At the top there is no leading dot.
  static std::string Join(const std::string& place, std::string_view key) {
    return place.empty() ? std::string(key) : place + "." + std::string(key);
  }
  static std::string Index(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

  // Refuses a member outside `known`, so that a misspelled setting is reported and not silently
  // passed over. An object with "childs" fails with the list "name, id, active, tag, layer,
  // components, children".
  void CheckMembers(const Json& object, const std::string& place, std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : object.Members()) {
      bool found = false;
      for (std::string_view name : known) found = found || key == name;
      if (!found) {
        std::string list;
        for (std::string_view name : known) list += (list.empty() ? "" : ", ") + std::string(name);
        Fail(Join(place, key), "one of " + list);
      }
    }
  }

  const ClassInfo& ClassNamed(const Json& name, const std::string& place) const {
    if (!name.IsString()) Fail(place, "a class name");
    const ClassInfo* cls = Registry::FindClass(name.AsString());
    if (!cls) Fail(place, "a known class, not \"" + name.AsString() + "\"");
    return *cls;
  }

  Ref<SceneObject> BuildObject(const Json& node, const std::string& place, const Ref<SceneObject>& parent) {
    if (!node.IsObject()) Fail(place, "an object");
    // A placed template takes another set of members, with "overrides" in place of components and
    // children, so this choice comes before the check of the names.
    if (node.Contains("template")) return PlaceTemplate(node, place, parent);
    CheckMembers(node, place, {"name", "id", "active", "tag", "layer", "components", "children"});

    Ref<SceneObject> object = New<SceneObject>(node["name"].AsString());
    object->SetActive(false);  // nothing wakes before the whole tree is filled
    // Set before the parent, components and children are handled, so that BuildTree can clean up
    // when one of them fails.
    if (!top_) top_ = object;
    if (parent) object->SetParent(parent, false);
    // Must come before the children, because Switch relies on parents being registered first.
    Common(node, place, object, true);

    if (const Json* components = node.Find("components")) {
      if (!components->IsArray()) Fail(Join(place, "components"), "a list of components");
      for (size_t i = 0; i < components->Size(); ++i)
        AddComponent(object, (*components)[i], Index(Join(place, "components"), i));
    }
    if (const Json* children = node.Find("children")) {
      if (!children->IsArray()) Fail(Join(place, "children"), "a list of objects");
      for (size_t i = 0; i < children->Size(); ++i)
        BuildObject((*children)[i], Index(Join(place, "children"), i), object);
    }
    return object;
  }

  /// The settings every object takes, placed templates too: id, tag, layer and its active switch.
  void Common(const Json& node, const std::string& place, const Ref<SceneObject>& object, bool active) {
    if (const Json* name = node.Find("name")) {
      if (!name->IsString()) Fail(Join(place, "name"), "a text");
      object->SetName(name->AsString());
    }
    if (const Json* tag = node.Find("tag")) {
      if (!tag->IsString()) Fail(Join(place, "tag"), "a text");
      object->SetTag(tag->AsString());
    }
    if (const Json* layer = node.Find("layer")) {
      if (!layer->IsInteger() || layer->AsInteger() < 0 || layer->AsInteger() > 31)
        Fail(Join(place, "layer"), "a layer from 0 to 31");
      object->SetLayer(static_cast<int32_t>(layer->AsInteger()));
    }
    if (const Json* switch_ = node.Find("active")) {
      if (!switch_->IsBool()) Fail(Join(place, "active"), "true or false");
      active = switch_->AsBool();
    }
    // This just records the value; FillPending applies it. The node's own "active" wins over the
    // one passed in, which is true for a new object and the template's switch for a placed one.
    Switch(object, active);
    Name(node, place, object);
  }

  /// The active switch an object takes once the tree is filled; children are switched before their parents.
  void Switch(const Ref<SceneObject>& object, bool active) {
    // A placed object can come by several times: with the template's value, then the placing
    // node's, then an override's. The last one counts, and the entry keeps its position.
    for (auto& entry : switches_) {
      if (entry.first == object) {
        entry.second = active;
        return;
      }
    }
    // Parents are registered before their children, so inserting at the front turns the order
    // round: a parent followed by its child ends up as child, parent.
    switches_.insert(switches_.begin(), {object, active});
  }

  // Objects and components share one set of ids for the whole file. A repeated id is refused
  // because emplace keeps the first owner, and references meant for the second would quietly reach
  // the wrong object.
  void Name(const Json& node, const std::string& place, const Ref<Object>& object) {
    const Json* id = node.Find("id");
    if (!id) return;
    if (!id->IsString() || id->AsString().empty()) Fail(Join(place, "id"), "a non-empty text");
    if (!ids_.emplace(id->AsString(), object).second) Fail(Join(place, "id"), "an id not used before in the file");
  }

  void AddComponent(const Ref<SceneObject>& object, const Json& node, const std::string& place) {
    if (!node.IsObject()) Fail(place, "a component");
    CheckMembers(node, place, {"class", "id", "enabled", "fields"});
    const ClassInfo& cls = ClassNamed(node["class"], Join(place, "class"));
    if (!cls.IsA(Component::StaticClass())) Fail(Join(place, "class"), "a component class");
    Ref<Component> component;
    // The object already has its transform, so this entry configures that one and adds nothing.
    if (&cls == &Transform::StaticClass()) {
      component = object->GetTransform();
    } else {
      try {
        component = object->AddComponent(&cls);
      } catch (const ArgumentError& error) {
        // Turns the engine's refusal into an error that names the place in the file.
        Fail(Join(place, "class"), std::string("a component that can be made (") + error.what() + ")");
      }
    }
    if (const Json* enabled = node.Find("enabled")) {
      if (!enabled->IsBool()) Fail(Join(place, "enabled"), "true or false");
      component->SetEnabled(enabled->AsBool());
    }
    Name(node, place, component);
    Defer(component, ClassOf(*component), node, place);
  }

  // Puts the fields off until FillPending. The entry points at the JSON node and does not copy it.
  // Entries are filled in the order they are queued, so when two of them write the same field of
  // one target, the later one wins.
  void Defer(const Ref<Object>& target, const ClassInfo& cls, const Json& node, const std::string& place) {
    const Json* fields = node.Find("fields");
    if (!fields) return;
    if (!fields->IsObject()) Fail(Join(place, "fields"), "an object of fields by name");
    pending_.push_back({target, &cls, fields, Join(place, "fields")});
  }

  /// A template placed here: a copy of it, then the overrides on its parts.
  Ref<SceneObject> PlaceTemplate(const Json& node, const std::string& place, const Ref<SceneObject>& parent) {
    CheckMembers(node, place, {"template", "name", "id", "active", "tag", "layer", "overrides"});
    const Json& reference = node["template"];
    if (!reference.IsString()) Fail(Join(place, "template"), "a template reference");
    std::string name = reference.AsString();
    Ref<SceneObject> object;
    if (!name.empty() && name[0] == kLocalTemplate) {
      const Json* local = document_["templates"].Find(name.substr(1));
      if (!local) Fail(Join(place, "template"), "a template of this file's \"templates\", not \"" + name + "\"");
      // Counts how deeply local templates are nested. One that places itself would recurse without
      // end, but its 33rd level is refused here. Placements side by side do not add up, as the
      // count drops again after each.
      if (++depth_ > kMaxDepth) Fail(Join(place, "template"), "templates that do not place themselves");
      // Built afresh from its JSON and not copied, so its fields enter the queue ahead of the
      // overrides below, and the overrides win.
      object = BuildObject(*local, "templates." + name.substr(1), parent);
      --depth_;
    } else {
      Ref<SceneObject> original = Cast<SceneObject>(FindAsset(name, Join(place, "template")));
      // Null means that the bundle is not loaded or that the asset is no scene object. An "asset"
      // field can be left null for an unloaded bundle, but without its template there is nothing
      // to place.
      if (!original) Fail(Join(place, "template"), "a loaded template, not \"" + name + "\"");
      object = SceneObject::Copy(original, parent);
      object->SetActive(false);
      if (!top_) top_ = object;
      // The copy was just switched off for the filling, so the original's own switch is noted as
      // the value it takes afterwards.
      Switch(object, original->IsActiveSelf());
    }
    // Reads back what the template asked for, so that a placing node without "active" keeps it: a
    // template that is off stays off unless the node or an override turns it on.
    bool active = true;
    for (const auto& [known, value] : switches_)
      if (known == object) active = value;
    Common(node, place, object, active);
    if (const Json* overrides = node.Find("overrides")) {
      if (!overrides->IsArray()) Fail(Join(place, "overrides"), "a list of overrides");
      for (size_t i = 0; i < overrides->Size(); ++i)
        Override(object, (*overrides)[i], Index(Join(place, "overrides"), i));
    }
    return object;
  }

  /// {"path": "Icon/Frame", "name": ..., "active": ..., "component": "Class", "fields": {...}}
  void Override(const Ref<SceneObject>& root, const Json& node, const std::string& place) {
    if (!node.IsObject()) Fail(place, "an override");
    CheckMembers(node, place, {"path", "name", "active", "component", "fields"});
    Ref<SceneObject> part = root;
    if (const Json* path = node.Find("path")) {
      if (!path->IsString()) Fail(Join(place, "path"), "a path of child names");
      // An empty path, like a missing one, means the placed root itself.
      if (!path->AsString().empty()) part = root->Find(path->AsString());
      if (!part) Fail(Join(place, "path"), "a part of the template, not \"" + path->AsString() + "\"");
    }
    if (const Json* name = node.Find("name")) part->SetName(name->AsString());
    if (const Json* active = node.Find("active")) {
      if (!active->IsBool()) Fail(Join(place, "active"), "true or false");
      if (part == root) {
        Switch(root, active->AsBool());
      } else {
        part->SetActive(active->AsBool());
      }
    }
    if (const Json* component = node.Find("component")) {
      const ClassInfo& cls = ClassNamed(*component, Join(place, "component"));
      Ref<Component> target = part->FindComponent(&cls);
      if (!target) Fail(Join(place, "component"), std::string("a component ") + cls.fullName + " on that part");
      // Field names are looked up in the class of the component that was found, not in the one the
      // override names.
      Defer(target, ClassOf(*target), node, place);
    } else if (node.Contains("fields")) {
      // Fields without a component have no target, so they are refused and not dropped.
      Fail(Join(place, "component"), "the component whose fields change");
    }
  }

  // --- fields ----------------------------------------------------------------------------------------------

  void FillFields(const Ref<Object>& target, const ClassInfo& cls, const Json& fields, const std::string& place) {
    for (const auto& [name, value] : fields.Members()) {
      // Static fields and those that are not stored are refused like unknown names. Fields the
      // content leaves out are not touched, which is what lets an override change a single one.
      const FieldInfo* field = cls.FindField(name);
      if (!field || field->IsStatic() || !field->IsStored())
        Fail(Join(place, name), std::string("a stored field of ") + cls.fullName);
      WriteField(*field, Arg::ObjectRef(target.Get()), value, Join(place, name));
    }
  }

  void FillValue(const ClassInfo& cls, void* address, const Json& value, const std::string& place) {
    // Must come before the array form below, which would take a curve's list of keys for its
    // stored fields. `cpp` is tested first because it is a pointer that may be null.
    if (cls.cpp && *cls.cpp == typeid(Curve)) return FillCurve(*static_cast<Curve*>(address), value, place);
    Arg self = Arg::Pointer(address);
    if (value.IsArray()) {
      // The short form: the stored fields in their order.
      std::vector<const FieldInfo*> stored;
      // Goes by position, so it needs a value for each field collected here: with stored x, y and
      // z, [1, 2, 3] fits and [1, 2] is refused. Reordering the fields in the class changes what
      // such content means. The object form may name some fields and leave the others as they are.
      for (const FieldInfo& field : cls.fields)
        if (field.IsStored() && !field.IsStatic()) stored.push_back(&field);
      if (value.Size() != stored.size()) Fail(place, std::to_string(stored.size()) + " values for " + cls.fullName);
      for (size_t i = 0; i < stored.size(); ++i) WriteField(*stored[i], self, value[i], Index(place, i));
      return;
    }
    if (!value.IsObject()) Fail(place, std::string("a record of ") + cls.fullName);
    for (const auto& [name, member] : value.Members()) {
      const FieldInfo* field = cls.FindField(name);
      if (!field || field->IsStatic() || !field->IsStored())
        Fail(Join(place, name), std::string("a stored field of ") + cls.fullName);
      WriteField(*field, self, member, Join(place, name));
    }
  }

  /// [[time, value, inTangent, outTangent], ...], tangents optional.
  void FillCurve(Curve& curve, const Json& value, const std::string& place) {
    if (!value.IsArray()) Fail(place, "a list of curve keys");
    // The keys from the content replace those the curve had.
    curve.keys.clear();
    for (size_t i = 0; i < value.Size(); ++i) {
      const Json& key = value[i];
      if (!key.IsArray() || key.Size() < 2 || key.Size() > 4) Fail(Index(place, i), "a key [time, value, in, out]");
      for (const Json& number : key.Items())
        if (!number.IsNumber()) Fail(Index(place, i), "numbers");
      curve.AddKey(CurveKey{static_cast<float>(key[0].AsDouble()), static_cast<float>(key[1].AsDouble()),
                            static_cast<float>(key[2].AsDouble()), static_cast<float>(key[3].AsDouble())});
    }
  }

  int64_t IntegerIn(const Json& value, const TypeInfo& type, const std::string& place) const {
    bool fits = value.IsInteger();
    int64_t number = value.AsInteger();
    if (fits && type.IsUnsigned()) {
      // The size is tested first because shifting a 64-bit value by 64 is undefined. One byte
      // gives a bound of 256, so 255 fits and 256 does not.
      fits = number >= 0 && (type.size >= 8 || static_cast<uint64_t>(number) < (uint64_t{1} << (8 * type.size)));
    } else if (fits && type.size < 8) {
      // One byte gives a limit of 128 and so a range from -128 to 127. Signed 8-byte types need no
      // test, as the number is an int64 already.
      int64_t limit = int64_t{1} << (8 * type.size - 1);
      fits = number >= -limit && number < limit;
    }
    if (!fits) Fail(place, "an integer that fits " + std::string(type.name));
    return number;
  }

  int64_t EnumIn(const Json& value, const TypeInfo& type, const std::string& place) const {
    const EnumInfo* info = type.Enumeration();
    if (!info) Fail(place, "a value of a known enumeration");
    // Enumerations are written by name. A number ends in the error below just as an unknown name
    // does, with the list of names to choose from.
    if (value.IsString()) {
      if (const EnumValue* found = info->Find(value.AsString())) return found->value;
    }
    std::string names;
    for (const EnumValue& known : info->values) names += (names.empty() ? "" : ", ") + std::string(known.name);
    Fail(place, std::string("a name of ") + info->fullName + " (" + names + ")");
  }

  void WriteField(const FieldInfo& field, Arg self, const Json& value, const std::string& place) {
    const TypeInfo& type = *field.type;
    // Tested at the moment of writing and not for every field up front, because records, events
    // and existing containers are filled in place and can do without `write`.
    auto write = [&](Arg arg) {
      if (!field.write) Fail(place, "a field that can be written");
      field.write(self, arg);
    };
    switch (type.kind) {
      case TypeKind::Value: {
        const ClassInfo* cls = type.Class();
        void* address = field.address ? field.address(self) : nullptr;
        if (!cls || !address) Fail(place, "a field of a known record type");
        // Fills the record where it lies inside its owner, so members the content omits keep their
        // values.
        return FillValue(*cls, address, value, place);
      }
      case TypeKind::List:
      case TypeKind::Array:
      case TypeKind::Set:
      case TypeKind::Map: return FillContainer(field, self, value, place);
      case TypeKind::Event: {
        auto* event = static_cast<EventBase*>(field.read(self).value);
        if (!value.IsArray()) Fail(place, "a list of listeners");
        // The listeners from the content replace those present; an empty list leaves the event
        // with none.
        event->Clear();
        for (size_t i = 0; i < value.Size(); ++i) event->AddAny(Listener(value[i], Index(place, i)));
        return;
      }
      case TypeKind::Callback:
        if (value.IsNull()) return write(Arg::ObjectRef(nullptr));
        // The temporary that owns the new listener lives until the end of this statement, which
        // covers the write.
        return write(Arg::ObjectRef(Listener(value, place).Get()));
      default: {
        // These own what the Arg points to, so they have to outlive the write below.
        std::string text;
        Ref<Object> object;
        Arg arg = Simple(type, value, place, text, object);
        return write(arg);
      }
    }
  }

  /// Bool, numbers, enumerations, texts, bytes, objects and classes as an Arg; the text and the object it points
  /// to are kept in the caller's `text` and `object`.
  Arg Simple(const TypeInfo& type, const Json& value, const std::string& place, std::string& text,
             Ref<Object>& object) {
    switch (type.kind) {
      case TypeKind::Bool:
        if (!value.IsBool()) Fail(place, "true or false");
        return Arg::Boolean(value.AsBool());
      case TypeKind::Float32:
      case TypeKind::Float64:
        if (!value.IsNumber()) Fail(place, "a number");
        return Arg::Number(value.AsDouble());
      case TypeKind::Enum: return Arg::Integer(EnumIn(value, type, place));
      case TypeKind::Text:
        // A view without data keeps a null text apart from an empty one. For a type that is not
        // nullable, null fails the next test.
        if (value.IsNull() && type.nullable) return Arg::Text(TextView{nullptr, 0});
        if (!value.IsString()) Fail(place, "a text");
        text = value.AsString();
        return Arg::Text(std::string_view(text));
      case TypeKind::Bytes:
        if (!value.IsString()) Fail(place, "a text for the bytes");
        text = value.AsString();
        return Arg::Text(std::string_view(text));
      case TypeKind::Object: object = ObjectFor(type, value, place); return Arg::ObjectRef(object.Get());
      case TypeKind::Class: {
        const ClassInfo* cls = &ClassNamed(value, place);
        return Arg::Pointer(cls);
      }
      default:
        // The integer kinds have no cases of their own and are recognized here; what is left has
        // no form in content.
        if (type.IsInteger()) return Arg::Integer(IntegerIn(value, type, place));
        Fail(place, std::string("no value: a field of type ") + type.name + " is not written in content");
    }
  }

  void FillContainer(const FieldInfo& field, Arg self, const Json& value, const std::string& place) {
    const TypeInfo& type = *field.type;
    if (value.IsNull()) {
      if (field.write) field.write(self, Arg::ObjectRef(nullptr));
      return;
    }
    // A container the field already holds is refilled in place, so others that share it see the
    // new items. A missing one is made here and written to the field at the end, once it is
    // complete.
    Ref<Object> storage(field.read(self).object);
    bool fresh = !storage;
    if (fresh) storage = type.make();
    if (type.kind == TypeKind::Map) {
      auto* map = dynamic_cast<MapBase*>(storage.Get());
      if (!map || !value.IsObject()) Fail(place, "an object of entries by key");
      map->Clear();
      for (const auto& [key, item] : value.Members())
        map->SetAny(KeyOf(*type.key, key, Join(place, key)), ItemOf(*type.element, item, Join(place, key)));
    } else {
      if (!value.IsArray()) Fail(place, "a list");
      if (auto* list = dynamic_cast<ListBase*>(storage.Get())) {
        // The size of such an array cannot follow the content, so the counts must match and the
        // items are overwritten by index.
        if (list->IsFixedSize()) {
          if (static_cast<size_t>(list->Count()) != value.Size())
            Fail(place, std::to_string(list->Count()) + " items for an array of that size");
          for (size_t i = 0; i < value.Size(); ++i)
            list->SetAny(static_cast<int>(i), ItemOf(*type.element, value[i], Index(place, i)));
        } else {
          list->Clear();
          for (size_t i = 0; i < value.Size(); ++i) list->AddAny(ItemOf(*type.element, value[i], Index(place, i)));
        }
      } else if (auto* set = dynamic_cast<SetBase*>(storage.Get())) {
        set->Clear();
        for (size_t i = 0; i < value.Size(); ++i) set->AddAny(ItemOf(*type.element, value[i], Index(place, i)));
      } else {
        Fail(place, "a container field");
      }
    }
    if (fresh) {
      if (!field.write) Fail(place, "a container that exists or can be written");
      field.write(self, Arg::ObjectRef(storage.Get()));
    }
  }

  Any KeyOf(const TypeInfo& type, const std::string& key, const std::string& place) {
    if (type.kind == TypeKind::Text) return Any(key);
    if (type.IsInteger()) {
      try {
        size_t used = 0;
        long long number = std::stoll(key, &used);
        // stoll stops at the first character that does not belong to the number: "12x" gives 12
        // with 2 of 3 characters used and is refused. A key without a number, or with one out of
        // range, throws and reaches the same error.
        if (used == key.size()) return Any(static_cast<int64_t>(number));
      } catch (const std::exception&) {
      }
      Fail(place, "an integer key");
    }
    // Wrapped as a JSON text so that the key goes through the same lookup by name as an
    // enumeration value.
    if (type.kind == TypeKind::Enum) return Any(EnumIn(Json(key), type, place));
    Fail(place, std::string("a key of type ") + type.name);
  }

  Any ItemOf(const TypeInfo& type, const Json& value, const std::string& place) {
    switch (type.kind) {
      case TypeKind::Bool:
        if (!value.IsBool()) Fail(place, "true or false");
        return Any(value.AsBool());
      case TypeKind::Float32:
      case TypeKind::Float64:
        if (!value.IsNumber()) Fail(place, "a number");
        return Any(value.AsDouble());
      case TypeKind::Enum: return Any(EnumIn(value, type, place));
      case TypeKind::Text:
        if (!value.IsString()) Fail(place, "a text");
        return Any(value.AsString());
      case TypeKind::Bytes:
        if (!value.IsString()) Fail(place, "a text for the bytes");
        return Any(Bytes::FromString(value.AsString()));
      case TypeKind::Object: return Any(ObjectFor(type, value, place));
      case TypeKind::Value: {
        const ClassInfo* cls = type.Class();
        if (!cls || !type.life || !type.life->construct || !type.toAny) Fail(place, "an item of a known record type");
        // Filled like a record field, then turned into an Any while the buffer still exists. The
        // buffer destroys the value on the way out, also when FillValue throws.
        ValueBuffer buffer(type);
        FillValue(*cls, buffer.Address(), value, place);
        return type.toAny(Arg::Pointer(buffer.Address()));
      }
      default:
        if (type.IsInteger()) return Any(IntegerIn(value, type, place));
        Fail(place, std::string("no value: items of type ") + type.name + " are not written in content");
    }
  }

  // --- references ------------------------------------------------------------------------------------------

  /// null; {"ref": id, "path": child path}; {"asset": "bundle:name"}; {"resource": name};
  /// {"class": name, "fields": {...}} for an object made here.
  Ref<Object> ObjectFor(const TypeInfo& type, const Json& value, const std::string& place) {
    if (value.IsNull()) return nullptr;
    if (!value.IsObject()) Fail(place, "null, a reference or an object");
    const ClassInfo* wanted = type.Class();
    Ref<Object> found;
    // The forms are tried in this order, and the check of the members in each branch refuses
    // mixtures such as "ref" beside "asset".
    if (const Json* id = value.Find("ref")) {
      CheckMembers(value, place, {"ref", "path"});
      found = Referenced(*id, value.Find("path"), wanted, place);
    } else if (const Json* asset = value.Find("asset")) {
      CheckMembers(value, place, {"asset"});
      if (!asset->IsString()) Fail(Join(place, "asset"), "\"bundle:name\"");
      found = FindAsset(asset->AsString(), Join(place, "asset"));
      if (!found) return nullptr;  // its bundle is not loaded, which the log has said
    } else if (const Json* resource = value.Find("resource")) {
      CheckMembers(value, place, {"resource"});
      if (!resource->IsString()) Fail(Join(place, "resource"), "the name of a built-in resource");
      found = Resources::Load(resource->AsString());
      if (!found) Fail(Join(place, "resource"), "a built-in resource, not \"" + resource->AsString() + "\"");
    } else if (value.Contains("class")) {
      found = MakeObject(value, place);
    } else {
      Fail(place, "\"ref\", \"asset\", \"resource\" or \"class\"");
    }
    // The class check for all four forms. Referenced relies on it, as it may hand back a target of
    // the wrong class.
    if (wanted && !ClassOf(*found).IsA(*wanted))
      Fail(place, std::string("a ") + wanted->fullName + ", not a " + ClassOf(*found).fullName);
    return found;
  }

  Ref<Object> MakeObject(const Json& value, const std::string& place) {
    CheckMembers(value, place, {"class", "fields"});
    const ClassInfo& cls = ClassNamed(value["class"], Join(place, "class"));
    // These belong inside a tree, where BuildObject and AddComponent make them.
    if (cls.IsA(Component::StaticClass()) || cls.IsA(SceneObject::StaticClass()))
      Fail(Join(place, "class"), "a class that is made on its own, not a part of a scene object");
    Ref<Object> made = Orrin::Reflect::ConstructWithoutArguments(cls);
    if (!made) Fail(Join(place, "class"), std::string("a class that can be made without arguments: ") + cls.fullName);
    // Filled later, because its fields may refer to ids that are not known yet. When FillPending
    // is already running, its loop picks this entry up too.
    Defer(made, ClassOf(*made), value, place);
    if (Ref<DataAsset> asset = Cast<DataAsset>(made)) dataAssets_.push_back(std::move(asset));
    return made;
  }

  /// An object or component of this file by id: the component of the wanted class when the id names an object.
  Ref<Object> Referenced(const Json& id, const Json* path, const ClassInfo* wanted, const std::string& place) {
    if (!id.IsString()) Fail(Join(place, "ref"), "an id of this file");
    auto found = ids_.find(id.AsString());
    if (found == ids_.end()) Fail(Join(place, "ref"), "an id of this file, not \"" + id.AsString() + "\"");
    Ref<Object> target = found->second;
    if (path) {
      // A path starts at an object, so the id of a component cannot be combined with one.
      auto object = Cast<SceneObject>(target);
      if (!object || !path->IsString()) Fail(Join(place, "path"), "a path below an object");
      target = object->Find(path->AsString());
      if (!target)
        Fail(Join(place, "path"), "a part below \"" + id.AsString() + "\", not \"" + path->AsString() + "\"");
    }
    // Lets one id serve two kinds of field. A field for a component accepts an object's id and
    // gets that object's component; a field for a scene object accepts a component's id and gets
    // its owner. When neither helps, the target goes back as it is.
    if (wanted && !ClassOf(*target).IsA(*wanted)) {
      if (auto object = Cast<SceneObject>(target)) {
        if (Ref<Component> component = object->FindComponent(wanted)) return component;
      } else if (auto component = Cast<Component>(target); component && wanted->IsA(SceneObject::StaticClass())) {
        return component->Owner();
      }
    }
    return target;
  }

  /// "bundle:name", or "name" in the bundle this file belongs to; null, logged, when the bundle is not loaded.
  Ref<Object> FindAsset(const std::string& reference, const std::string& place) {
    size_t separator = reference.find(kBundleSeparator);
    // Without a separator the file's own bundle is meant: in a file of the bundle "ui", "door" and
    // "ui:door" are the same asset. If the file has no bundle, the plain name is refused below.
    std::string bundleName = separator == std::string::npos ? bundle_ : reference.substr(0, separator);
    std::string name = separator == std::string::npos ? reference : reference.substr(separator + 1);
    if (name.empty() || bundleName.empty()) Fail(place, "\"bundle:name\"");
    // Built-in resources go by a bundle name of their own, which is tested before the loaded
    // bundles are searched.
    if (bundleName == Resources::kBundleName) {
      Ref<EngineObject> resource = Resources::Load(name);
      if (!resource) Fail(place, "a built-in resource, not \"" + name + "\"");
      return resource;
    }
    Ref<Bundle> bundle = Bundle::FindLoaded(bundleName);
    if (!bundle) {
      LogWarning(file_ + ": " + place + ": the bundle " + bundleName + " of \"" + reference + "\" is not loaded");
      return nullptr;
    }
    Ref<EngineObject> asset = bundle->LoadAsset(name);
    // Once the bundle is loaded the name has to be in it, so a miss here is an error, not a null.
    if (!asset) Fail(place, "an asset of the bundle " + bundleName + ", not \"" + name + "\"");
    return asset;
  }

  /// {"target": id, "path": child path, "method": name}
  Ref<CallbackTarget> Listener(const Json& value, const std::string& place) {
    if (!value.IsObject()) Fail(place, "a listener {\"target\": id, \"method\": name}");
    CheckMembers(value, place, {"target", "path", "method"});
    // No class is wanted, so the listener gets the very object or component that the id or path
    // names.
    Ref<Object> target = Referenced(value["target"], value.Find("path"), nullptr, place);
    const Json& method = value["method"];
    // Checks the name alone, since the arguments are known only when the event is raised.
    // MethodListener picks the overload then, and throws if none fits.
    if (!method.IsString() || ClassOf(*target).FindMethods(method.AsString()).empty())
      Fail(Join(place, "method"), std::string("a method of ") + ClassOf(*target).fullName);
    return New<MethodListener>(target, method.AsString());
  }

  static constexpr int kMaxDepth = 32;

  const std::string& file_;
  const std::string& bundle_;
  const Json& document_;
  std::unordered_map<std::string, Ref<Object>> ids_;
  std::vector<Pending> pending_;
  std::vector<Ref<DataAsset>> dataAssets_;  // made here, told once the file is filled
  std::vector<std::pair<Ref<SceneObject>, bool>> switches_;
  Ref<SceneObject> top_;  // the first object of the tree being built
  int depth_ = 0;
};

Json ParseContent(std::string_view text, const std::string& file) {
  try {
    Json document = Json::Parse(text);
    if (!document.IsObject()) throw ContentError(file, "", "a JSON object");
    return document;
  } catch (const ContentError&) {
    // Raised by the object check above. A ContentError is a FormatError too, so without this
    // clause the next one would report it as a parsing error.
    throw;
  } catch (const FormatError& error) {
    // A text that does not parse has no path to point to, so the parser's message takes the spot
    // of the place.
    throw ContentError(file, error.what(), "JSON");
  }
}

}  // namespace

Ref<EngineObject> ContentLoader::Load(std::string_view text, const std::string& file, const std::string& bundle) {
  Json document = ParseContent(text, file);
  Reader reader(file, bundle, document);
  if (const Json* node = document.Find("template")) {
    TemplateSpace& space = TemplateSpace::Get();
    const Ref<SceneObject>& holder = space.Holder();
    // From here to the return, new objects belong to the template scene. The destructor puts the
    // earlier scene back, also when BuildTree throws.
    TemplateSpace::Building building;
    return reader.BuildTree(*node, "template", holder, true);  // a half-built template is of no use
  }
  // Reached when there is no "template", so a document with both members is read as a template.
  if (document.Contains("class")) return reader.BuildObjectAsset(document);
  throw ContentError(file, "", "\"template\" or \"class\"");
}

void ContentLoader::BuildScene(std::string_view text, const std::string& file, const std::string& bundle,
                               const Ref<Scene>& scene) {
  Json document = ParseContent(text, file);
  const Json* roots = document.Find("roots");
  // Checked before anything is built, so a file without a list of roots makes no objects.
  if (!roots || !roots->IsArray()) throw ContentError(file, "roots", "a list of objects");
  Reader reader(file, bundle, document);
  reader.BuildRoots(*roots);
}

}  // namespace Engine
