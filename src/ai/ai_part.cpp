/*
 * Runs an entity's behaviour tree and links it to the battlefield. Create loads the tree named in
 * the monster row into the agent, OnUpdate steps it once the birth delay is over, and OnExecute
 * turns field events into named tree events. Those events arrive only after a custom parameter has
 * switched the matching subscription on. The part also keeps the table of target priorities that
 * the skill action reads and lowers. Destroy and Restore both clear the run flag, so stepping
 * resumes only after another successful Create.
 */
#include "ai/ai_part.h"

#include <algorithm>
#include <limits>

#include "ai/ai_common.h"
#include "ai/tree/workspace.h"

namespace AIService {

using namespace BattleInterface;
using namespace Detail;

namespace {

// The handlers compare with this value alone; any other value switches off.
constexpr int32_t kOn = 1;
constexpr int32_t kCounterOff = 2;

}  // namespace

CAIPart::CAIPart(const Ref<CEntityController>& oEntityController) : m_oEntityController(oEntityController) {}

CAIPart::~CAIPart() = default;

// The member name hides Detail::Log inside the class, so the call has to be qualified. Nothing is
// logged once the entity or its field is gone.
void CAIPart::Log(int32_t nLevel, const std::string& strContent) {
  Detail::Log(FieldOf(m_oMaster.Lock()), nLevel, strContent, kSourceService);
}

// True does not mean that the AI runs: a row without a tree name also succeeds, but leaves
// m_bRunAIFlag unset. The summon counter is built before the row is read, so it also works for
// entities without a tree.
bool CAIPart::Create(const Ref<IEntity>& pMaster) {
  m_oMaster = pMaster;
  if (!pMaster) return false;
  Ref<IBattleField> field = pMaster->GetBattleField();
  BattleCommon::ProfileScope profile("CAIPart.Create", field ? static_cast<int32_t>(field->GetFieldID()) : 0);
  m_nMasterId = Prop(pMaster, ENTITYPROP::prop_id);
  const std::string sid = std::to_string(pMaster->GetSID());
  const std::string id = std::to_string(m_nMasterId);
  m_oCallMonsterLimit = Orrin::New<CCallMonsterLimit>(field);

  Ref<cfg_Monster> row = pMaster->GetMonsterScheme();
  if (!row) {
    Log(kLevelError, "CAIPart.Create: oMonsterCfg == null  sid=" + sid + "  id=" + id);
    return false;
  }
  m_u32CreateFrameNo = field ? field->GetCurFrameNo() : 0;
  uint32_t timePerFrame = field ? field->GetTimePerFrame() : 0;
  int64_t born = Prop(pMaster, ENTITYPROP::prop_born);
  // Turns the birth time into whole frames, rounded down and at least 1, so the entity does not
  // step in the frame that created it. A born value of 1000 at 33 per frame waits 30 frames; a
  // value of 10 gives 0 and is raised to 1. A zero frame time is caught before the division.
  int64_t wait = timePerFrame == 0 ? 0 : born / static_cast<int64_t>(timePerFrame);
  m_nWaitUpdateFrameNo = static_cast<int32_t>(std::clamp<int64_t>(wait, 1, std::numeric_limits<int32_t>::max()));

  if (row->btreeName.empty()) return true;  // no AI: the part never steps
  Ref<CEntityController> agent = m_oEntityController;
  if (!agent) return false;
  agent->Create(pMaster, row->skill);
  const Ref<BehaviourTree::Workspace>& workspace = agent->GetWorkspace();
  Ref<BehaviourTree::Tree> tree = workspace ? workspace->LoadTree(row->btreeName) : nullptr;
  if (!tree || !agent->SetTree(tree)) {
    Log(kLevelError, "CAIPart.Create: Load tree '" + row->btreeName + "' FAIL!  sid=" + sid + "  id=" + id);
    return false;
  }
  agent->ResetTree();
  // Set only once the tree is in place, since OnUpdate relies on this flag to know that there is
  // something to step.
  m_bRunAIFlag = true;
  RegisterHandlers();
  return true;
}

void CAIPart::RegisterHandlers() {
  using Handler = void (CAIPart::*)(const std::string&, int32_t);
  // The handlers live in the agent, which may outlive this part: they hold it weakly.
  auto bind = [weak = Orrin::Weak<CAIPart>(this)](Handler handler) {
    return [weak, handler](const std::string& strParam, int32_t nValue) {
      // The locked reference keeps the part alive until the handler returns; if the part is
      // already gone, the call does nothing.
      if (Ref<CAIPart> self = weak.Lock()) (self.Get()->*handler)(strParam, nValue);
    };
  };
  m_oEntityController->AddCustomParamHandler("SubscribeEvent_Die",
                                             bind(&CAIPart::CustomParamHandler_SubscribeDieEvent));
  m_oEntityController->AddCustomParamHandler("SubscribeEvent_MasterDie",
                                             bind(&CAIPart::CustomParamHandler_SubscribeMasterDieEvent));
  m_oEntityController->AddCustomParamHandler("SubscribeEvent_Hurt",
                                             bind(&CAIPart::CustomParamHandler_SubscribeHurtEvent));
  m_oEntityController->AddCustomParamHandler("GlobalCounter", bind(&CAIPart::CustomParamHandler_RegisterCounter));
}

void CAIPart::OnUpdate() {
  if (!m_bRunAIFlag || !m_oEntityController) return;
  Ref<IEntity> master = m_oMaster.Lock();
  Ref<IBattleField> field = FieldOf(master);
  if (!field) return;
  BattleCommon::ProfileScope profile("CAIPart.OnUpdate", static_cast<int32_t>(field->GetFieldID()));
  // Created at frame 4294967290 and now at frame 4, the difference still comes out as 10.
  uint32_t waited = field->GetCurFrameNo() - m_u32CreateFrameNo;  // unsigned: frame numbers wrap
  if (waited < static_cast<uint32_t>(m_nWaitUpdateFrameNo) || !IsAlive(master)) return;
  // A skill may destroy this part, or drop the host's reference to it, in the middle of the step.
  Ref<CAIPart> self(this);
  // Destroy empties the member, so this local reference keeps the agent alive until Step returns.
  Ref<CEntityController> agent = m_oEntityController;
  agent->Step();
}

// m_oMaster is left in place because SwitchEverythingOff, which runs next, needs it to find the
// field and the serials to unsubscribe.
void CAIPart::ResetState() {
  m_bRunAIFlag = false;
  m_nWaitUpdateFrameNo = 0;
  m_u32CreateFrameNo = 0;
  m_dictTargetPriority.clear();
}

// Calls the handlers directly with values other than kOn, whether or not anything was subscribed.
// If the entity is already gone, they do nothing.
void CAIPart::SwitchEverythingOff() {
  CustomParamHandler_SubscribeDieEvent("SubscribeEvent_Die", 0);
  CustomParamHandler_SubscribeHurtEvent("SubscribeEvent_Hurt", 0);
  CustomParamHandler_SubscribeMasterDieEvent("SubscribeEvent_MasterDie", 0);
  CustomParamHandler_RegisterCounter("GlobalCounter", kCounterOff);
}

void CAIPart::Destroy() {
  Ref<CAIPart> self(this);
  // The member is emptied before the agent is destroyed, so a call that comes back into this part
  // finds no agent, and a second Destroy skips this step.
  if (Ref<CEntityController> agent = std::exchange(m_oEntityController, nullptr)) agent->Destroy();
  ResetState();
  SwitchEverythingOff();
}

// Differs from Destroy in keeping the agent, so that a later Create can use it again.
void CAIPart::Restore() {
  Ref<CAIPart> self(this);
  if (Ref<CEntityController> agent = m_oEntityController) agent->Restore();
  ResetState();
  SwitchEverythingOff();
}

void CAIPart::ForceSwitchTarget(const Ref<IEntity>& oTarget) {
  if (Ref<CEntityController> agent = m_oEntityController) agent->ForceSwitchTarget(oTarget);
}

void CAIPart::AddCallMonster(uint32_t uiCallOwnerSid, uint32_t uiMonsterSid, int32_t nNum) {
  if (m_oCallMonsterLimit) m_oCallMonsterLimit->AddCallMonster(uiCallOwnerSid, uiMonsterSid, nNum);
}

// Before Create there is no counter; the answer is then 0, and AddCallMonster drops what it is
// given.
int32_t CAIPart::GetCallMonsterNum(uint32_t uiCallOwnerSid) {
  return m_oCallMonsterLimit ? m_oCallMonsterLimit->GetCallMonsterNum(uiCallOwnerSid) : 0;
}

void CAIPart::FireAIEvent(const std::string& strEventName, int32_t nParam1) {
  // An event may lead the tree to destroy this part, so it holds itself until Raise returns.
  Ref<CAIPart> self(this);
  if (Ref<CEntityController> agent = m_oEntityController) agent->Raise(strEventName, {int64_t{nParam1}});
}

void CAIPart::OnExecute(EnEventSourceType enSrcType, uint32_t uiSrcSid, const Ref<IBattleField>& oBattleField,
                        const Ref<IEventContext>& oEventContext) {
  Ref<CAIPart> self(this);
  Ref<CEntityController> agent = m_oEntityController;
  if (!oEventContext || !agent) return;
  switch (oEventContext->GetEventType()) {
    case BattleEventType::Damage: agent->Raise("Event_Hurt"); break;
    case BattleEventType::EntityDie: {
      // Both kinds of death arrive as EntityDie, and the source tells them apart. For an entity
      // summoned by 12, a death of 12 raises Event_MasterDie with 12; any other source raises
      // Event_Die with the killer's serial, or 0 if the context is of another type. A prop_callsid
      // of 0 means there is no summoner.
      uint32_t summoner = static_cast<uint32_t>(Prop(m_oMaster.Lock(), ENTITYPROP::prop_callsid));
      if (summoner != 0 && uiSrcSid == summoner) {
        agent->Raise("Event_MasterDie", {int64_t{uiSrcSid}});
      } else {
        auto death = Orrin::Cast<EntityDieEventContext>(oEventContext);
        agent->Raise("Event_Die", {int64_t{death ? death->MurdererSid : 0}});
      }
      break;
    }
    default: break;
  }
}

void CAIPart::SetTargetPriority(uint32_t uiTargetSid, int32_t nValue) { m_dictTargetPriority[uiTargetSid] = nValue; }

// A target without a record reads as the highest possible value, so it outranks those that have
// been penalised.
int32_t CAIPart::GetTargetPriority(uint32_t uiTargetSid) {
  auto found = m_dictTargetPriority.find(uiTargetSid);
  return found == m_dictTargetPriority.end() ? kNoPriority : found->second;
}

// Removing the last record makes the count 0, which returns SearchAround to choosing by distance
// alone.
void CAIPart::RemoveTargetPriority(uint32_t uiTargetSid) { m_dictTargetPriority.erase(uiTargetSid); }

int32_t CAIPart::GetPriorityDictCount() { return static_cast<int32_t>(m_dictTargetPriority.size()); }

// Needed beside GetTargetPriority, which gives kNoPriority both for a missing record and for one
// stored with that value.
bool CAIPart::IsPriorityRecordExist(uint32_t uiEntitySid) { return m_dictTargetPriority.contains(uiEntitySid); }

void CAIPart::CustomParamHandler_SubscribeDieEvent(const std::string& strParam, int32_t nValue) {
  Ref<IEntity> master = m_oMaster.Lock();
  if (master) SubscribeEvent(BattleEventType::EntityDie, EnEventSourceType::ENTITY, master->GetSID(), nValue == kOn);
}

void CAIPart::CustomParamHandler_SubscribeHurtEvent(const std::string& strParam, int32_t nValue) {
  Ref<IEntity> master = m_oMaster.Lock();
  if (master) SubscribeEvent(BattleEventType::Damage, EnEventSourceType::ENTITY, master->GetSID(), nValue == kOn);
}

// Listens to the summoner's serial instead of the entity's own, and does nothing for an entity
// that was not summoned.
void CAIPart::CustomParamHandler_SubscribeMasterDieEvent(const std::string& strParam, int32_t nValue) {
  uint32_t summoner = static_cast<uint32_t>(Prop(m_oMaster.Lock(), ENTITYPROP::prop_callsid));
  if (summoner != 0) SubscribeEvent(BattleEventType::EntityDie, EnEventSourceType::ENTITY, summoner, nValue == kOn);
}

// Registers the entity itself, not this part, as the observer. A service can only be found through
// a live entity, so master is not null past the check.
void CAIPart::CustomParamHandler_RegisterCounter(const std::string& strParam, int32_t nValue) {
  Ref<IEntity> master = m_oMaster.Lock();
  Ref<IBattleField> field = FieldOf(master);
  Ref<IAIService> service = field ? field->GetAIService() : nullptr;
  if (!service) return;
  if (nValue == kOn) {
    service->AddCounterObserver(EnCounterType::MonsterID4, master);
  } else {
    service->RemoveCounterObserver(master);
  }
}

// The part is its own event sink, so what is subscribed here comes back through OnExecute.
void CAIPart::SubscribeEvent(BattleEventType nEventType, EnEventSourceType enSourceType, uint32_t uiSid,
                             bool bSubscribeFlag) {
  SubscribeSink(FieldOf(m_oMaster.Lock()), Ref<IEventExecuteSink>(this), nEventType, enSourceType, uiSid,
                bSubscribeFlag);
}

}  // namespace AIService
