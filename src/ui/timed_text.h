#pragma once
// Text against time: a typewriter and subtitles timed by the clock of the video behind them, and a marquee that
// slides a label wider than its parent back and forth so that every part of it is seen.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/audio/video_player.h"
#include "engine/canvas/text.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace UI {

using namespace Orrin;

/// Types a text out character by character from the video time `playTime`, over `textSpeed` seconds, and fades it
/// out from `fadeTime` over `fadeLength`; all times are the video's.
class TypeWriter : public Engine::Component {
  ORRIN_CLASS(TypeWriter, Component);

 public:
  /// Listens for the video's start.
  void OnCreate() override;
  /// Follows the video clock.
  void OnUpdate() override;
  void OnDestroy() override;

  /// Starts typing the text of `langID`, or the text already shown when it is 0.
  void Play();
  void Fade();
  /// Keeps the text's colour and replaces its alpha.
  void SetTextAlpha(float alpha);
  Engine::Routine PlayWork(std::string context);
  Engine::Routine FadeWork(float time);
  void Player_started(Ref<Engine::VideoPlayer> source);

  Ref<Engine::Text> text;
  int32_t langID = 0;
  float textSpeed = 0.0f;
  Ref<Engine::VideoPlayer> player;
  float playTime = 0.0f;
  float fadeTime = 0.0f;
  float fadeLength = 0.0f;
  double lastTime = 0.0;
  double deltaTime = 0.0;
};

}  // namespace UI

namespace Orrin::UI {

/// Subtitle cues for a video, with the text style to show them in.
class SubtitleData : public Engine::DataAsset {
  ORRIN_CLASS(SubtitleData, DataAsset);

 public:
  /// One cue, in milliseconds of video time.
  struct Data {
    ORRIN_VALUE(Data);
    int32_t start = 0;
    int32_t end = 0;
    std::string text;
  };

  Ref<Engine::Font> font;
  int32_t fontSize = 0;
  Engine::FontStyle fontStyle = Engine::FontStyle::Normal;
  std::string lang;
  List<Data> data;
};

/// Shows the cues of a `SubtitleData` in step with a video, fading in and out for `fade` ms at each end.
class SubtitlePlayer : public Engine::Component {
  ORRIN_CLASS(SubtitlePlayer, Component);

 public:
  static constexpr int32_t kDefaultFade = 100;

  /// Listens for the video's start and errors.
  void OnCreate() override;
  void OnDestroy() override;

  /// Replaces whatever plays with `subtitle`.
  void Play(Ref<SubtitleData> subtitle);
  /// Stops and empties the text.
  void Stop();
  Engine::Routine PlayWork(Ref<SubtitleData> subtitle);
  void Player_started(Ref<Engine::VideoPlayer> source);
  void Player_errorReceived(Ref<Engine::VideoPlayer> source, std::string message);

  Ref<Engine::Text> text;
  Ref<SubtitleData> subtitle;
  Ref<Engine::VideoPlayer> player;
  /// Added to every cue's start and end, in ms.
  int32_t offset = 0;
  int32_t fade = kDefaultFade;
};

/// A marquee for a one-line label wider than its parent.
class FlowText : public Engine::Component {
  ORRIN_CLASS(FlowText, Component);

 public:
  enum class EmoveStatus : int32_t { left = 0, right = 1 };
  /// Units per second.
  static constexpr float c_moveSpeed = 30.0f;
  /// Seconds of pause at each end and before the first move.
  static constexpr float kPause = 0.8f;

  /// Finds the label's text and rectangles.
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  PROPERTY SCRIPT_NAME(text) std::string GetText();
  /// Writes the text and restarts the marquee when it overflows.
  PROPERTY SCRIPT_NAME(text) void SetText(std::string value);
  /// Puts the label's left edge on its parent's when it overflows.
  void UpdateStatus();
  Engine::Routine Flow();

  Ref<Engine::Text> _text;
  Ref<Engine::RectTransform> _tr;
  Ref<Engine::RectTransform> _parent;
  EmoveStatus _status = EmoveStatus::left;
  /// Seconds of pause still to wait; set by the scripts.
  float _delaytTime = 0.0f;
  Ref<Engine::RoutineHandle> _flowAni;

 private:
  NO_HOOK bool Overflows() const;
  NO_HOOK void StartFlow();
};

}  // namespace Orrin::UI
