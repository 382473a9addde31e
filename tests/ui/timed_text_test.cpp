/*
 * Plays text against time: subtitles and a typewriter that follow a video player's clock, and a
 * label that slides when it is wider than its parent. The subtitle tests set the video time by
 * hand before each frame, so they can jump over cues. The typewriter test lets the video play, and
 * the sliding label depends on frame time alone. The fixture's clock advances 0.1 s a frame, on
 * which the expected frame counts rest.
 */
#include "ui/timed_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"

namespace Orrin::UI {
namespace {

class TimedText : public ::testing::Test {
 protected:
  TimedText() { Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1)); }

  Ref<Engine::Text> Label(const std::string& name, const Ref<Engine::SceneObject>& parent = nullptr) {
    auto object = New<Engine::SceneObject>(name);
    if (parent) object->SetParent(parent, false);
    object->AddComponent<Engine::RectTransform>();
    return object->AddComponent<Engine::Text>();
  }
};

struct Step {
  double videoSeconds;
  const char* text;
  float alpha;
};

TEST_F(TimedText, SubtitlesFollowTheVideoClock) {
  const auto text = Label("subtitle");
  const auto video = New<Engine::SceneObject>("video")->AddComponent<Engine::VideoPlayer>();
  auto data = New<SubtitleData>();
  data->data.Add({0, 500, "zero"});
  data->data.Add({1000, 3000, "A"});
  data->data.Add({3500, 3600, "skipped"});
  data->data.Add({4000, 5000, "C"});
  auto subtitles = text->Owner()->AddComponent<SubtitlePlayer>();
  subtitles->text = text;
  subtitles->player = video;
  video->SetTime(0);
  subtitles->Play(data);
  // A cue from 0 ms shows at once.
  EXPECT_EQ(text->GetText(), "zero");
  // The text follows the current video time, but the alpha follows the time of the frame before.
  // At 1.1 s the previous frame stood at 1.05 s, 50 ms into the cue, and a fade of 100 ms gives
  // 0.5; at 2.99 s it stood at 2.95 s, 50 ms before the end, again 0.5. A cue appears with alpha
  // 0. One that was jumped over, as at 3.7 s, still shows for a single frame.
  const Step steps[] = {
      {0.2, "zero", 0.0f},    {0.6, "", 0.0f},  {1.0, "A", 0.0f},  {1.05, "A", 0.0f},
      {1.1, "A", 0.5f},       {2.0, "A", 1.0f}, {2.95, "A", 1.0f}, {2.99, "A", 0.5f},
      {3.7, "skipped", 0.0f}, {3.8, "", 0.0f},  {5.0, "C", 0.0f},  {5.1, "", 0.0f},
  };
  for (const Step& step : steps) {
    video->SetTime(step.videoSeconds);
    Engine::Runtime::RunFrame();
    EXPECT_EQ(text->GetText(), step.text) << step.videoSeconds;
    EXPECT_NEAR(text->GetColor().a, step.alpha, 1e-4) << step.videoSeconds;
  }
  subtitles->Play(data);
  subtitles->Stop();
  EXPECT_EQ(text->GetText(), "");
}

TEST_F(TimedText, SubtitlesWithoutFadeShowAtFullAlpha) {
  const auto text = Label("subtitle");
  const auto video = New<Engine::SceneObject>("video")->AddComponent<Engine::VideoPlayer>();
  auto data = New<SubtitleData>();
  data->data.Add({1000, 2000, "A"});
  auto subtitles = text->Owner()->AddComponent<SubtitlePlayer>();
  subtitles->text = text;
  subtitles->player = video;
  subtitles->fade = 0;
  video->SetTime(0);
  subtitles->Play(data);
  // The frame before lies exactly on the cue's start: the cue shows whole, not at 0 / 0.
  for (const Step& step : {Step{1.0, "A", 0.0f}, Step{1.5, "A", 1.0f}, Step{2.0, "", 1.0f}}) {
    video->SetTime(step.videoSeconds);
    Engine::Runtime::RunFrame();
    EXPECT_EQ(text->GetText(), step.text) << step.videoSeconds;
    EXPECT_EQ(text->GetColor().a, step.alpha) << step.videoSeconds;
  }
}

TEST_F(TimedText, TheTypewriterTypesAndFadesOnVideoTime) {
  const auto text = Label("typed");
  text->SetText("0123456789");
  const auto video = New<Engine::SceneObject>("video")->AddComponent<Engine::VideoPlayer>();
  video->url = "intro";
  // The leading colons are needed: inside Orrin::UI a plain UI would name that namespace and not
  // the global one.
  auto writer = text->Owner()->AddComponent<::UI::TypeWriter>();
  writer->text = text;
  writer->player = video;
  writer->textSpeed = 2;  // 0.2 s of video per character
  writer->playTime = 0.5f;
  writer->fadeTime = 4.0f;
  writer->fadeLength = 1.0f;
  video->Play();
  // This call empties the label and keeps its text for typing, so the text must be set before it.
  writer->Player_started(video);
  EXPECT_EQ(text->GetText(), "");
  std::string seen;
  // The tenth character is due at 0.5 + 0.2 * 10 = 2.5 s. The fade runs from 4.0 to 5.0 s and ends
  // by disabling the text, which ends the loop; sixty frames, or 6 s, only bound it.
  for (int frame = 0; frame < 60 && text->IsEnabled(); ++frame) {
    Engine::Runtime::RunFrame();
    if (text->GetText().size() > seen.size()) {
      // At most one character a frame, every 0.2 s from 0.5 s on.
      EXPECT_EQ(text->GetText().size(), seen.size() + 1) << video->GetTime();
      seen = text->GetText();
      EXPECT_NEAR(video->GetTime(), 0.5 + 0.2 * static_cast<double>(seen.size()), 0.21) << seen;
    }
    if (video->GetTime() > 4.45 && video->GetTime() < 4.55) {
      // Half way through the fade the alpha is 0.5. One frame changes it by 0.1, so the tolerance
      // allows for being a frame off.
      EXPECT_NEAR(text->GetColor().a, 0.5f, 0.11f);
    }
  }
  EXPECT_EQ(seen, "0123456789");
  EXPECT_FALSE(text->IsEnabled());
  EXPECT_NEAR(video->GetTime(), 5.0, 0.25);
}

TEST_F(TimedText, AnOverflowingLabelSlidesBackAndForth) {
  auto parent = New<Engine::SceneObject>("strip");
  Cast<Engine::RectTransform>(parent->AddComponent<Engine::RectTransform>())->SetSizeDelta({300, 40});
  const auto label = Label("label", parent);
  const auto rect = Cast<Engine::RectTransform>(label->GetTransform());
  // The label is 200 wider than its parent. With centred pivots its left edges meet at x = 250 -
  // 150 = 100 and its right edges at -100, the two ends of the slide.
  rect->SetSizeDelta({500, 40});
  const auto flow = label->Owner()->AddComponent<FlowText>();
  flow->SetText("a long line of news");
  EXPECT_EQ(flow->GetText(), "a long line of news");
  EXPECT_FLOAT_EQ(rect->LocalPosition().x, 100);  // left edges together
  float lowest = 100;
  int frames = 0;
  for (; flow->_status == FlowText::EmoveStatus::left && frames < 200; ++frames) {
    Engine::Runtime::RunFrame();
    lowest = std::min(lowest, rect->LocalPosition().x);
  }
  // 0.8 s of pause, 200 units at 30 per second, then 0.8 s at the end.
  EXPECT_NEAR(frames, 8 + 67 + 8, 2);
  EXPECT_NEAR(lowest, -100, 3);
  // Twenty frames last 2 s, enough for 60 units at 30 per second, and for 36 even if another 0.8 s
  // pause came first.
  for (int i = 0; i < 20; ++i) Engine::Runtime::RunFrame();
  EXPECT_GT(rect->LocalPosition().x, lowest + 30);

  // At 200 the label fits into 300, so the next frame drops the animation and the label stays
  // where it is.
  rect->SetSizeDelta({200, 40});
  Engine::Runtime::RunFrame();
  EXPECT_FALSE(flow->_flowAni);
  const float still = rect->LocalPosition().x;
  for (int i = 0; i < 10; ++i) Engine::Runtime::RunFrame();
  EXPECT_EQ(rect->LocalPosition().x, still);
}

}  // namespace
}  // namespace Orrin::UI
