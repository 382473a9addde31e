#pragma once
// The bundle reference that a loading episode holds. An episode may be unloaded, cleared and reused while its
// request is in flight; the result of a request made before the last `Release` changes nothing in the episode and
// is only given back, under the name it was requested by. A request that arrived is given back once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/any.h"

namespace Orrin::Battle {

class BundleRequest {
 public:
  /// Asks the asset loader for the main asset of `bundle`; `arrived` gets it, later, unless the request was
  /// released meanwhile.
  void Start(const std::string& bundle, std::function<void(const Any&)> arrived);
  /// Gives back the bundle that arrived, and disowns what is in flight.
  void Release();
  /// True while the bundle of an arrived request is held.
  bool Holds() const { return state_->held.has_value(); }

 private:
  struct State {
    uint32_t generation = 0;
    std::optional<std::string> held;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Orrin::Battle
