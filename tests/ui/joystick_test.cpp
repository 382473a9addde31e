/*
 * Tests an on-screen stick by feeding it touches and by calling its drag methods directly. The
 * fixture builds the stick from plain images and turns its events into lines of text, so a test
 * can compare their order and number. Touches go through the input path frame by frame, which
 * matters for the lock, since it fills over time while the thumb is held up. Between gestures the
 * thumb has to return to the centre, unless the run is locked.
 */
#include "ui/input/joystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace Orrin::UI {
namespace {

using namespace Engine;

// A stick in a 200 × 200 hit area at (100, 100): a 100 × 100 walk image, so a walk radius of 50 and a run radius of
// 100, and a lock that fills in half a second.
class Stick : public Testing::UiTest {
 protected:
  Stick() {
    auto base = Child("stick", root, {0, 0, 200, 200});
    base->AddComponent<Image>()->SetColor({1, 1, 1, 0});
    stick = base->AddComponent<Joystick>();
    stick->walkImage = Child("walk", base, {50, 50, 100, 100})->AddComponent<Image>();
    stick->thumbImage = Child("thumb", base, {90, 90, 20, 20})->AddComponent<Image>();
    // Thumb and progress bar lie over the other images, so they must not catch touches themselves.
    stick->thumbImage->raycastTarget = false;
    stick->progressImage = Child("progress", base, {0, 0, 10, 10})->AddComponent<Image>();
    stick->progressImage->raycastTarget = false;
    stick->parentTransform = Cast<RectTransform>(base->GetTransform());
    // The radii are fractions of the walk image's size of 100: 0.5 gives 50 and 1.0 gives 100.
    stick->walkRadiusBase = 0.5f;
    stick->runRadiusBase = 1.0f;
    stick->lockTime = 0.5f;
    // Builds a listener that appends a fixed word to the log. The word is kept as a pointer, which
    // is fine for string literals because they live as long as the program.
    auto note = [this](const char* what) { return Callback<void()>([this, what] { log.push_back(what); }); };
    stick->GetonBeginMove()->AddListener(note("begin"));
    stick->GetonEndMove()->AddListener(note("end"));
    stick->GetonFireEvent()->AddListener(note("fire"));
    stick->GetonWalk()->AddListener(Callback<void(Vector2)>([this](Vector2 d) { Report("walk", d); }));
    stick->GetonRun()->AddListener(Callback<void(Vector2)>([this](Vector2 d) { Report("run", d); }));
    // The stick starts in this frame, after its images, radii and listeners have been set.
    Frames(1);
  }

  // Directions are written as rounded hundredths, so straight up reads "0,100" and small float
  // errors do not upset the comparisons.
  void Report(const char* what, Vector2 direction) {
    log.push_back(std::string(what) + " " + std::to_string(std::lround(direction.x * 100)) + "," +
                  std::to_string(std::lround(direction.y * 100)));
  }

  Vector3 Thumb() { return stick->m_ThumbTransform->LocalPosition(); }

  Ref<Joystick> stick;
  std::vector<std::string> log;
};

TEST_F(Stick, HoldingTheThumbUpBeyondTheWalkAreaLocksTheRunUntilTheNextTap) {
  Touch({100, 100}, TouchPhase::Began);
  Touch({100, 190}, TouchPhase::Moved);  // begins the drag, held to the walk radius
  EXPECT_EQ(Thumb(), (Vector3{0, 50, 0}));
  Touch({100, 191}, TouchPhase::Moved);  // now in the lock zone: the run radius holds
  // The thumb is 91 above the centre, beyond the walk radius of 50 but within the run radius of
  // 100, so it is not held back.
  EXPECT_EQ(Thumb(), (Vector3{0, 91, 0}));
  // The touch has to be held over several frames for the lock's fill to pass its threshold;
  // letting go earlier would not lock.
  for (int i = 0; i < 6; ++i) Touch({100, 191}, TouchPhase::Stationary);
  EXPECT_GT(stick->progressImage->GetFillAmount(), Joystick::kLockFill);
  log.clear();
  Touch({100, 191}, TouchPhase::Ended);
  EXPECT_TRUE(stick->m_Lock);
  EXPECT_EQ(Thumb(), (Vector3{0, 91, 0}));
  Frames(2);
  // One run for the frame of the release and one for each of the two frames after it: a locked
  // stick goes on without a finger.
  EXPECT_EQ(log, (std::vector<std::string>{"run 0,100", "run 0,100", "run 0,100"}));

  log.clear();
  Touch({100, 100}, TouchPhase::Began);
  Touch({100, 100}, TouchPhase::Ended);
  EXPECT_FALSE(stick->m_Lock);
  EXPECT_FALSE(stick->m_IsDrag);
  EXPECT_EQ(Thumb(), Vector3::Zero());
  EXPECT_EQ(log.back(), "end");  // after the runs of the tap's own frames
  EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);
}

TEST_F(Stick, ADragThatEndsEarlyOrSidewaysReturnsTheThumbOnce) {
  // Up but released too early, right, down, and a short drag that stays inside the walk area: none
  // of them may lock.
  for (const Vector2 to : {Vector2{100, 190}, Vector2{190, 100}, Vector2{100, 10}, Vector2{120, 100}}) {
    log.clear();
    Touch({100, 100}, TouchPhase::Began);
    Touch(to, TouchPhase::Moved);
    Touch(to, TouchPhase::Stationary);
    Touch(to, TouchPhase::Ended);
    EXPECT_EQ(log.front(), "begin");
    EXPECT_EQ(log.back(), "end");
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);
    EXPECT_EQ(Thumb(), Vector3::Zero());
    EXPECT_FALSE(stick->m_Lock);
  }
  // Sideways and down never run the lock timer.
  Touch({100, 100}, TouchPhase::Began);
  Touch({190, 110}, TouchPhase::Moved);
  for (int i = 0; i < 8; ++i) Touch({190, 110}, TouchPhase::Stationary);
  EXPECT_EQ(stick->progressImage->GetFillAmount(), 0.0f);
  Touch({190, 110}, TouchPhase::Ended);
  EXPECT_EQ(std::count(log.begin(), log.end(), "fire"), 0);
}

TEST_F(Stick, DirectionsAreQuantisedUnitVectorsWithADeadZone) {
  struct Case {
    Vector2 to;
    Vector2 direction;
  };
  const float diagonal = std::sqrt(0.5f);
  // The second row lies in the dead zone: a drag of 5 gives no direction, while 10 already gives a
  // full unit vector. The length of the drag does not carry over into the direction.
  for (const Case& c :
       {Case{{0, 10}, {0, 1}}, Case{{0, 5}, {0, 0}}, Case{{40, 40}, {diagonal, diagonal}}, Case{{-30, 0}, {-1, 0}}}) {
    stick->OnDragEvent({0, 0}, {0, 0}, c.to);
    EXPECT_NEAR(stick->m_DrageOffset.x, c.direction.x, 1e-5f) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(stick->m_DrageOffset.y, c.direction.y, 1e-5f) << c.to.x << "," << c.to.y;
  }
  // Simulated drags do not add up, and without the lock the walk radius always holds.
  stick->lockSupport = false;
  stick->SimulateDragBegin();
  stick->SimulateDrag(0, 1, 1);
  stick->SimulateDrag(0, 1, 1);
  // One simulated unit moves the thumb by 5. The second identical call leaves it at 5 rather than
  // 10, because the drag is measured from its start.
  EXPECT_EQ(Thumb(), (Vector3{0, 5, 0}));
  stick->SimulateDrag(0, 100, 1);
  // Waits longer than the lock time, to show that with the lock switched off the wider run radius
  // never takes over.
  Frames(8);
  EXPECT_EQ(Thumb(), (Vector3{0, 50, 0}));
  stick->SimulateDragEnd();  // ends only a locked stick
  EXPECT_TRUE(stick->m_IsDrag);
  stick->OnEndDragEvent();
  EXPECT_FALSE(stick->m_Lock);
  EXPECT_FALSE(stick->m_IsDrag);
}

TEST_F(Stick, ZeroRadiiAndLockTimeGiveNoNaN) {
  stick->walkRadiusBase = 0;
  stick->runRadiusBase = 0;
  stick->lockTime = 0;
  // The stick already started in the constructor's frame, so OnStart is called again to work with
  // the zeroed values.
  stick->OnStart();
  stick->OnDragEvent({0, 0}, {0, 0}, {0, 30});
  EXPECT_EQ(stick->m_DrageOffset, Vector2::Zero());
  EXPECT_EQ(Thumb(), Vector3::Zero());
  Frames(1);
  // A fill computed as 0 / 0 would be NaN. It needs isnan, because NaN compares unequal even to
  // itself.
  EXPECT_FALSE(std::isnan(stick->progressImage->GetFillAmount()));
}

}  // namespace
}  // namespace Orrin::UI
