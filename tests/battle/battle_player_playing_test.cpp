// Loading and playing as the scripts drive them, frame by frame. The episodes here are plain ones whose protocol a
// script fills in through hooks, so that each test decides when a task loads and how long an episode plays.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle_component_hub.h"
#include "battle/battle_player.h"
#include "bridge/lua_machine.h"
#include "core/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

namespace Orrin::Battle {
namespace {

// Builds a battle whose episodes do nothing but record their calls, so a test can compare the
// whole sequence as one string. Each episode's behaviour comes from its table in `state`: the
// hooks look it up on every call, so changing a field there takes effect at the next poll. Play
// copies `frames` into `left` and IsPlaying takes one off per poll, so an episode with frames = 2
// answers true twice and then false, and can be played again. `tail` is counted down by
// HasAnyEpisodePlaying and nothing resets it; its last poll is noted too, since 0 is true in Lua.
constexpr std::string_view kScriptedEpisodes = R"(
  Battle = Host.Orrin.Battle
  local E = Host.Engine
  root = E.SceneObject("battle")
  player = root:AddComponent(Battle.BattlePlayer)
  player.mask = E.SceneObject("mask")
  layout = E.SceneObject("layout")
  hub = layout:AddComponent(Battle.BattleComponentHub)
  player.hub = hub
  player:SetLayout(nil, 0)   -- no layout task: the first collected task is waited for alone

  -- Plain episodes that a script plays: state[ep] holds what each one does.
  state = {}
  frame = 0
  seen = {}
  function note(text) seen[#seen + 1] = tostring(text) end
  function seenText() return table.concat(seen, " ") end
  function step(name, fields)
    local ep = Battle.Episode()
    local s = {name = name, loaded = true, frames = 0, left = 0, early = false, task = false}
    for k, v in pairs(fields or {}) do s[k] = v end
    state[ep] = s
    return ep
  end
  local function of(ep) return state[ep] or {} end
  Host.SetHook("Orrin.Battle.Episode", "CollectLoadingTask", function(self, list)
    if of(self).task then list:Add(self) end
  end)
  Host.SetHook("Orrin.Battle.Episode", "Load", function(self)
    local s = of(self)
    s.loads = (s.loads or 0) + 1
    s.loadFrame = frame
  end)
  Host.SetHook("Orrin.Battle.Episode", "IsLoaded", function(self) return of(self).loaded end)
  Host.SetHook("Orrin.Battle.Episode", "Play", function(self, main)
    local s = of(self)
    note("play:" .. s.name)
    s.left = s.frames
    if s.onPlay then s.onPlay() end
  end)
  Host.SetHook("Orrin.Battle.Episode", "IsPlaying", function(self)
    local s = of(self)
    if s.left > 0 then s.left = s.left - 1; return true end
    return false
  end)
  Host.SetHook("Orrin.Battle.Episode", "HasAnyEpisodePlaying", function(self)
    local s = of(self)
    if s.tail then note("tail" .. s.tail .. "@" .. frame) end
    if (s.tail or 0) > 0 then s.tail = s.tail - 1; return true end
    return false
  end)
  Host.SetHook("Orrin.Battle.Episode", "ValidateEarlyPlay", function(self, next) return of(self).early end)
  Host.SetHook("Orrin.Battle.Episode", "PlayComplete", function(self) note("done:" .. of(self).name) end)
  Host.SetHook("Orrin.Battle.Episode", "Stop", function(self) note("stop:" .. of(self).name) end)
  Host.SetHook("Orrin.Battle.Episode", "Unload", function(self) note("unload:" .. of(self).name) end)
  Host.SetHook("Orrin.Battle.Episode", "Clear", function(self) note("clear:" .. of(self).name) end)
  player:RegisterBattleEventHandler(note)
)";

// Holds one Lua machine per test, so globals set by one Run are there for the next, while a
// chunk's locals are gone when it ends; that is why tests keep episodes in globals such as
// `first`.
class BattlePlaying : public ::testing::Test {
 protected:
  BattlePlaying() {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(1.0 / 60));
    Engine::Runtime::RunFrame();  // real time above 0
    AddLogListener(listener);
    lua.Run(kScriptedEpisodes, "episodes");
  }
  // The listener captures this fixture, so it has to come off before the members are destroyed.
  // `lua` is declared first and therefore destroyed last, when `logged` no longer exists, and a
  // message logged at that point must find no listener.
  ~BattlePlaying() override { RemoveLogListener(listener); }

  void Run(std::string_view code) { lua.Run(code, "test"); }
  std::string Seen() { return lua.Run("return seenText()")[0].As<std::string>(); }
  // The text is placed after a return, so it must be a single Lua expression; a statement would
  // not compile.
  bool Eval(std::string_view condition) { return lua.Run("return " + std::string(condition))[0].As<bool>(); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      // Counting before the frame runs lets a hook called in the nth frame read n. Code run
      // between frames sees the number of the frame that has just finished.
      lua.Run("frame = frame + 1");
      Engine::Runtime::RunFrame();
    }
  }

  Bridge::LuaMachine lua;
  std::string logged;
  // Keeps the message text alone, whatever its LogType, so tests recognise an error by its
  // wording.
  LogListener listener = [this](const std::string& message, const std::string&, LogType) { logged += message + "\n"; };
};

// Three tasks make each one worth a third. `first` is held back to show that nothing else starts
// before it has loaded; `a` and `b` count as loaded from the start, yet they are credited only by
// the pass after the one that starts them.
TEST_F(BattlePlaying, LoadingReportsProgressAfterTheFirstTaskAndAfterEveryPassThatSawOne) {
  Run(R"(
    first = step("first", {task = true, loaded = false})
    a, b = step("a", {task = true}), step("b", {task = true})
    for _, ep in ipairs({first, a, b}) do player:AppendEpisode(ep) end
    player:RegisterLoadingProgressChangedHandler(function(p) note(string.format("%.4f", p)) end)
    player:RegisterLoadingCompleteHandler(function() note("completed@" .. frame) end)
    player:Load()
  )");
  EXPECT_EQ(Seen(), "");
  Frames(1);
  // The zero is reported in the first frame, not by Load itself, and waiting frames repeat no
  // report.
  EXPECT_EQ(Seen(), "0.0000");
  Frames(2);
  EXPECT_EQ(Seen(), "0.0000");
  Run("state[first].loaded = true");
  // The frame that sees the first task loaded also makes the first pass, which starts both others.
  Frames(1);
  // The first 0.3333 is for the first task, the second for the pass that started the others: still
  // 1 of 3, because that pass has not yet seen them loaded.
  EXPECT_EQ(Seen(), "0.0000 0.3333 0.3333");
  EXPECT_TRUE(Eval("state[a].loadFrame == frame and state[b].loads == 1"));
  Frames(1);
  EXPECT_EQ(Seen(), "0.0000 0.3333 0.3333 1.0000");
  Frames(2);
  // Completion does not come with the full bar: 1.0000 is reported in frame 5 and the handler runs
  // in frame 7.
  EXPECT_EQ(Seen(), "0.0000 0.3333 0.3333 1.0000 completed@7");
  const size_t initializing = logged.find("initializing:");
  EXPECT_LT(initializing, logged.find("preparing random:")) << logged;
  // The 3 is the number of collected tasks: first, a and b.
  EXPECT_LT(logged.find("loading data:3,"), initializing) << logged;
}

// `first` is inserted at the front because the front task is waited for alone; it is loaded
// already, so the 700 that never finish by themselves reach the slots in the same frame.
TEST_F(BattlePlaying, AtMostSixHundredTasksLoadAtOnce) {
  Run(R"(
    first = step("first", {task = true})
    tasks = {}
    for i = 1, 700 do
      tasks[i] = step("t" .. i, {task = true, loaded = false})
      player:AppendEpisode(tasks[i])
    end
    player.episodes:Insert(0, first)
    player:Load()
  )");
  Frames(1);  // collected, the first task loaded at once and the first pass made
  // `loads` stays nil until Load is called, so nil means the task never started. Lua tables count
  // from 1 and the player's collections from 0, so task 1 sits in slot 0 and task 600 in slot 599.
  EXPECT_TRUE(Eval("state[tasks[600]].loads == 1 and state[tasks[601]].loads == nil"));
  // The slots are the player's, where scripts see them.
  EXPECT_TRUE(
      Eval("#player.concurrent == 600 and player.concurrent[0] == tasks[1] and "
           "player.concurrent[599] == tasks[600]"));
  Run("state[tasks[1]].loaded = true");
  Frames(1);  // the pass that sees task 1 loaded empties its slot
  EXPECT_TRUE(Eval("state[tasks[601]].loads == nil and player.concurrent[0] == nil"));
  Frames(1);
  // Emptying a slot and filling it take separate passes, so task 601 starts one frame after task 1
  // was seen loaded, in the slot that task left.
  EXPECT_TRUE(Eval("state[tasks[601]].loads == 1 and state[tasks[601]].loadFrame == frame"));
  EXPECT_TRUE(Eval("player.concurrent[0] == tasks[601]"));
}

TEST_F(BattlePlaying, LoadingNothingIsAnError) {
  Run("player:Load()");
  Frames(2);
  EXPECT_NE(logged.find("nothing to load"), std::string::npos) << logged;
}

// Episodes of the main list get PlayComplete, noted as "done:", while those of the prelude and
// postlude do not. The episode appended while `first` starts is still played, after `second`, so
// the list may grow during play.
TEST_F(BattlePlaying, PreludeMainListAndPostludeInOrderWithEarlyStart) {
  Run(R"(
    player.prelude:Add(step("intro", {frames = 2}))
    first = step("first", {frames = 10, early = true, tail = 3})
    second = step("second", {frames = 1})
    player:AppendEpisode(first)
    player:AppendEpisode(second)
    player.postlude:Add(step("outro", {frames = 1}))
    state[first].onPlay = function() player:AppendEpisode(step("appended")) end
    player:Play()
  )");
  // Play starts the first episode and polls it within the call, before any frame. That poll uses
  // up one of the intro's two frames, so `first` starts in frame 2 and not in frame 3.
  EXPECT_EQ(Seen(), "BattleBegin play:intro");
  EXPECT_FALSE(Eval("player.mask:IsActiveSelf()"));
  Frames(2);
  EXPECT_EQ(Seen(), "BattleBegin play:intro play:first");
  Frames(3);
  // Early start needs both the timeline's "OnNext" for the awaited episode and the episode's consent.
  Run("player:OnEventEpisode('OnNext', nil, second)");
  Frames(1);
  EXPECT_EQ(Seen(), "BattleBegin play:intro play:first");
  Run("player:OnEventEpisode('OnNext', nil, first)");
  Frames(1);
  EXPECT_EQ(Seen(), "BattleBegin play:intro play:first done:first play:second");
  // Starting the next episode takes the flag down again, so one "OnNext" lets only one episode
  // start early.
  EXPECT_FALSE(Eval("player.canPlayNext"));
  Run("player:RegisterBattleEventHandler(function(e) if e == 'BattleEnd' then note('@' .. frame) end end)");
  Frames(10);
  // The first one's late work is waited for before the postlude, one poll a frame; the postlude's one frame ends the
  // battle in the next.
  EXPECT_EQ(Seen(),
            "BattleBegin play:intro play:first done:first play:second done:second play:appended "
            "done:appended tail3@8 tail2@9 tail1@10 tail0@11 play:outro BattleEnd @12");
}

// Covers Stop and SkipToPostlude both before any play and during one. Stop ends with BattleSkip
// and plays no postlude; skipping sends no BattleSkip, but plays the postlude and ends with
// BattleEnd.
TEST_F(BattlePlaying, StopAndSkipToThePostlude) {
  Run(R"(
    player:Stop()
    player.prelude:Add(step("intro"))
    player:AppendEpisode(step("main", {frames = 100}))
    player.postlude:Add(step("outro"))
    player:SkipToPostlude()
  )");
  // Never played: nothing to stop, and skipping plays the postlude alone.
  EXPECT_EQ(Seen(), "play:outro BattleEnd");
  Run("seen = {}; player:Play()");
  Frames(3);
  Run("player:Stop(); player:Stop()");
  Frames(3);
  // A second Stop repeats both the stop calls and BattleSkip, so handlers of that event must cope
  // with hearing it twice.
  EXPECT_EQ(Seen(), "BattleBegin play:intro play:main stop:main BattleSkip stop:main BattleSkip");
  Run("seen = {}; player:Play()");
  Frames(2);
  Run("player:SkipToPostlude()");
  Frames(2);
  EXPECT_EQ(Seen(), "BattleBegin play:intro play:main stop:main play:outro BattleEnd");
}

// The episode has no frames, so Play and Replay each run to BattleEnd inside the call and the
// draws are noted after it. The replay goes back to the same three numbers, but the round counter
// runs on from 1 to 2.
TEST_F(BattlePlaying, ReplayRestoresTheDrawsOfTheLoadedBattle) {
  Run(R"(
    player:InitializeRandom(42)
    player:AppendEpisode(step("only", {task = true}))
    player:RegisterRoundEventHandler(function(r) note("round" .. r) end)
    state[next(state)].onPlay = function() player:FireRoundStart() end
    player:Load()
  )");
  Frames(3);
  Run(R"(
    player:Play()
    for _ = 1, 3 do note(player:RandomRange(0, 100)) end
    player:Replay()
    for _ = 1, 3 do note(player:RandomRange(0, 100)) end
  )");
  EXPECT_EQ(Seen(),
            "BattleBegin play:only round1 done:only BattleEnd 83 62 95 BattleBegin play:only round2 done:only "
            "BattleEnd 83 62 95");
}

// `note` was registered first, so it records BattleEnd before the second handler replays or clears
// from inside that same event. The counter ends the cycle: the first end replays, the second
// clears, and without it every end would start another play.
TEST_F(BattlePlaying, HandlersOfTheEndMayReplayOrClear) {
  Run(R"(
    player:AppendEpisode(step("only", {frames = 1}))
    replays = 0
    player:RegisterBattleEventHandler(function(e)
      if e == "BattleEnd" and replays < 1 then replays = replays + 1; player:Replay()
      elseif e == "BattleEnd" and replays == 1 then replays = 2; player:ClearBattle() end
    end)
    player:Play()
  )");
  Frames(6);
  // There is no "unload:" here because nothing was loaded; the clearing test below loads its
  // episodes first and sees both.
  EXPECT_EQ(Seen(), "BattleBegin play:only done:only BattleEnd BattleBegin play:only done:only BattleEnd clear:only");
  EXPECT_TRUE(Eval("#player.episodes == 0"));
}

// Unloading runs backwards through the loaded tasks, then clearing runs forwards through prelude,
// main list and postlude.
TEST_F(BattlePlaying, ClearingUnloadsLastFirstAndReturnsEveryEpisode) {
  Run(R"(
    player:InitializeRandom(1)
    player.prelude:Add(step("intro", {task = true}))
    player:AppendEpisode(step("main", {task = true}))
    player.postlude:Add(step("outro", {task = true}))
    player.lightTargetsSet:Add(3)
    player:Load()
  )");
  Frames(3);
  Run("player:ClearBattle()");
  EXPECT_EQ(Seen(), "unload:outro unload:main unload:intro clear:intro clear:main clear:outro");
  EXPECT_TRUE(Eval("#player.prelude + #player.episodes + #player.postlude + #player.loadingTask == 0"));
  EXPECT_TRUE(Eval("player.random == nil and #player.lightTargetsSet == 0"));
}

// The old player's `note` was never unregistered by the script. Were it still subscribed, the new
// player's events would also appear without the "new:" prefix. The hub sits on the layout object,
// not under `root`, so the second player can use it after the first is destroyed.
TEST_F(BattlePlaying, ClosingAfterPlayDropsTheBattleEventSubscribers) {
  Run(R"(
    player:AppendEpisode(step("only"))
    player:Play()
    Host.Engine.EngineObject.DestroyNow(root)
    local again = Host.Engine.SceneObject("again"):AddComponent(Battle.BattlePlayer)
    again.mask = Host.Engine.SceneObject("mask")
    again.hub = hub
    again:RegisterBattleEventHandler(function(e) note("new:" .. e) end)
    again:SetLayout(nil, 0)
    again:Play()
  )");
  // The scene that goes takes its episodes with it, cleared.
  EXPECT_EQ(Seen(), "BattleBegin play:only done:only BattleEnd stop:only clear:only new:BattleBegin new:BattleEnd");
}

// The hook calls back into the player from within the episode's own Play, so the player has to
// notice on return that the battle is over: neither "done:first" nor "play:second" may follow.
TEST_F(BattlePlaying, AStepThatStopsOrClearsTheBattleEndsThePlayThere) {
  Run(R"(
    first = step("first")
    player:AppendEpisode(first)
    player:AppendEpisode(step("second"))
    player.postlude:Add(step("outro"))
    state[first].onPlay = function() player:Stop() end
    player:Play()
  )");
  Frames(2);
  // Stop reaches the whole main list, including `second`, which never started; the postlude is
  // left alone.
  EXPECT_EQ(Seen(), "BattleBegin play:first stop:first stop:second BattleSkip");
  Run(R"(
    seen = {}
    state[first].onPlay = function() player:ClearBattle() end
    player:Play()
  )");
  Frames(2);
  // The lists survived the earlier Stop, so Play could start over; ClearBattle then empties all
  // three, the postlude included.
  EXPECT_EQ(Seen(), "BattleBegin play:first clear:first clear:second clear:outro");
}

TEST_F(BattlePlaying, PlayingNeedsTheLayoutsHubAndTheMask) {
  Run("player.hub = nil; player:AppendEpisode(step('only')); player:Play()");
  Run("player.hub = hub; player.mask = nil; player:Play()");
  // Both refusals come before BattleBegin is sent, so subscribers never hear of a battle that
  // cannot play.
  EXPECT_EQ(Seen(), "");
  EXPECT_NE(logged.find("no battle layout is loaded"), std::string::npos) << logged;
  EXPECT_NE(logged.find("no mask object"), std::string::npos) << logged;
}

}  // namespace
}  // namespace Orrin::Battle
