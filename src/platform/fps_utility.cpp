/*
 * Counts frames and, at the first frame past a window's end, turns the count into a rate and folds
 * it into the statistics. Start comes before Update, since it sets the first end.
 */
#include "platform/fps_utility.h"

#include "engine/scene/time.h"

namespace Utility {

void FPSUtility::Start() {
  HOOK(Start);
  m_FpsNextPeriod = Engine::Time::Real() + fpsMeasurePeriod;
}

void FPSUtility::Update() {
  HOOK(Update);
  ++m_FpsAccumulator;
  const float now = Engine::Time::Real();
  if (now <= m_FpsNextPeriod) return;
  // The window's nominal length, not its measured one.
  currentFps = static_cast<uint32_t>(static_cast<float>(m_FpsAccumulator) / fpsMeasurePeriod);
  m_FpsAccumulator = 0;
  // The next window runs from this frame, so a long stall closes one window, not several.
  m_FpsNextPeriod = now + fpsMeasurePeriod;
  ++m_nFpsCount;
  m_nTotalFps += currentFps;
  // Zero marks an empty statistic: a closing window holds at least one frame, so its rate is at
  // least 1 / 0.5 = 2.
  if (m_nMinFps == 0 || m_nMinFps > currentFps) m_nMinFps = currentFps;
  if (m_nMaxFps == 0 || m_nMaxFps < currentFps) m_nMaxFps = currentFps;
}

void FPSUtility::Clean() {
  HOOK(Clean);
  m_nFpsCount = 0;
  m_nTotalFps = 0;
  m_nMinFps = 0;
  m_nMaxFps = 0;
}

uint32_t FPSUtility::GetMinFps() {
  HOOK(GetMinFps);
  return m_nMinFps;
}

uint32_t FPSUtility::GetMaxFps() {
  HOOK(GetMaxFps);
  return m_nMaxFps;
}

uint32_t FPSUtility::GetFpsCount() {
  HOOK(GetFpsCount);
  return m_nFpsCount;
}

uint32_t FPSUtility::GetTotalFps() {
  HOOK(GetTotalFps);
  return m_nTotalFps;
}

}  // namespace Utility
