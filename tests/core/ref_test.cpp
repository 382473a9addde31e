/*
 * Checks the counted references and their weak partners, for objects and for interfaces that do
 * not derive from Object. Destroying an object and freeing it are separate steps: after the first,
 * references act as null yet keep their identity, and the memory goes with the last reference.
 * Probe counts its destructor calls, which lets the tests tell the two steps apart. The final test
 * races a weak lock against the last release.
 */
#include "core/ref.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/reflect.h"

namespace Orrin {
namespace {

struct Probe : Object {
  explicit Probe(int* deaths) : deaths(deaths) {}
  // The counter belongs to the test and has to outlive each probe that points to it.
  ~Probe() override { ++*deaths; }
  void Destroy() { MarkDestroyed(); }
  int* deaths;
};

// A plain interface, a second one built on it, and a class that implements both beside Object, so that neither
// interface sits where the object starts.
struct Listener {
  // A Listener pointer does not convert to Object by itself, so a reference held through the
  // interface needs this to find the count.
  ORRIN_OBJECT_INTERFACE;
  virtual ~Listener() = default;
  virtual int Heard() const = 0;
};

struct Replier : Listener {
  virtual int Replied() const = 0;
};

struct Speaker : Object, Replier {
  ORRIN_OBJECT_CLASS;
  int Heard() const override { return 7; }
  int Replied() const override { return 8; }
  void Destroy() { MarkDestroyed(); }
};

// The same through the reflection macros, two interfaces at once.
class Voice {
  ORRIN_INTERFACE(Voice);
  virtual ~Voice() = default;
  virtual int Pitch() const = 0;
};

// Object comes in once, through Probe, and the two interfaces stand beside it, so both have to
// lead back to the same count.
class Singer : public Probe, public Listener, public Voice {
  ORRIN_CLASS(Singer, Probe);

 public:
  using Probe::Probe;
  int Heard() const override { return 1; }
  int Pitch() const override { return 2; }
};

TEST(Ref, CountsAndFreesOnLastRelease) {
  int deaths = 0;
  {
    Ref<Probe> a = New<Probe>(&deaths);
    Ref<Probe> b = a;
    EXPECT_EQ(a->ReferenceCount(), 2u);
    a = nullptr;
    // Clearing one of two references only lowers the count; the probe is freed when b leaves the
    // block.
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
  // The pointer is still set, as Get shows below; the reference tests false because the object is
  // marked destroyed.
  EXPECT_FALSE(probe);
  EXPECT_TRUE(probe == nullptr);
  EXPECT_TRUE(probe == same);  // still a usable key
  EXPECT_THROW(*probe, NullReferenceError);
  EXPECT_NE(probe.Get(), nullptr);
  EXPECT_EQ(deaths, 0);  // memory stays until the last reference goes
}

TEST(Ref, InterfacesReachTheirObject) {
  Ref<Speaker> speaker = New<Speaker>();
  Ref<Listener> listener = speaker;
  Ref<Replier> replier = speaker;
  ASSERT_NE(static_cast<const void*>(listener.Get()), speaker.Address());  // the case that needs AsObject
  EXPECT_EQ(speaker->ReferenceCount(), 3u);
  EXPECT_EQ(listener->Heard(), 7);
  EXPECT_EQ(replier->Replied(), 8);
  EXPECT_EQ(listener.Address(), speaker.Address());
  // Equality and hash both use the object's address rather than the interface pointer, so handles
  // of different types match as the same key.
  EXPECT_TRUE(listener == replier);
  EXPECT_EQ(std::hash<Ref<Listener>>()(listener), std::hash<Ref<Speaker>>()(speaker));
  EXPECT_EQ(Cast<Speaker>(listener), speaker);

  Weak<Listener> weak = listener;
  EXPECT_EQ(weak.Address(), speaker.Address());
  EXPECT_EQ(weak.Lock(), speaker);
  listener = nullptr;
  replier = nullptr;
  // The weak reference adds nothing to the count, so only speaker is left.
  EXPECT_EQ(speaker->ReferenceCount(), 1u);

  speaker->Destroy();
  // A reference can still be made from a destroyed object. It tests false and throws on use, but
  // keeps the address.
  Ref<Listener> late = speaker;
  EXPECT_FALSE(late);
  EXPECT_THROW(late->Heard(), NullReferenceError);
  EXPECT_FALSE(weak.Lock());
  EXPECT_EQ(late.Address(), speaker.Address());
}

TEST(Ref, ReflectedInterfacesReachTheirObject) {
  int deaths = 0;
  {
    Ref<Singer> singer = New<Singer>(&deaths);
    Ref<Voice> voice = singer;
    Ref<Listener> listener = singer;
    EXPECT_EQ(voice->Pitch(), 2);
    EXPECT_EQ(listener->Heard(), 1);
    EXPECT_EQ(voice.Address(), singer.Address());
    EXPECT_TRUE(voice == listener);
    EXPECT_EQ(singer->ReferenceCount(), 3u);
    singer = nullptr;
    listener = nullptr;
    EXPECT_EQ(deaths, 0);  // the interface's reference alone keeps it
    EXPECT_EQ(voice->Pitch(), 2);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(Weak, LocksOnlyWhileAliveAndNotDestroyed) {
  int deaths = 0;
  Weak<Probe> weak;
  {
    Ref<Probe> probe = New<Probe>(&deaths);
    weak = probe;
    EXPECT_EQ(weak.Lock(), probe);
    probe->Destroy();
    // The memory is still held by probe here, so it is the destroyed mark, not the count, that
    // makes the lock fail.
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
    // The thread gets its own copy of the weak reference, so it shares no handle with the main
    // thread.
    std::thread locker([weak, &deaths] {
      for (int i = 0; i < 50; ++i) {
        if (Ref<Probe> strong = weak.Lock()) {
          // A lock that succeeds has to keep the probe alive for this read, even if the main
          // thread lets go in between.
          EXPECT_EQ(strong->deaths, &deaths);
        }
      }
    });
    // If the thread holds a lock at this moment, the probe is freed over there instead of here.
    probe = nullptr;
    // The death counter is a plain int, so the join is what orders its increments between rounds
    // and before the final read.
    locker.join();
  }
  EXPECT_EQ(deaths, 200);
}

}  // namespace
}  // namespace Orrin
