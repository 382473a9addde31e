/*
 * Supplies the default behaviour of a cutscene player: texts are localized on creation, and
 * playing does nothing and counts as finished at once unless a derived class overrides it.
 */
#include "battle/presentation/battle_cutscene.h"

#include "base/switches.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_input.h"
#include "battle/battle_player.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

void BattleCutscene::OnCreate() {
  HOOK(OnCreate);
  LocalizeText();
}

void BattleCutscene::LocalizeText() {
  HOOK(LocalizeText);
  Common::GameSchemeProxy::LangUtil::TranslateSceneObject(Owner());
  Common::GameSchemeProxy::LangUtil::SetFontSize(Owner());
}

void BattleCutscene::Play() { HOOK(Play); }

bool BattleCutscene::IsPlaying() {
  HOOK(IsPlaying);
  return false;
}

void BattleCutscene::Stop() { HOOK(Stop); }

void BattleCutscene::CaptureInput(const Ref<BattleInput>& input) {
  HOOK(CaptureInput, input);
  if (input) input->SetEnabled(false);
}

void BattleCutscene::ReleaseInput(const Ref<BattleInput>& input) {
  HOOK(ReleaseInput, input);
  // Enables the input outright; it does not restore the state from before `CaptureInput`.
  if (input) input->SetEnabled(true);
}

Ref<BattleInput> BattleCutscene::BattleTapInput() const {
  // The null result can be passed on to `CaptureInput` and `ReleaseInput`, which ignore it.
  if (!player || !player->hub) return nullptr;
  return player->hub->input;
}

}  // namespace Orrin::Battle
