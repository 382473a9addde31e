#pragma once
// TemplateObjectPool: pools instances of templates that the caller already holds, one pool per template, keyed by
// its instance id. Getting an instance is synchronous. Free instances wait under the inactive root "TemplatePool",
// keeping their own active flag. Main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/reflect.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Base {

/// The pool of one template.
class HOST_ONLY NO_HOOKS TemplatePool : public Object {
  ORRIN_CLASS(TemplatePool, Object);

 public:
  explicit TemplatePool(Ref<Engine::EngineObject> templateObject);

  Ref<Engine::EngineObject> Get();
  void Release(const Ref<Engine::EngineObject>& instance, bool destroy);
  /// Destroys the free instances; true, and the template forgotten, when none is out.
  bool Clear();

  int32_t countAll = 0;
  int32_t countInactive() const { return static_cast<int32_t>(m_Stack.size()); }
  int32_t countActive() const { return countAll - countInactive(); }

 private:
  std::vector<Ref<Engine::EngineObject>> m_Stack;
  Ref<Engine::EngineObject> m_Template;
};

class TemplateObjectPool : public Object {
  ORRIN_CLASS(TemplateObjectPool, Object);

 public:
  /// A free instance of the template, or a new copy kept across scene loads; unparented.
  static Ref<Engine::EngineObject> Get(const Ref<Engine::EngineObject>& templateObject);
  /// Back to its pool, or destroyed with `destroy`; an instance no pool made is left alone.
  static void Release(const Ref<Engine::EngineObject>& instance, bool destroy);
  /// Destroys every free instance and forgets the pools with none out.
  static void Clear();

  HOST_ONLY NO_HOOK static void ActiveObject(const Ref<Engine::EngineObject>& instance);
  HOST_ONLY NO_HOOK static void DeactiveObject(const Ref<Engine::EngineObject>& instance);
  HOST_ONLY NO_HOOK static void OnObjectAdd(const Ref<Engine::EngineObject>& instance, const Ref<TemplatePool>& pool);
  HOST_ONLY NO_HOOK static void OnObjectRemove(const Ref<Engine::EngineObject>& instance);
};

}  // namespace Orrin::Base
