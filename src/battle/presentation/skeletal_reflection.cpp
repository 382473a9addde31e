/*
 * Reads and writes the sorting, color, material and combined members of two skeletal component
 * classes that are known only by name. Each public call goes through `Piece` or `Combiner`, a
 * table built on first use that holds the class and its checked fields. The table turns the
 * component into a receiver, or null when its class differs, and the field's own read or write
 * function then does the access. In the accessors a null component throws, while a component of
 * another class or a missing field gives a default or drops the write.
 */
#include "battle/presentation/skeletal_reflection.h"

#include <string>
#include <typeinfo>

#include "core/errors.h"
#include "core/log.h"
#include "core/registry.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace Orrin::Battle {

namespace {

/// A component class found by name, and its members by name; a missing one reads as its default and ignores
/// writes, so artwork without the skeletal package still works.
struct ReflectedType {
  // Null when the registry knows no such class; the field pointers below then stay null too.
  const ClassInfo* cls = nullptr;
  const FieldInfo* sharedMaterial = nullptr;
  const FieldInfo* sortingOrder = nullptr;
  const FieldInfo* sortingLayerID = nullptr;
  const FieldInfo* color = nullptr;
  const FieldInfo* combined = nullptr;

  // Only a missing class is logged. A missing field stays silent, so the combiner can share this
  // constructor although its wrapper uses just the two sorting fields.
  explicit ReflectedType(const char* name) : cls(Registry::FindClass(name)) {
    if (!cls) {
      LogWarning(std::string("No skeletal component class named ") + name);
      return;
    }
    sharedMaterial = Field("sharedMaterial", TypeKind::Object);
    sortingOrder = Field("sortingOrder", TypeKind::Int32);
    sortingLayerID = Field("sortingLayerID", TypeKind::Int32);
    color = Field("color", TypeKind::Value);
    combined = Field("combined", TypeKind::Bool);
    // `TypeKind::Value` says only that the member is some value type, so its C++ type is compared
    // as well. `GetColor` casts the raw value pointer to `Engine::Color`, which would misread any
    // other struct.
    if (color && *color->type->cpp != typeid(Engine::Color)) color = nullptr;
  }

  // Needs a non-null `cls`. The kind decides which part of the read result is meaningful, so a
  // "sortingOrder" of another kind counts as missing instead of being read as an integer.
  const FieldInfo* Field(const char* name, TypeKind kind) const {
    const FieldInfo* field = cls->FindField(name);
    return field && !field->IsStatic() && field->type->kind == kind ? field : nullptr;
  }

  /// The component as the receiver of a member of this class; null when it is not exactly one.
  Object* Self(const Ref<Engine::Component>& obj) const {
    if (!obj) throw NullReferenceError("The skeletal component is null");
    // Class addresses are compared, so a subclass gives null. The returned pointer owns nothing
    // and is good only while the caller's reference keeps the component alive.
    return cls && &obj->GetClass() == cls ? obj.Get() : nullptr;
  }

  int32_t ReadInt(const FieldInfo* field, const Ref<Engine::Component>& obj) const {
    // `Self` runs before the field is tested, so a null component throws even when the field is
    // missing. A result of 0 can mean a stored 0 or a missing member.
    Object* self = Self(obj);
    return self && field ? static_cast<int32_t>(field->read(Arg::ObjectRef(self)).integer) : 0;
  }

  void WriteInt(const FieldInfo* field, const Ref<Engine::Component>& obj, int32_t value) const {
    Object* self = Self(obj);
    // A field without a write function is read-only, and the value is dropped.
    if (self && field && field->write) field->write(Arg::ObjectRef(self), Arg::Integer(value));
  }
};

// Built on the first call and kept for the rest of the run, so the lookup and its warning happen
// once. A class registered after that call stays unknown here.
const ReflectedType& Piece() {
  static const ReflectedType type(SpriteMeshInstanceReflection::kTypeName);
  return type;
}

// A table of its own, because field pointers belong to one class and must be used only with a
// receiver that the same table's `Self` accepted.
const ReflectedType& Combiner() {
  static const ReflectedType type(SkinnedMeshCombinerReflection::kTypeName);
  return type;
}

}  // namespace

const ClassInfo* SpriteMeshInstanceReflection::type() { return Piece().cls; }

// Accepts null, unlike the accessors, so a caller can test a component here before reading it.
bool SpriteMeshInstanceReflection::IsInstance(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(IsInstance, obj);
  return obj && Piece().cls && &obj->GetClass() == Piece().cls;
}

Ref<Engine::Material> SpriteMeshInstanceReflection::GetSharedMaterial(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetSharedMaterial, obj);
  Object* self = Piece().Self(obj);
  if (!self || !Piece().sharedMaterial) return nullptr;
  Object* material = Piece().sharedMaterial->read(Arg::ObjectRef(self)).object;
  // The field check admits every object type, so the cast narrows the value to a material.
  return Cast<Engine::Material>(Ref<Object>(material));
}

void SpriteMeshInstanceReflection::SetSharedMaterial(const Ref<Engine::Component>& obj,
                                                     const Ref<Engine::Material>& material) {
  HOOK_STATIC(SetSharedMaterial, obj, material);
  Object* self = Piece().Self(obj);
  // A null material is passed on as a null reference, not skipped.
  if (self && Piece().sharedMaterial && Piece().sharedMaterial->write)
    Piece().sharedMaterial->write(Arg::ObjectRef(self), Arg::ObjectRef(material.Get()));
}

int32_t SpriteMeshInstanceReflection::GetSortingOrder(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetSortingOrder, obj);
  return Piece().ReadInt(Piece().sortingOrder, obj);
}

void SpriteMeshInstanceReflection::SetSortingOrder(const Ref<Engine::Component>& obj, int32_t order) {
  HOOK_STATIC(SetSortingOrder, obj, order);
  Piece().WriteInt(Piece().sortingOrder, obj, order);
}

int32_t SpriteMeshInstanceReflection::GetSortingLayerID(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetSortingLayerID, obj);
  return Piece().ReadInt(Piece().sortingLayerID, obj);
}

void SpriteMeshInstanceReflection::SetSortingLayerID(const Ref<Engine::Component>& obj, int32_t layerID) {
  HOOK_STATIC(SetSortingLayerID, obj, layerID);
  Piece().WriteInt(Piece().sortingLayerID, obj, layerID);
}

Engine::Color SpriteMeshInstanceReflection::GetColor(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetColor, obj);
  Object* self = Piece().Self(obj);
  // The default here is white, not a zeroed color.
  if (!self || !Piece().color) return Engine::Color::White();
  return *static_cast<const Engine::Color*>(Piece().color->read(Arg::ObjectRef(self)).value);
}

void SpriteMeshInstanceReflection::SetColor(const Ref<Engine::Component>& obj, Engine::Color color) {
  HOOK_STATIC(SetColor, obj, color);
  Object* self = Piece().Self(obj);
  // The address is that of the by-value parameter, valid only until this call returns.
  if (self && Piece().color && Piece().color->write) Piece().color->write(Arg::ObjectRef(self), Arg::Pointer(&color));
}

bool SpriteMeshInstanceReflection::GetCombined(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetCombined, obj);
  Object* self = Piece().Self(obj);
  // False covers a stored false, another class and a missing field alike.
  return self && Piece().combined && Piece().combined->read(Arg::ObjectRef(self)).boolean;
}

void SpriteMeshInstanceReflection::SetCombined(const Ref<Engine::Component>& obj, bool combined) {
  HOOK_STATIC(SetCombined, obj, combined);
  Object* self = Piece().Self(obj);
  if (self && Piece().combined && Piece().combined->write)
    Piece().combined->write(Arg::ObjectRef(self), Arg::Boolean(combined));
}

const ClassInfo* SkinnedMeshCombinerReflection::type() { return Combiner().cls; }

bool SkinnedMeshCombinerReflection::IsInstance(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(IsInstance, obj);
  return obj && Combiner().cls && &obj->GetClass() == Combiner().cls;
}

int32_t SkinnedMeshCombinerReflection::GetSortingOrder(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetSortingOrder, obj);
  return Combiner().ReadInt(Combiner().sortingOrder, obj);
}

void SkinnedMeshCombinerReflection::SetSortingOrder(const Ref<Engine::Component>& obj, int32_t order) {
  HOOK_STATIC(SetSortingOrder, obj, order);
  Combiner().WriteInt(Combiner().sortingOrder, obj, order);
}

int32_t SkinnedMeshCombinerReflection::GetSortingLayerID(const Ref<Engine::Component>& obj) {
  HOOK_STATIC(GetSortingLayerID, obj);
  return Combiner().ReadInt(Combiner().sortingLayerID, obj);
}

void SkinnedMeshCombinerReflection::SetSortingLayerID(const Ref<Engine::Component>& obj, int32_t layerID) {
  HOOK_STATIC(SetSortingLayerID, obj, layerID);
  Combiner().WriteInt(Combiner().sortingLayerID, obj, layerID);
}

}  // namespace Orrin::Battle
