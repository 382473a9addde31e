#pragma once
// Time as the frame sees it, and the clocks it is read from. Scaled time follows the time scale, unscaled time
// the frames, real time the clock itself. All are seconds since the start; the first frame already sees more
// than zero.

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/object.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

/// Where time comes from. The runtime asks `Now` once at the start of each frame; `Real` time reads it live.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since an arbitrary start; never goes back.
  virtual double Now() = 0;
  /// A frame begins; a stepped clock moves on here.
  virtual void BeginFrame() {}
};

/// The monotonic system clock.
class RealClock final : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  double Now() override;

 private:
  std::chrono::steady_clock::time_point start_;
};

/// A clock that moves by a fixed step at each frame, and by `Advance` when a test says so. It does not wait, except
/// while real work is under way (see `RealPace`): then a frame lasts at least its step on the wall clock, so that
/// time-outs counted in stepped time never outrun a socket or a disk.
class SteppedClock final : public Clock {
 public:
  explicit SteppedClock(double step) : step_(step) {}
  double Now() override { return now_; }
  void BeginFrame() override;
  void Advance(double seconds) { now_ += seconds; }
  double Step() const { return step_; }

 private:
  double step_;
  double now_ = 0.0;
  std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
};

/// Held while a real transfer or file read is under way (any thread): stepped clocks keep to the wall clock's pace
/// meanwhile.
class RealPace {
 public:
  RealPace();
  ~RealPace();
  RealPace(const RealPace&) = delete;
  RealPace& operator=(const RealPace&) = delete;
  /// True while any is held.
  static bool IsHeld();
};

/// The frame's time. Main thread only, except `Real`.
class Time : public Object {
  ORRIN_CLASS(Time, Object);
  Time() = delete;

 public:
  /// Scaled seconds since the start, as of this frame's start (the first frame already counts its own delta).
  static float Scaled();
  /// Scaled seconds of this frame; inside a fixed step, the fixed step.
  static float DeltaTime();
  /// Seconds since the start, not affected by the time scale, as of this frame's start.
  static float Unscaled();
  static float UnscaledDeltaTime();
  /// Seconds since the start read from the clock now, also between frames and on other threads.
  static float Real();
  /// How fast scaled time runs: 0 stops it, 1 is real speed. Negative values count as 0, values above 100 as 100.
  /// A frame runs at most 1000 fixed steps and drops the rest.
  static float TimeScale();
  static void SetTimeScale(float scale);
  /// Length of one fixed step, in scaled seconds; 0.02 unless set. Values below 0.0001 count as 0.0001.
  static float FixedStep();
  static void SetFixedStep(float seconds);
  /// Scaled time of the fixed step being run, or of the last one.
  static float FixedTime();
  /// Frames begun since the start; 1 in the first frame.
  static int64_t FrameCount();
  /// The frame rate the loop aims at; -1 (the default) for as fast as the display allows.
  static int32_t TargetFrameRate();
  static void SetTargetFrameRate(int32_t framesPerSecond);
  /// How many display refreshes a shown frame waits for: 0 switches vertical sync off, so that the target frame
  /// rate paces the loop; 1 (the default) waits for every refresh, 2 for every second one, and so on up to 4. A
  /// window without a display to follow (headless) paces by the target frame rate whatever this says.
  static int32_t SyncCount();
  /// Values below 0 count as 0, above 4 as 4.
  static void SetSyncCount(int32_t refreshes);
  /// True while a fixed step runs.
  static bool InFixedStep();

  /// Replaces the clock; for the application's start and for tests, before the first frame.
  HOST_ONLY static void SetClock(std::unique_ptr<Clock> clock);
  HOST_ONLY static Clock& GetClock();

 private:
  friend class Runtime;
  /// Starts a frame: reads the clock and moves the three times on.
  static void BeginFrame();
  /// Takes the next fixed step if scaled time has reached it.
  static bool BeginFixedStep();
  static void EndFixedStep();
};

}  // namespace Engine
