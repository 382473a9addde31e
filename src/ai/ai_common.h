#pragma once
// Small helpers that the field AI's classes share. Not part of the contract with the host.

#include <cstdint>
#include <string>

#include "ai/battle_interface.h"
#include "core/ref.h"

namespace AIService::Detail {

using namespace BattleInterface;

/// Log sources of IBattleField::Log.
inline constexpr int32_t kSourceService = 0;
inline constexpr int32_t kSourceAction = 2;
inline constexpr int32_t kSourceSummon = 3;
/// Log levels of IBattleField::Log.
inline constexpr int32_t kLevelTrace = 0;
inline constexpr int32_t kLevelError = 2;

inline constexpr int32_t kNoPriority = BattleCommon::DGlobalGame::INVALID_INT_VALUE;

inline Ref<IBattleField> FieldOf(const Ref<IEntity>& entity) { return entity ? entity->GetBattleField() : nullptr; }

inline void Log(const Ref<IBattleField>& field, int32_t level, const std::string& text, int32_t source) {
  if (field) field->Log(level, text, source);
}

inline int32_t Prop(const Ref<IEntity>& entity, ENTITYPROP prop) {
  return entity ? entity->GetPropValue(static_cast<int32_t>(prop)) : 0;
}

inline bool IsAlive(const Ref<IEntity>& entity) { return entity && entity->GetEntityState() == EnEntityState::ALIVE; }

inline uint32_t SidOf(const Ref<IEntity>& entity) { return entity ? entity->GetSID() : 0; }

/// Subscribes `sink` to the event of that source through the field's dispatcher, or unsubscribes it; nothing
/// without a field or dispatcher.
inline void SubscribeSink(const Ref<IBattleField>& field, const Ref<IEventExecuteSink>& sink,
                          BattleEventType nEventType, EnEventSourceType enSourceType, uint32_t uiSid,
                          bool bSubscribeFlag) {
  Ref<IEventDispatcher> dispatcher = field ? field->GetEventDispatcher() : nullptr;
  if (!dispatcher) return;
  if (bSubscribeFlag) {
    dispatcher->Subscribe(sink, static_cast<int32_t>(nEventType), enSourceType, uiSid);
  } else {
    dispatcher->UnSubscribe(sink, static_cast<int32_t>(nEventType), enSourceType, uiSid);
  }
}

/// The entity's part of that id as its interface, or null.
template <class Part>
Ref<Part> PartOf(const Ref<IEntity>& entity, EntityPartID id) {
  return entity ? Orrin::Cast<Part>(entity->GetPart(id)) : nullptr;
}

}  // namespace AIService::Detail
