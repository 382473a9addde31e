#pragma once
// A C++ replacement for a hooked method, as a script function would be:
//
//   Hooks::Set(Gauge::StaticClass(), "Animate", New<Testing::LambdaTarget>([](CallFrame& frame) { ... }));

#include <functional>
#include <utility>

#include "core/hook.h"

namespace Orrin::Testing {

class LambdaTarget final : public HookTarget {
 public:
  explicit LambdaTarget(std::function<void(CallFrame&)> body) : body_(std::move(body)) {}
  void Invoke(CallFrame& frame) override { body_(frame); }

 private:
  std::function<void(CallFrame&)> body_;
};

}  // namespace Orrin::Testing
