/*
 * Reveals, fades and scrolls text over time. The typewriter and the subtitles start on the video's
 * started event and run as routines stepped once per frame: the first adds up the clock difference
 * that its update stores, the second reads the clock in milliseconds and walks a cue list
 * forwards. The marquee ignores the video and moves by engine frame time. Its routine ends itself
 * once the label fits, and a null handle tells the text setter that a new one may start.
 */
#include "ui/timed_text.h"

#include <cmath>

#include "base/switches.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/math/functions.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

double VideoTime(const Orrin::Ref<Engine::VideoPlayer>& player) { return player ? player->GetTime() : 0.0; }

}  // namespace

namespace UI {

void TypeWriter::OnCreate() {
  HOOK(OnCreate);
  if (player) player->started.Add({Ref<TypeWriter>(this), &TypeWriter::Player_started});
}

void TypeWriter::OnUpdate() {
  HOOK(OnUpdate);
  if (!player || !player->IsPlaying()) return;
  const double now = player->GetTime();
  deltaTime = now - lastTime;
  lastTime = now;
}

void TypeWriter::OnDestroy() {
  HOOK(OnDestroy);
  if (player) player->started.Remove({Ref<TypeWriter>(this), &TypeWriter::Player_started});
}

void TypeWriter::Play() {
  HOOK(Play);
  std::string content;
  if (langID != 0) {
    // Without a language hook there is nothing to type.
    const std::optional<std::string> found =
        Orrin::Common::GameSchemeProxy::Lang::Get(langID, std::nullopt, std::nullopt);
    if (!found) return;
    content = *found;
  } else if (text) {
    // Read before the routine starts, because PlayWork begins by emptying this same text.
    content = text->GetText();
  }
  StartRoutine(PlayWork(content));
}

void TypeWriter::Fade() {
  HOOK(Fade);
  StartRoutine(FadeWork(fadeLength));
}

void TypeWriter::SetTextAlpha(float alpha) {
  HOOK(SetTextAlpha, alpha);
  Engine::Color color = text->GetColor();
  color.a = alpha;
  text->SetColor(color);
}

Engine::Routine TypeWriter::PlayWork(std::string context) {
  HOOK_ROUTINE(PlayWork, context);
  text->SetText("");
  const std::u16string units = Orrin::ToUtf16(context);
  // An equal share of the typing time for each UTF-16 unit: 2 seconds over 20 units gives 0.1
  // each. An empty text has no units to divide by and stays blank.
  const double delay = units.empty() ? 0.0 : textSpeed / static_cast<double>(units.size());
  double elapsed = 0.0;
  while (VideoTime(player) < playTime) co_await Engine::NextFrame();
  // FadeWork leaves the text faded and disabled, so both are undone before a replay types into it.
  text->SetEnabled(true);
  SetTextAlpha(1.0f);
  std::u16string shown;
  for (char16_t unit : units) {
    for (;;) {
      elapsed += deltaTime;
      if (elapsed >= delay) break;
      co_await Engine::NextFrame();
    }
    elapsed = 0.0;
    shown += unit;
    text->SetText(Orrin::ToUtf8(shown));
    co_await Engine::NextFrame();
  }
}

Engine::Routine TypeWriter::FadeWork(float time) {
  HOOK_ROUTINE(FadeWork, time);
  while (VideoTime(player) < fadeTime) co_await Engine::NextFrame();
  double elapsed = 0.0;
  // With 2 seconds to fade, 0.5 elapsed gives an alpha of 0.75. A time of 0 skips the loop, which
  // avoids the division and hides the text directly.
  while (elapsed < time) {
    SetTextAlpha(static_cast<float>(1.0 - elapsed / time));
    co_await Engine::NextFrame();
    elapsed += deltaTime;
  }
  text->SetEnabled(false);
}

void TypeWriter::Player_started(Ref<Engine::VideoPlayer> source) {
  HOOK(Player_started, source);
  // Set before the routines start, so the next update measures from here and not from where an
  // earlier playback ended.
  lastTime = VideoTime(player);
  Play();
  Fade();
}

}  // namespace UI

namespace Orrin::UI {

namespace {

// The cue's alpha at `at` ms: rising over the first `fade` ms, falling over the last. A fade of 0 shows the cue
// at full alpha rather than dividing by 0.
float CueAlpha(int32_t at, int32_t s, int32_t e, int32_t fade) {
  const int32_t fadedIn = s + fade;
  const int32_t fadeOutFrom = e - fade;
  // A cue from 1000 to 3000 with a fade of 100 has alpha 0.5 at 1050, 1 at 2000 and 0.5 at 2950.
  // Rising is tested first, so it wins where a cue shorter than two fades makes the ramps overlap:
  // from 1000 to 1150, time 1080 gives 0.8.
  if (at >= s && at <= fadedIn)
    return fadedIn == s ? 1.0f : static_cast<float>(at - s) / static_cast<float>(fadedIn - s);
  if (at > fadedIn && at < fadeOutFrom) return 1.0f;
  if (at >= fadeOutFrom && at <= e)
    return e == fadeOutFrom ? 1.0f : static_cast<float>(e - at) / static_cast<float>(e - fadeOutFrom);
  return 0.0f;
}

}  // namespace

void SubtitlePlayer::OnCreate() {
  HOOK(OnCreate);
  if (!player) return;
  player->started.Add({Ref<SubtitlePlayer>(this), &SubtitlePlayer::Player_started});
  player->errorReceived.Add({Ref<SubtitlePlayer>(this), &SubtitlePlayer::Player_errorReceived});
}

void SubtitlePlayer::OnDestroy() {
  HOOK(OnDestroy);
  if (!player) return;
  player->started.Remove({Ref<SubtitlePlayer>(this), &SubtitlePlayer::Player_started});
  player->errorReceived.Remove({Ref<SubtitlePlayer>(this), &SubtitlePlayer::Player_errorReceived});
}

void SubtitlePlayer::Play(Ref<SubtitleData> subtitle) {
  HOOK(Play, subtitle);
  StopAllRoutines();
  StartRoutine(PlayWork(subtitle));
}

void SubtitlePlayer::Stop() {
  HOOK(Stop);
  StopAllRoutines();
  if (text) text->SetText("");
}

Engine::Routine SubtitlePlayer::PlayWork(Ref<SubtitleData> subtitle) {
  HOOK_ROUTINE(PlayWork, subtitle);
  // Without a font, the size and style are left alone too.
  if (subtitle->font) {
    text->SetFont(subtitle->font);
    text->SetFontSize(static_cast<float>(subtitle->fontSize));
    text->SetFontStyle(subtitle->fontStyle);
  }
  int32_t prev = 0;
  int32_t index = 0;
  int32_t shown = -1;  // the cue whose text is up
  // The index only moves forward, so cues must be in time order, and a video that jumps back shows
  // earlier cues again only after a new Play.
  while (index < subtitle->data.Count()) {
    const int32_t now = Engine::SaturatingInt(VideoTime(player) * kMillisecondsPerSecond);
    const SubtitleData::Data cue = subtitle->data[index];
    const int32_t s = cue.start + offset;
    const int32_t e = cue.end + offset;
    bool switched = false;
    // A cue that starts at 0 or overlaps the one before has no frame with prev < s; it shows once its time has come.
    if ((prev < s && s <= now) || (shown != index && s <= now && now < e)) {
      text->SetText(cue.text);
      shown = index;
    } else if (now >= e) {
      text->SetText("");
      ++index;
      switched = true;
    }
    Engine::Color color = text->GetColor();
    // Taken at the previous frame's time, so a cue caught as it starts is set at alpha 0 and rises
    // from the next frame.
    color.a = CueAlpha(prev, s, e, fade);
    text->SetColor(color);
    // No frame passes and prev stays, so the next cue can start in the frame that ended this one:
    // with prev 1990 and now 2010, a cue ending at 2000 is cleared and one starting at 2000 is
    // shown.
    if (switched) continue;
    co_await Engine::NextFrame();
    prev = now;
  }
}

void SubtitlePlayer::Player_started(Ref<Engine::VideoPlayer> source) {
  HOOK(Player_started, source);
  if (subtitle) Play(subtitle);
}

void SubtitlePlayer::Player_errorReceived(Ref<Engine::VideoPlayer> source, std::string message) {
  HOOK(Player_errorReceived, source, message);
  LogError(message);
}

// FlowText ----------------------------------------------------------------------------------------------------------

void FlowText::OnCreate() {
  HOOK(OnCreate);
  _text = Owner()->FindComponent<Engine::Text>();
  _tr = Cast<Engine::RectTransform>(GetTransform());
  if (const Ref<Engine::SceneObject> parent = Owner()->GetParent())
    _parent = Cast<Engine::RectTransform>(parent->GetTransform());
}

void FlowText::OnEnable() {
  HOOK(OnEnable);
  StartFlow();
}

void FlowText::OnDisable() {
  HOOK(OnDisable);
  _flowAni = nullptr;
}

std::string FlowText::GetText() {
  HOOK(GetText);
  return _text ? _text->GetText() : std::string();
}

void FlowText::SetText(std::string value) {
  HOOK(SetText, value);
  if (_text) _text->SetText(std::move(value));
  UpdateStatus();
  if (!_flowAni && Owner()->IsActiveInHierarchy() && IsEnabled()) StartFlow();
}

// An object without a parent rectangle counts as fitting; once this is true, callers may use both
// rectangles.
bool FlowText::Overflows() const { return _tr && _parent && _parent->GetRect().width < _tr->GetRect().width; }

void FlowText::StartFlow() { _flowAni = StartRoutine(Flow()); }

void FlowText::UpdateStatus() {
  HOOK(UpdateStatus);
  if (!Overflows()) return;
  _status = EmoveStatus::left;
  Engine::Vector3 position = _tr->LocalPosition();
  // With a label 300 wide, a parent 200 wide, and pivot and anchor both 0.5, x becomes 150 - 100 =
  // 50.
  position.x = _tr->GetRect().width * _tr->Pivot().x - _parent->GetRect().width * _tr->AnchorMax().x;
  _tr->SetLocalPosition(position);
}

Engine::Routine FlowText::Flow() {
  HOOK_ROUTINE(Flow);
  // The pause also lets StartFlow store the handle before the loop below can clear it.
  co_await Engine::Seconds(kPause);
  UpdateStatus();
  for (;;) {
    if (!IsActiveAndEnabled() || !Overflows()) {
      _flowAni = nullptr;
      co_return;
    }
    const float step = Engine::Time::DeltaTime();
    if (_delaytTime > 0.0f) {
      _delaytTime -= step;
      co_await Engine::NextFrame();
      continue;
    }
    const float width = _tr->GetRect().width;
    const float parentWidth = _parent->GetRect().width;
    const float pivot = _tr->Pivot().x;
    const float anchor = _tr->AnchorMax().x;
    Engine::Vector3 position = _tr->LocalPosition();
    if (_status == EmoveStatus::left) {
      // The label's right edge, measured from the parent's left. In the 300 and 200 case, x = 50
      // puts it at 300, and the label slides left until x = -50 brings it to 200.
      const float right = position.x + width * (1.0f - pivot) + parentWidth * anchor;
      if (right <= parentWidth) {
        co_await Engine::Seconds(kPause);
        _status = EmoveStatus::right;
      } else {
        position.x -= c_moveSpeed * step;
      }
    } else {
      const float left = position.x + parentWidth * anchor - width * pivot;
      if (left >= 0.0f) {
        co_await Engine::Seconds(kPause);
        _status = EmoveStatus::left;
      } else {
        position.x += c_moveSpeed * step;
      }
    }
    _tr->SetLocalPosition(position);
    co_await Engine::NextFrame();
  }
}

}  // namespace Orrin::UI
