#include "engine/timeline/playable.h"

#include <cstddef>
#include <vector>

#include "core/any.h"
#include "core/container.h"
#include "core/errors.h"
#include "core/registry.h"
#include "core/registry_call.h"
#include "engine/scene/scene_object.h"
#include "engine/timeline/director.h"

namespace Engine {

namespace {

/// A new object of `cls` through its constructor without arguments.
Ref<Object> MakeObject(const ClassInfo& cls) {
  if (Ref<Object> made = Orrin::Reflect::ConstructWithoutArguments(cls)) return made;
  throw StateError(std::string(cls.fullName) + " has no constructor without arguments");
}

/// A new container of the field's type with the original's items (null for null; a fixed-size one is shared).
Ref<Object> CopyContainer(const TypeInfo& type, Object* original) {
  if (!original || !type.make) return Ref<Object>(original);
  Ref<Object> copy = type.make();
  if (auto* list = dynamic_cast<ListBase*>(original)) {
    auto* into = dynamic_cast<ListBase*>(copy.Get());
    if (!into || list->IsFixedSize()) return Ref<Object>(original);
    for (int i = 0; i < list->Count(); ++i) into->AddAny(list->GetAny(i));
  } else if (auto* set = dynamic_cast<SetBase*>(original)) {
    auto* into = dynamic_cast<SetBase*>(copy.Get());
    auto walk = set->Walk();
    for (Any key, value; into && walk->Next(key, value);) into->AddAny(value);
  } else if (auto* table = dynamic_cast<MapBase*>(original)) {
    auto* into = dynamic_cast<MapBase*>(copy.Get());
    auto walk = table->Walk();
    for (Any key, value; into && walk->Next(key, value);) into->SetAny(key, value);
  }
  return copy;
}

/// A value that travels by address, copied for the length of one write: a field's writer may move from the value
/// it is handed, and the template must keep its own.
class ValueCopy {
 public:
  /// The size of a value of `type`, or 0 when it is not known.
  static size_t SizeOf(const TypeInfo& type) {
    if (type.kind == TypeKind::Any) return sizeof(Any);
    const ClassInfo* cls = type.Class();
    return type.kind == TypeKind::Value && cls ? cls->size : 0;
  }

  ValueCopy(const TypeInfo& type, size_t size, const void* original)
      : life_(type.life), storage_((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {
    life_->copy(storage_.data(), original);
  }
  ~ValueCopy() { life_->destroy(storage_.data()); }
  ValueCopy(const ValueCopy&) = delete;
  ValueCopy& operator=(const ValueCopy&) = delete;
  Arg Get() { return Arg::Pointer(static_cast<void*>(storage_.data())); }

 private:
  const LifeOps* life_;
  std::vector<std::max_align_t> storage_;
};

/// A copy of a behaviour's stored fields into a new object of its class. References are shared and containers
/// copied one level deep, so that a behaviour may change its lists without touching its template's.
Ref<PlayableBehaviour> CopyBehaviour(const PlayableBehaviour& templ) {
  const ClassInfo& cls = ClassOf(templ);
  if (!cls.cpp || *cls.cpp != typeid(templ))
    throw StateError(TypeName(typeid(templ)) + " is not reflected, so its template cannot be copied");
  Ref<PlayableBehaviour> copy = Cast<PlayableBehaviour>(MakeObject(cls));
  Arg source = Arg::ObjectRef(const_cast<PlayableBehaviour*>(&templ)), target = Arg::ObjectRef(copy.Get());
  for (const ClassInfo* level = &cls; level; level = level->Base()) {
    for (const FieldInfo& field : level->fields) {
      if (field.IsStatic() || !field.IsStored() || !field.write) continue;
      switch (field.type->kind) {
        case TypeKind::List:
        case TypeKind::Array:
        case TypeKind::Set:
        case TypeKind::Map: {
          Ref<Object> fresh = CopyContainer(*field.type, field.read(source).object);
          field.write(target, Arg::ObjectRef(fresh.Get()));
          break;
        }
        case TypeKind::Routine: break;  // run-time state
        default:
          if (size_t size = ValueCopy::SizeOf(*field.type); field.type->life && size > 0) {
            ValueCopy copy(*field.type, size, field.read(source).value);
            field.write(target, copy.Get());
          } else {
            field.write(target, field.read(source));
          }
          break;
      }
    }
  }
  return copy;
}

}  // namespace

Ref<PlayableGraph> Playable::GetGraph() const { return graph_.Lock(); }

Ref<Playable> Playable::GetInput(int32_t index) const {
  if (index < 0 || index >= InputCount()) throw RangeError("input " + std::to_string(index) + " out of range");
  return inputs_[static_cast<size_t>(index)];
}

void Playable::SetInput(int32_t index, const Ref<Playable>& input) {
  if (index < 0 || index >= InputCount()) throw RangeError("input " + std::to_string(index) + " out of range");
  inputs_[static_cast<size_t>(index)] = input;
}

Ref<Playable> PlayableGraph::Create(const Ref<PlayableBehaviour>& behaviour, int32_t inputCount) {
  if (inputCount < 0) throw ArgumentError("a playable cannot have " + std::to_string(inputCount) + " inputs");
  Ref<Playable> playable = New<Playable>();
  playable->behaviour_ = behaviour;
  playable->graph_ = Ref<PlayableGraph>(this);
  playable->inputs_.resize(static_cast<size_t>(inputCount));
  playables_.push_back(playable);
  if (behaviour) behaviour->OnCreate(playable);
  return playable;
}

Ref<Playable> PlayableGraph::CreateFromTemplate(const Ref<PlayableBehaviour>& templ, int32_t inputCount) {
  if (!templ) throw ArgumentError("a playable's template is null");
  return Create(CopyBehaviour(*templ), inputCount);
}

Ref<Director> PlayableGraph::GetDirector() const { return director_.Lock(); }

Ref<SceneObject> PlayableGraph::Owner() const {
  Ref<Director> director = director_.Lock();
  return director ? director->Owner() : nullptr;
}

Ref<EngineObject> PlayableGraph::Resolve(std::string_view name) const {
  Ref<Director> director = director_.Lock();
  if (!director) return nullptr;
  bool valid = false;
  return director->GetReferenceValue(std::string(name), valid);
}

}  // namespace Engine
