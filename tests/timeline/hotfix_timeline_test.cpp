// The reserve timeline families, given behaviour from Lua through their hook slots and played by a real director.

#include <string>

#include "battle/battle_actor_node.h"
#include "bridge/lua_machine.h"
#include "engine/animation/animator.h"
#include "fixture.h"
#include "timeline/hotfix_timeline.h"

namespace Orrin::Timeline::Testing {
namespace {

using namespace Engine;

// Puts the timeline, the director and an actor node into a Lua machine as globals. Scripts attach
// hooks that write words into the Lua table heard, and the tests compare those words, in order,
// with the expected sequence.
class HotfixTimeline : public TimelineTest {
 protected:
  HotfixTimeline() {
    machine.SetGlobal("timeline", Ref<Object>(timeline));
    machine.SetGlobal("director", Ref<Object>(director));
    node = New<SceneObject>("node")->AddComponent<Battle::BattleActorNode>();
    machine.SetGlobal("node", Ref<Object>(node));
    machine.Run(R"(
      Hotfix = Host.Orrin.Hotfix
      heard = {}
      function note(text) heard[#heard + 1] = text end
    )");
  }
  ~HotfixTimeline() override { EngineObject::DestroyNow(node->Owner()); }
  // Joins the recorded words with single spaces, so a whole run is checked as one string.
  std::string Heard() { return machine.Run("return table.concat(heard, ' ')")[0].As<std::string>(); }

  Bridge::LuaMachine machine;
  Ref<Battle::BattleActorNode> node;
};

TEST_F(HotfixTimeline, ScriptsGiveTheReserveClipsTheirBehaviourAndEachPlayableItsOwnCopy) {
  // The names first, copies and carried are left global on purpose, because the second script
  // reads them after the play. The frame hook notes a word only when the bound object is the node
  // itself and the last word is not already "frame", so the frames at 0, 0.1 and 0.2 s give one
  // word.
  machine.Run(R"(
    local track = Hotfix.HotfixTrack1()
    timeline.tracks:Add(track)
    first = track:AddClip(Hotfix.HotfixClip1(), 0.0, 0.25).asset
    track:AddClip(Hotfix.HotfixClip1(), 0.5, 0.25)
    director:SetBinding(track, node)
    first.template.floatList:Add(1.5)
    first.template:SetAnimator(Host.Engine.SceneObject("card"):AddComponent(Host.Engine.Animator))
    copies, carried = {}, {}
    Host.SetHook("Orrin.Hotfix.HotfixClip1", "AppendLogic", function(clip, clone)
      copies[#copies + 1] = clone
      carried[#carried + 1] = clone.animator ~= nil   -- the template's animator comes with the copy
      clone.animator = nil             -- a field of the copy alone
      clone.curve1 = first.template.curve2
      note('append')
    end)
    Host.SetHook("Orrin.Hotfix.HotfixPlayableBehaviour1", "OnPlay", function(self, playable, info) note('play') end)
    Host.SetHook("Orrin.Hotfix.HotfixPlayableBehaviour1", "OnPause", function(self, playable, info) note('pause') end)
    Host.SetHook("Orrin.Hotfix.HotfixPlayableBehaviour1", "OnFrame", function(self, playable, info, bound)
      if rawequal(bound, node) and heard[#heard] ~= 'frame' then note('frame') end
    end)
    Host.SetHook("Orrin.Hotfix.HotfixPlayableBehaviour1", "OnStop", function(self, playable) note('stop') end)
  )");
  // Building the graph copies each clip's template and calls AppendLogic with the copy, which is
  // why both "append" words come before the first "play".
  Play();
  Frames(10);
  // The clips cover 0 to 0.25 s and 0.5 to 0.75 s, and the ten frames reach 0.9 s, so each clip
  // has entered and left once. The stop comes before the words are read so that both playables
  // have reported theirs.
  director->Stop();
  EXPECT_EQ(Heard(), "append append play frame pause play frame pause stop stop");
  // A copy is shallow: clearing the animator on it leaves the template's in place, but a value
  // added to its list appears in the template's list too. Scripts may therefore change a copy's
  // plain fields freely, while list changes reach later plays.
  machine.Run(R"(
    assert(#copies == 2 and not rawequal(copies[1], copies[2]) and not rawequal(copies[1], first.template))
    copies[1].boolList:Add(true)                                                  -- lists are the template's
    assert(#first.template.boolList == 1 and copies[1].floatList[0] == 1.5)
    assert(#copies[2].boolList == 0 and #copies[2].floatList == 0)                -- the other clip's template
    assert(first.template.animator ~= nil and carried[1] and not carried[2])
    assert(first:Capabilities() == 0)
  )");
}

TEST_F(HotfixTimeline, TheAnimatorOperationsAndTheTracksSettings) {
  Ref<Animator> animator = New<SceneObject>("card")->AddComponent<Animator>();
  machine.SetGlobal("animator", Ref<Object>(animator));
  // The first call is made without an animator and has to raise an error, which pcall turns into
  // false. Afterwards true sets the named trigger and false resets it.
  machine.Run(R"(
    local behaviour = Hotfix.HotfixPlayableBehaviour3()
    assert(not pcall(behaviour.TriggerAnimator, behaviour, true, "hit"))   -- no animator yet
    behaviour:SetAnimator(animator)
    behaviour:TriggerAnimator(true, "hit")
    hitSet = animator:IsTriggerSet("hit")
    behaviour:TriggerAnimator(false, "hit")
    assert(hitSet and not animator:IsTriggerSet("hit"))

    assert(Hotfix.HotfixTrack6():ClipType() == Hotfix.HotfixClip6)
    assert(Hotfix.HotfixTrack1():BindingType() == Host.Orrin.Battle.BattleActorNode)
    timeline.tracks:Add(Hotfix.HotfixTrack5())   -- no clips: a mixer without inputs
  )");
  // The only track has no clips, so these frames check that an empty mixer can be built and run.
  Play();
  Frames(2);
  EngineObject::DestroyNow(animator->Owner());
}

}  // namespace
}  // namespace Orrin::Timeline::Testing
