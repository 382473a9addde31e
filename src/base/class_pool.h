#pragma once
// ClassPool: recycles plain objects (not scene objects), such as the timers of script-driven objects and the job
// records of the thread pool. It takes no lock: a pool shared by threads is used under its user's lock.

#include <cstdint>
#include <vector>

#include "core/callback.h"
#include "core/log.h"
#include "core/reflect.h"

namespace Orrin::Common {

inline constexpr char kAlreadyReleasedToPool[] =
    "Internal error. Trying to destroy object that is already released to pool.";

/// `T` is made with its parameterless constructor: `New<T>()` for an object class, a value otherwise. The pool never
/// destroys or drops what it holds.
template <class T>
class ClassPool : public Object {
  ORRIN_CLASS(ClassPool, Object);

 public:
  using Action = Callback<void(T)>;

  explicit ClassPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr)
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  /// The most recently released object, or a new one.
  T Get() {
    HOOK(Get);
    T element;
    if (m_Stack.empty()) {
      element = Make();
      ++countAll;
    } else {
      element = std::move(m_Stack.back());
      m_Stack.pop_back();
    }
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }

  /// Takes `element` back. One that is already pooled is reported and not pooled again, so that it is never handed
  /// out twice.
  void Release(T element) {
    HOOK(Release, element);
    for (const T& pooled : m_Stack) {
      if (pooled == element) {
        LogError(kAlreadyReleasedToPool);
        return;
      }
    }
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push_back(std::move(element));
  }

  /// Objects ever made by the pool.
  int32_t countAll = 0;
  int32_t countActive() {
    HOOK(countActive);
    return countAll - countInactive();
  }
  int32_t countInactive() {
    HOOK(countInactive);
    return static_cast<int32_t>(m_Stack.size());
  }

 private:
  static T Make() {
    if constexpr (requires { typename T::element_type; }) {
      return New<typename T::element_type>();
    } else {
      return T{};
    }
  }

  std::vector<T> m_Stack;
  Action m_ActionOnGet;
  Action m_ActionOnRelease;
};

}  // namespace Orrin::Common
