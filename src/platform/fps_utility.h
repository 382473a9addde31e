#pragma once
// FPSUtility: the frame rate measured over half-second windows of real time, with the statistics of the windows
// since the last `Clean`.

#include <cstdint>

#include "core/reflect.h"

namespace Utility {

using namespace Orrin;

class FPSUtility : public Object {
  ORRIN_CLASS(FPSUtility, Object);

 public:
  static constexpr float fpsMeasurePeriod = 0.5f;

  FPSUtility() = default;

  /// Opens the first window.
  void Start();
  /// Counts a frame; closes the window once real time has passed its end.
  void Update();
  /// Starts new statistics; the running window goes on.
  void Clean();
  /// The rate of the last closed window: twice its frame count.
  uint32_t currentFps = 0;
  uint32_t GetMinFps();
  uint32_t GetMaxFps();
  /// Closed windows since `Clean`.
  uint32_t GetFpsCount();
  uint32_t GetTotalFps();

 private:
  int32_t m_FpsAccumulator = 0;
  float m_FpsNextPeriod = 0.0f;
  uint32_t m_nMinFps = 0;
  uint32_t m_nMaxFps = 0;
  uint32_t m_nFpsCount = 0;
  uint32_t m_nTotalFps = 0;
};

}  // namespace Utility
