/*
 * Shows one segment of a multi-hit text per Play, moving curSegmentIdx on and handing the text
 * shown so far back to the text manager, so that the new segment joins it.
 */
#include "battle/episode_multi_segment_float_text.h"

#include "battle/battle_actor_node.h"
#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "battle/presentation/battle_float_text.h"
#include "battle/presentation/battle_float_text_manager.h"
#include "battle/role.h"
#include "core/errors.h"
#include "core/log.h"

namespace Orrin::Battle {

// With one entry present, segment 3 first adds empty entries at 1 and 2 and then lands at 3; a
// later call for segment 1 replaces the empty entry there.
void EpisodeMultiSegmentFloatText::AppendSegment(Ref<SegmentInfo> segmentInfo, int32_t segment) {
  HOOK(AppendSegment, segmentInfo, segment);
  if (segment < 0) throw RangeError("segment " + std::to_string(segment) + " is negative");
  while (mutiSegmentInfo.Count() < segment) mutiSegmentInfo.Add(New<SegmentInfo>());
  if (segment == mutiSegmentInfo.Count()) {
    mutiSegmentInfo.Add(segmentInfo);
  } else {
    mutiSegmentInfo[segment] = segmentInfo;
  }
}

void EpisodeMultiSegmentFloatText::Play(bool main) {
  HOOK(Play, main);
  // The index moves on even when nothing can be shown, so later hits keep their own segments. With
  // two segments the plays use 0 and 1, and a third reaches 2 and only logs the mismatch.
  ++curSegmentIdx;
  if (curSegmentIdx < 0 || curSegmentIdx >= mutiSegmentInfo.Count()) {
    LogWarning("多段伤害统计数不一致:" + std::to_string(curSegmentIdx) +
               ",total:" + std::to_string(mutiSegmentInfo.Count()));
    return;
  }
  Ref<SegmentInfo> info = mutiSegmentInfo[curSegmentIdx];
  if (!info) return;
  Ref<BattlePlayer> owner = player.Lock();
  Ref<Role> participant = owner ? owner->GetRole(info->caster, true) : nullptr;
  if (!participant || !participant->node) return;
  Ref<BattleComponentHub> hub = owner->hub;
  if (!hub || !hub->textManager) return;
  Ref<BattleFloatText> shown;
  // The first hit has no text to join and passes null. A text that has vanished since is logged
  // and also passed as null, and the id returned below replaces the old one.
  if (floatTextUUID != -1) {
    shown = hub->textManager->FindFloatText(floatTextUUID);
    if (!shown) LogError("can not find floattext:" + std::to_string(floatTextUUID));
  }
  floatTextUUID = hub->textManager->FloatText(info->style, info->text, participant->node->GetTransform(), info->delay,
                                              false, info->offset, participant, shown, info->multiStyle, curSegmentIdx);
}

void EpisodeMultiSegmentFloatText::Clear() {
  HOOK(Clear);
  mutiSegmentInfo.Clear();
  curSegmentIdx = -1;
  floatTextUUID = -1;
  Episode::Clear();
}

}  // namespace Orrin::Battle
