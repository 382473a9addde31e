#include "core/ref.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Orrin {
namespace {

struct Probe : Object {
  explicit Probe(int* deaths) : deaths(deaths) {}
  ~Probe() override { ++*deaths; }
  void Destroy() { MarkDestroyed(); }
  int* deaths;
};

struct Listener {
  virtual ~Listener() = default;
  virtual int Heard() const = 0;
};

struct Speaker : Object, Listener {
  int Heard() const override { return 7; }
};

TEST(Ref, CountsAndFreesOnLastRelease) {
  int deaths = 0;
  {
    Ref<Probe> a = New<Probe>(&deaths);
    Ref<Probe> b = a;
    EXPECT_EQ(a->ReferenceCount(), 2u);
    a = nullptr;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(b->ReferenceCount(), 1u);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(Ref, NullAndDestroyedThrowButKeepIdentity) {
  int deaths = 0;
  Ref<Probe> empty;
  EXPECT_THROW(empty->Destroy(), NullReferenceError);
  Ref<Probe> probe = New<Probe>(&deaths);
  Ref<Probe> same = probe;
  probe->Destroy();
  EXPECT_FALSE(probe);
  EXPECT_TRUE(probe == nullptr);
  EXPECT_TRUE(probe == same);  // still a usable key
  EXPECT_THROW(*probe, NullReferenceError);
  EXPECT_NE(probe.Get(), nullptr);
  EXPECT_EQ(deaths, 0);  // memory stays until the last reference goes
}

TEST(Ref, InterfacesShareTheObjectCount) {
  Ref<Speaker> speaker = New<Speaker>();
  Ref<Listener> listener = speaker;
  EXPECT_EQ(speaker->ReferenceCount(), 2u);
  EXPECT_EQ(listener->Heard(), 7);
  EXPECT_EQ(listener.Address(), speaker.Address());
  EXPECT_EQ(Cast<Speaker>(listener), speaker);
}

TEST(Weak, LocksOnlyWhileAliveAndNotDestroyed) {
  int deaths = 0;
  Weak<Probe> weak;
  {
    Ref<Probe> probe = New<Probe>(&deaths);
    weak = probe;
    EXPECT_EQ(weak.Lock(), probe);
    probe->Destroy();
    EXPECT_FALSE(weak.Lock());
  }
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(weak);
}

TEST(Weak, RacesWithTheLastReleaseSafely) {
  int deaths = 0;
  for (int round = 0; round < 200; ++round) {
    Ref<Probe> probe = New<Probe>(&deaths);
    Weak<Probe> weak = probe;
    std::thread locker([weak, &deaths] {
      for (int i = 0; i < 50; ++i) {
        if (Ref<Probe> strong = weak.Lock()) {
          EXPECT_EQ(strong->deaths, &deaths);
        }
      }
    });
    probe = nullptr;
    locker.join();
  }
  EXPECT_EQ(deaths, 200);
}

}  // namespace
}  // namespace Orrin
