/*
 * Sends an object back to the scene-object pool after a delay; m_isInDelayRelease spans the wait,
 * so enabling again schedules no second release.
 */
#include "base/auto_release_to_pool.h"

#include "base/scene_object_pool.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Base {

void AutoReleaseToPool::OnEnable() {
  HOOK(OnEnable);
  if (m_isInDelayRelease) return;
  CallLater("AutoRelease", m_Delay);
  m_isInDelayRelease = true;
}

void AutoReleaseToPool::AutoRelease() {
  HOOK(AutoRelease);
  m_isInDelayRelease = false;
  SceneObjectPool::Release(Owner());
}

}  // namespace Orrin::Base
