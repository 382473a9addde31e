/*
 * Gives a battle field's host a single object for its entities' AI. Create passes the field to the
 * tree manager, which later supplies agents, and to the counter manager, which takes the counter
 * calls unchanged. The field is held weakly and locked again at each use.
 */
#include "ai/ai_service.h"

#include "ai/ai_common.h"

namespace AIService {

using namespace BattleInterface;
using namespace Detail;

CAIService::CAIService(const Ref<IBattleField>& oBattleField) : m_oBattleField(oBattleField) {}

CAIService::~CAIService() = default;

void CAIService::AddCounterObserver(EnCounterType enCounterType, const Ref<IEntity>& oEntity) {
  m_oCounterMgr.AddCounterObserver(enCounterType, oEntity);
}

void CAIService::RemoveCounterObserver(const Ref<IEntity>& oEntity) { m_oCounterMgr.RemoveCounterObserver(oEntity); }

void CAIService::UpdateCounter(EnCounterType enCounterType, int32_t nValue) {
  m_oCounterMgr.UpdateCounter(enCounterType, nValue);
}

bool CAIService::Create() {
  Ref<IBattleField> field = m_oBattleField.Lock();
  m_oBehaviourTreeMgr.Create(field);
  m_oCounterMgr.Create(field);
  return true;
}

Ref<CAIPart> CAIService::CreateAIPart(const Ref<IEntity>& oEntity) {
  // The entity serves only the failure message here; the part is not tied to it until the part's
  // own Create.
  Ref<CEntityController> agent = m_oBehaviourTreeMgr.CreateAgent(oEntity);
  if (!agent) {
    Detail::Log(m_oBattleField.Lock(), kLevelError,
                "CreateAgent FAIL!  sid=" + std::to_string(SidOf(oEntity)) +
                    "  id=" + std::to_string(Prop(oEntity, ENTITYPROP::prop_id)),
                kSourceService);
    return nullptr;
  }
  return Orrin::New<CAIPart>(agent);
}

void CAIService::Close() { m_oBehaviourTreeMgr.Close(); }

void CAIService::OnUpdate() {
  Ref<IBattleField> field = m_oBattleField.Lock();
  if (!field) return;
  BattleCommon::ProfileScope profile("CAIService.OnUpdate", static_cast<int32_t>(field->GetFieldID()));
  if (Ref<IBattleMap> map = field->GetBattleMap()) map->InvalidateKdTree();
  // False only advances the workspace clock. True would also step the agents here, on top of the
  // steps their parts take.
  m_oBehaviourTreeMgr.OnUpdate(false);
}

}  // namespace AIService
