#pragma once
// Event<void(A...)>: an ordered list of callbacks raised together, like a multicast delegate.
//
// The same callback may be added more than once and is then called as often; `Remove` takes away its last entry.
// `Raise` calls the listeners as they were when it began: one that removes itself or another, adds one or clears the
// event changes the event at once but not the raise under way. An exception from a listener ends the raise and
// propagates to whoever raised it (the engine catches and logs at its own boundary). Copying an event copies its
// list of listeners. An event is not safe to use from two threads at once: its owner guards it.

#include <memory>
#include <span>
#include <vector>

#include "core/callback.h"

namespace Orrin {

/// The scripts' view of an event field, with callbacks and arguments as any-values.
class EventBase {
 public:
  virtual ~EventBase() = default;
  virtual int Count() const = 0;
  virtual void Clear() = 0;
  virtual void AddAny(Ref<CallbackTarget> target) = 0;
  /// False when no equal listener was there.
  virtual bool RemoveAny(const Ref<CallbackTarget>& target) = 0;
  virtual void RaiseAny(std::span<const Any> arguments) const = 0;
};

template <class Signature>
class Event;

template <class... A>
class Event<void(A...)> final : public EventBase {
 public:
  using Handler = Callback<void(A...)>;

  /// Adds at the end; an empty callback is ignored.
  void Add(Handler handler) {
    if (handler) Write().push_back(std::move(handler));
  }
  /// Removes the last entry equal to `handler`; false when there is none.
  bool Remove(const Handler& handler) {
    if (!handlers_) return false;
    for (size_t i = handlers_->size(); i-- > 0;) {
      if ((*handlers_)[i] == handler) {
        auto& handlers = Write();
        handlers.erase(handlers.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }
  bool Contains(const Handler& handler) const {
    if (!handlers_) return false;
    for (const Handler& entry : *handlers_) {
      if (entry == handler) return true;
    }
    return false;
  }
  void Clear() override { handlers_.reset(); }
  int Count() const override { return handlers_ ? static_cast<int>(handlers_->size()) : 0; }

  /// Calls every listener in order, over the list as it is now.
  void Raise(A... arguments) const {
    auto snapshot = handlers_;
    if (!snapshot) return;
    for (const Handler& handler : *snapshot) handler(arguments...);
  }

  void AddAny(Ref<CallbackTarget> target) override { Add(Handler::FromTarget(std::move(target))); }
  bool RemoveAny(const Ref<CallbackTarget>& target) override { return Remove(Handler::FromTarget(target)); }
  void RaiseAny(std::span<const Any> arguments) const override {
    auto snapshot = handlers_;
    if (!snapshot) return;
    for (const Handler& handler : *snapshot) handler.InvokeAny(arguments);
  }

 private:
  /// The listeners for a change: copied first when a raise shares them.
  std::vector<Handler>& Write() {
    if (!handlers_) {
      handlers_ = std::make_shared<std::vector<Handler>>();
    } else if (handlers_.use_count() > 1) {
      handlers_ = std::make_shared<std::vector<Handler>>(*handlers_);
    }
    return *handlers_;
  }

  std::shared_ptr<std::vector<Handler>> handlers_;
};

}  // namespace Orrin
