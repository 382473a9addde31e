#include "updater/load_prevewer.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "script/utility.h"

namespace Orrin::HotUpdate {

namespace {
/// The group shown when the lookup fails.
constexpr int32_t kScopeOnFailure = 1;
constexpr int32_t kLastVariant = 1;
}  // namespace

int32_t LoadPrevewer::Getscope() { return scope_->load(); }

void LoadPrevewer::OnStart() {
  scope_->store(-1);
  // Detached: a lookup that hangs must not hold the scene; it only writes the shared number. It is real work, so a
  // stepped clock keeps to the wall clock's pace until it ends, taken here so that no frame runs ahead of it.
  auto pace = std::make_unique<Engine::RealPace>();
  std::thread([scope = scope_, pace = std::move(pace)]() mutable {
    try {
      scope->store(Script::Utility::GetAreaScope());
    } catch (const std::exception& failure) {
      LogError(std::string("LoadPrevewer: ") + failure.what());
      scope->store(kScopeOnFailure);
    }
    pace.reset();
  }).detach();
  StartRoutine(Choose());
}

Engine::Routine LoadPrevewer::Choose() {
  const float start = Engine::Time::Real();
  while (scope_->load() < 0 && Engine::Time::Real() - start <= kPatienceSeconds) co_await Engine::NextFrame();
  const int32_t index = std::clamp(scope_->load(), 0, kLastVariant);
  const Ref<Engine::SceneObject> owner = Owner();
  if (!owner) co_return;
  for (int32_t i = 0; i < owner->ChildCount(); ++i) owner->GetChild(i)->SetActive(i == index);
}

}  // namespace Orrin::HotUpdate
