#include "script/hotfix_components.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Orrin::Hotfix {

namespace {

/// Several handlers behind one callback: a raise calls each, in order, over the list as it was.
class MulticastTarget final : public CallbackTarget {
 public:
  explicit MulticastTarget(std::vector<Ref<CallbackTarget>> targets) : targets_(std::move(targets)) {}

  Any InvokeAny(std::span<const Any> arguments) override {
    const std::vector<Ref<CallbackTarget>> snapshot = targets_;
    for (const Ref<CallbackTarget>& target : snapshot) target->InvokeAny(arguments);
    return {};
  }
  const std::vector<Ref<CallbackTarget>>& Targets() const { return targets_; }

 private:
  std::vector<Ref<CallbackTarget>> targets_;
};

/// The handlers behind a callback: its target, or those of a multicast one.
std::vector<Ref<CallbackTarget>> Handlers(const Ref<CallbackTarget>& target) {
  if (!target.Get()) return {};
  if (const auto* multicast = dynamic_cast<const MulticastTarget*>(target.Get())) return multicast->Targets();
  return {target};
}

/// The callback of a list of handlers: empty, the one handler itself, or a multicast over them.
template <class C>
C Of(std::vector<Ref<CallbackTarget>> handlers) {
  if (handlers.empty()) return C();
  if (handlers.size() == 1) return C::FromTarget(handlers.front());
  return C::FromTarget(New<MulticastTarget>(std::move(handlers)));
}

template <class C>
void Append(C& callback, const C& func) {
  if (!func) return;
  std::vector<Ref<CallbackTarget>> handlers = Handlers(callback.Target());
  handlers.push_back(func.Target());
  callback = Of<C>(std::move(handlers));
}

template <class C>
void RemoveLast(C& callback, const C& func) {
  if (!func) return;
  std::vector<Ref<CallbackTarget>> handlers = Handlers(callback.Target());
  for (auto at = handlers.rbegin(); at != handlers.rend(); ++at) {
    if (C::FromTarget(*at) == func) {
      handlers.erase(std::next(at).base());
      callback = Of<C>(std::move(handlers));
      return;
    }
  }
}

void Nothing(int32_t) {}

}  // namespace

void HotfixComponentBase::RegisterIntFunc(Callback<void(int32_t)> func) { Append(IntCallback, func); }

void HotfixComponentBase::UnRegisterIntFunc(Callback<void(int32_t)> func) { RemoveLast(IntCallback, func); }

void HotfixComponentBase::RegisterStrFunc(Callback<void(std::string)> func) { Append(StrCallback, func); }

void HotfixComponentBase::UnRegisterStrFunc(Callback<void(std::string)> func) { RemoveLast(StrCallback, func); }

void HotfixComponentBase::OnCreate() { IntCallback = &Nothing; }

}  // namespace Orrin::Hotfix
