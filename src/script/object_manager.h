#pragma once
// ObjectManager: the lists of script-driven objects that the frame loop drives, one per kind of call.
//
// An object is in a list only while it has work of that kind. Removals are queued and applied at the start of the
// list's next pass, so objects may unregister, and be disposed, from inside their own calls. The lists hold strong
// references: an object that the scripts dropped keeps its work until it runs out or is cleared.

#include <cstdint>
#include <list>
#include <vector>

#include "core/ref.h"
#include "core/reflect.h"

namespace Orrin::Script {

class BaseObject;

/// The index of an object list. `TRIGGER_TYPE_NON` and `TRIGGER_TYPE_UPDATE` are both list 0.
enum class TRIGGER_TYPE : int32_t {
  TRIGGER_TYPE_NON = 0,
  TRIGGER_TYPE_UPDATE = 0,
  TRIGGER_TYPE_FIXEDUPDATE = 1,
  TRIGGER_TYPE_LATEDUPDATE = 2,
  TRIGGER_TYPE_TYPE_MAX = 3,
};

class ObjectManager : public Object {
  ORRIN_CLASS(ObjectManager, Object);

 public:
  static constexpr int32_t kListCount = static_cast<int32_t>(TRIGGER_TYPE::TRIGGER_TYPE_TYPE_MAX);

  /// Makes the empty lists and becomes the live manager.
  ObjectManager();

  /// The live manager; none before the frame loop makes one and after `Destroy`.
  PROPERTY static Ref<ObjectManager> GetInstance();

  /// Puts `obj` at the front of the list of `type` at once; duplicates are not looked for. A type that names no
  /// list throws `ArgumentError`.
  void RegisterTrigger(TRIGGER_TYPE type, const Ref<BaseObject>& obj);
  /// Queues `obj` for removal from the list of `type` at the start of its next pass.
  void UnregisterTrigger(TRIGGER_TYPE type, const Ref<BaseObject>& obj);

  /// The three passes: each applies its removals, then calls every object of its list, front to back.
  void Update(float deltaTime);
  void FixedUpdate(float fixedDeltaTime);
  void LateUpdate();

  /// Disposes every listed object (once per list it is in), drops the lists and stops being the live manager.
  void Destroy();

  void OnObjectCreate(const Ref<BaseObject>& obj);
  void OnObjectDestroy(const Ref<BaseObject>& obj);

  /// Entries of the list of all objects, which nothing fills: 0.
  static int32_t Count();
  /// Entries of the three lists together, duplicates counted; 0 without a live manager.
  static int32_t RunCount();

 private:
  using ObjectList = std::list<Ref<BaseObject>>;

  /// Removes the first occurrence of each queued object from `objects`, then empties the queue.
  HOST_ONLY static void OnRemoveObjects(ObjectList& objects, std::vector<Ref<BaseObject>>& objectsToRemove);
  /// One pass over list `type`.
  template <class Call>
  void Pass(TRIGGER_TYPE type, Call&& call);

  HOST_ONLY ObjectList m_Objects;
  HOST_ONLY ObjectList m_triggerObjects[kListCount];
  HOST_ONLY std::vector<Ref<BaseObject>> m_triggerObjectsRemove[kListCount];
  /// How many passes are walking each list at once: more than one when a script runs a pass from inside a call.
  HOST_ONLY int32_t m_walking[kListCount] = {};
  /// Set by `Destroy`, which a script may call from inside a pass: the pass then stops where it is.
  HOST_ONLY bool m_destroyed = false;
};

}  // namespace Orrin::Script
