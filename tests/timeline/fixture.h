#pragma once
// Shared by the timeline tests: a stepped clock of 0.1 s per frame, a director on its own object, and helpers that
// lay tracks and clips out on a timeline.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/timeline/director.h"
#include "engine/timeline/timeline.h"

namespace Orrin::Timeline::Testing {

inline constexpr double kFrameStep = 0.1;

class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(kFrameStep));
    Engine::Time::SetFixedStep(1.0f);
    Engine::Time::SetTimeScale(1.0f);
    owner = New<Engine::SceneObject>("player");
    director = owner->AddComponent<Engine::Director>();
    timeline = New<Engine::TimelineAsset>();
  }
  ~TimelineTest() override { Engine::EngineObject::DestroyNow(owner); }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Engine::Runtime::RunFrame();
  }

  template <class Track>
  Ref<Track> AddTrack() {
    Ref<Track> track = New<Track>();
    timeline->tracks.Add(track);
    return track;
  }

  /// A new clip asset of class `Clip` on `track`, laid out from `start` for `duration` seconds.
  template <class Clip>
  Ref<Clip> AddClip(const Ref<Engine::TrackAsset>& track, double start, double duration) {
    Ref<Clip> clip = New<Clip>();
    track->AddClip(clip, start, duration);
    return clip;
  }

  void Play() { director->Play(timeline); }

  Ref<Engine::SceneObject> owner;
  Ref<Engine::Director> director;
  Ref<Engine::TimelineAsset> timeline;
};

}  // namespace Orrin::Timeline::Testing
