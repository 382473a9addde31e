/*
 * Runs the clocks of video players. Play asks the factory for a back end, opens the address and
 * lists the player; a stage handler then advances each listed player by unscaled frame time until
 * Stop, or the end of a video that does not loop, removes it. The back end lives from Play to Stop
 * and supplies only the length.
 */
#include "engine/audio/video_player.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

namespace Engine {

namespace {

/// Knows no format: every video is a clock of unknown length.
class ClockOnly final : public VideoBackend {
 public:
  bool Open(const std::string& url, std::string& error) override {
    if (!url.empty()) return true;
    error = "The video player has no address to play";
    return false;
  }
  double Length() const override { return 0.0; }
};

// Called by each Play that opens a video, so a replaced factory takes effect at a player's next
// fresh start.
std::function<std::unique_ptr<VideoBackend>()>& Factory() {
  static std::function<std::unique_ptr<VideoBackend>()> factory = [] { return std::make_unique<ClockOnly>(); };
  return factory;
}

std::vector<Ref<VideoPlayer>>& Live() {
  static std::vector<Ref<VideoPlayer>> players;
  return players;
}

void AdvanceAll() {
  // A copy, because a player that reaches its end calls Stop and erases itself from the live list.
  std::vector<Ref<VideoPlayer>> players = Live();
  double delta = Time::UnscaledDeltaTime();
  for (const Ref<VideoPlayer>& player : players)
    if (player) Runtime::Guard("VideoPlayer.Advance", player.Get(), [&] { player->Advance(delta); });
}

}  // namespace

void VideoPlayer::SetBackendFactory(std::function<std::unique_ptr<VideoBackend>()> factory) {
  Factory() = std::move(factory);
}

void VideoPlayer::Play() {
  Ref<VideoPlayer> self(this);
  // Resuming keeps the back end and the time, and does not raise `started` again.
  if (playing_ && paused_) {
    paused_ = false;
    return;
  }
  if (playing_) return;
  backend_ = Factory()();
  std::string error;
  if (!backend_ || !backend_->Open(url, error)) {
    backend_ = nullptr;
    errorReceived.Raise(self, error.empty() ? "The video cannot be opened" : error);
    return;
  }
  static const int32_t stage = Runtime::AddStageHandler(FrameStage::Animation, &AdvanceAll);
  (void)stage;
  if (std::none_of(Live().begin(), Live().end(), [&](const auto& held) { return held.Get() == this; }))
    Live().push_back(self);
  // The state is complete before `started` is raised, so a handler sees a playing video at time 0
  // and may pause or stop it.
  playing_ = true;
  paused_ = false;
  time_ = 0.0;
  started.Raise(self);
}

void VideoPlayer::Pause() {
  if (playing_) paused_ = true;
}

void VideoPlayer::Stop() {
  playing_ = paused_ = false;
  time_ = 0.0;
  backend_ = nullptr;
  std::erase_if(Live(), [&](const Ref<VideoPlayer>& held) { return held.Get() == this; });
}

// There is no upper limit here; a time past the end is wrapped or ends the video at the next
// Advance.
void VideoPlayer::SetTime(double time) { time_ = std::max(0.0, time); }

double VideoPlayer::Length() const { return backend_ ? backend_->Length() : 0.0; }

void VideoPlayer::Advance(double seconds) {
  if (!IsPlaying()) return;
  time_ += seconds;
  double length = Length();
  // A length of 0 means unknown, so such a clock never ends or wraps. With a length of 10, a
  // looping clock at 10.2 goes on from 0.2.
  if (length > 0.0 && time_ >= length) {
    if (isLooping) {
      time_ = std::fmod(time_, length);
    } else {
      Stop();
    }
  }
}

void VideoPlayer::OnEnable() {
  if (playOnCreate) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

}  // namespace Engine
