#include <chrono>
#include <limits>
#include <utility>

#include "fixture.h"

namespace Engine::Testing {
namespace {

using Times = EngineTest;

TEST_F(Times, SteppedClockDrivesScaledUnscaledRealAndFixedTime) {
  EXPECT_EQ(Time::FrameCount(), 0);
  Time::SetFixedStep(0.04f);
  auto object = New<SceneObject>("a");
  auto recorder = object->AddComponent<Recorder>();
  Frames(1);
  EXPECT_GT(Time::Real(), 0.0f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
  EXPECT_EQ(Time::FrameCount(), 1);
  EXPECT_EQ(Only(log, "OnFixedUpdate").size(), 2u);  // 0.08 of 0.1
  Time::SetTimeScale(0.5f);
  Frames(2);
  EXPECT_FLOAT_EQ(Time::Scaled(), 0.2f);
  EXPECT_FLOAT_EQ(Time::Unscaled(), 0.3f);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
  EXPECT_EQ(Only(log, "OnFixedUpdate").size(), 5u);  // 0.2 of scaled time
  EXPECT_FLOAT_EQ(Time::FixedTime(), 0.2f);
  Time::SetTimeScale(-3.0f);
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(Time::Scaled(), 0.2f);
  EXPECT_FLOAT_EQ(Time::Real(), 0.4f);
  dynamic_cast<SteppedClock&>(Time::GetClock()).Advance(1.0);
  EXPECT_FLOAT_EQ(Time::Real(), 1.4f);  // real time reads the clock live

  Time::SetFixedStep(0.0f);
  EXPECT_GT(Time::FixedStep(), 0.0f);
  Time::SetTimeScale(std::numeric_limits<float>::infinity());  // a script's mistake must not hang the frame
  EXPECT_EQ(Time::TimeScale(), 100.0f);
  Frames(2);
  EXPECT_LE(Only(log, "OnFixedUpdate").size(), 5u + 2 * 1000);
  Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Time::TimeScale(), 0.0f);
  EXPECT_EQ(Time::TargetFrameRate(), -1);
  Time::SetTargetFrameRate(30);
  EXPECT_EQ(Time::TargetFrameRate(), 30);
  // Vertical sync is on until switched off, and stays within what a display can follow.
  EXPECT_EQ(Time::SyncCount(), 1);
  for (auto [asked, kept] : {std::pair{0, 0}, {2, 2}, {-3, 0}, {9, 4}}) {
    Time::SetSyncCount(asked);
    EXPECT_EQ(Time::SyncCount(), kept) << asked;
  }
}

TEST_F(Times, SteppedFramesKeepToTheWallClockWhileRealWorkIsUnderWay) {
  Time::SetClock(std::make_unique<SteppedClock>(0.03));
  auto start = std::chrono::steady_clock::now();
  Frames(3);
  auto free = std::chrono::steady_clock::now() - start;
  {
    RealPace transfer;
    Frames(4);  // the first frame counts from the last one without the pace
  }
  auto paced = std::chrono::steady_clock::now() - start - free;
  EXPECT_GE(paced, std::chrono::milliseconds(85));
  EXPECT_FLOAT_EQ(Time::Real(), 0.21f);  // stepped time itself is unchanged
}

TEST_F(Times, FixedStepsSeeTheStepAsTheirDelta) {
  Time::SetFixedStep(0.05f);
  float seen = 0.0f;
  class Probe : public Component {
   public:
    float* seen;
    void OnFixedUpdate() override { *seen = Time::DeltaTime(); }
  };
  auto object = New<SceneObject>("a");
  object->AddComponent<Probe>()->seen = &seen;
  Frames(1);
  EXPECT_FLOAT_EQ(seen, 0.05f);
  EXPECT_FALSE(Time::InFixedStep());
}

}  // namespace
}  // namespace Engine::Testing
