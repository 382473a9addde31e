#pragma once
// A floating text that grows with every hit of a multi-hit skill: each play shows the next segment's text, joined
// to the one shown for the earlier segments.

#include <cstdint>
#include <string>

#include "battle/episode.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/math/vector.h"

namespace Orrin::Battle {

class EpisodeMultiSegmentFloatText : public Episode {
  ORRIN_CLASS(EpisodeMultiSegmentFloatText, Episode);

 public:
  /// What one hit adds to the text.
  class SegmentInfo : public Object {
    ORRIN_CLASS(SegmentInfo, Object);

   public:
    SegmentInfo() = default;

    uint32_t caster = 0;
    std::string style;
    std::string multiStyle;
    std::string text;
    float delay = 0.0f;
    Engine::Vector2 offset;
  };

  EpisodeMultiSegmentFloatText() = default;

  /// One entry per hit segment; gaps are empty entries.
  List<Ref<SegmentInfo>> mutiSegmentInfo;
  /// The segment shown last; -1 before the first hit. The skill that owns the text sets it and `floatTextUUID` back
  /// to -1 whenever it starts, so that a replay shows the text again.
  int32_t curSegmentIdx = -1;
  /// The id of the text shown; -1 for none.
  int32_t floatTextUUID = -1;

  /// Puts `segmentInfo` at `segment`, padding with empty entries; throws `RangeError` for a negative segment.
  void AppendSegment(Ref<SegmentInfo> segmentInfo, int32_t segment);

  void Play(bool main) override;
  void Clear() override;
};

}  // namespace Orrin::Battle
