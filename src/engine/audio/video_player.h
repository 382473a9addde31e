#pragma once
// VideoPlayer: the clock of a video, with its started and error notifications. Frames are a back end's business;
// the stock back end decodes nothing, so a video here is only its clock.

#include <memory>
#include <string>

#include "core/event.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/scene/component.h"

namespace Engine {

/// What opens and decodes videos for the players.
class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  /// Opens `url`; on failure returns false with `error` saying why.
  virtual bool Open(const std::string& url, std::string& error) = 0;
  /// The open video's length in seconds; 0 when unknown, and the clock then runs until stopped.
  virtual double Length() const = 0;
};

class VideoPlayer : public Component {
  ORRIN_CLASS(VideoPlayer, Component);

 public:
  VideoPlayer() = default;

  std::string url;
  bool isLooping = false;
  bool playOnCreate = true;

  /// Raised when playing starts, in the frame the video opened.
  Event<void(Ref<VideoPlayer>)> started;
  /// Raised with the message when a video cannot be played.
  Event<void(Ref<VideoPlayer>, std::string)> errorReceived;

  void Play();
  void Pause();
  void Stop();
  bool IsPlaying() const { return playing_ && !paused_; }
  /// Seconds into the video, on the engine's unscaled clock.
  PROPERTY double GetTime() const { return time_; }
  PROPERTY void SetTime(double time);
  double Length() const;

  /// Replaces the back end of the players made from now on; the stock one accepts every non-empty address.
  HOST_ONLY static void SetBackendFactory(std::function<std::unique_ptr<VideoBackend>()> factory);

  /// Moves the clock on; the frame calls it.
  HOST_ONLY void Advance(double seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<VideoBackend> backend_;
  double time_ = 0.0;
  bool playing_ = false;
  bool paused_ = false;
};

}  // namespace Engine
