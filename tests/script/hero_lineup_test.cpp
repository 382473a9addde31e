/*
 * Drives the line-up resolver from a Lua script and compares the hero ids it returns for a team
 * size, in order, with expected lists. Conditions are entered first, then heroes, then Resolve is
 * called, and GetFinalConditionResult tells which conditions stayed open.
 */
#include <gtest/gtest.h>

#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using HeroLineupTest = Testing::ScriptTest;

// Faction 2 and star rank 5 or more; A (faction 2, star 3) meets the first, B (faction 1, star 5) the second, C
// (faction 2, star 6) both.
TEST_F(HeroLineupTest, TheFirstLineUpInSearchOrderWithTheOpenConditions) {
  // Size 2 gives 2,1 because A and B together meet both conditions; size 1 gives C, who meets both
  // alone. With only A and B and size 1 the result is nil and condition 0 stays open. A hero added
  // before a condition does not count for it, so the late case yields nil. Returned lists are
  // indexed from 0, unlike Lua tables.
  Lua().Run(R"(
    local function resolver(heroes)
      local r = Host.Orrin.Script.HeroLineupResolve()
      r:AddCondition(1, 2)
      r:AddCondition(3, 5)
      for _, h in ipairs(heroes) do r:AddHero(h[1], h[2], 0, h[3]) end
      return r
    end
    local function ids(list)
      if list == nil then return "nil" end
      local t = {} for i = 0, #list - 1 do t[#t + 1] = list[i] end return table.concat(t, ",")
    end
    local A, B, C = {1, 2, 3}, {2, 1, 5}, {3, 2, 6}
    local cases = {{2, "2,1", ""}, {3, "2,1,3", ""}, {1, "3", ""}, {0, "nil", "0,1"}}
    for _, case in ipairs(cases) do
      local r = resolver({A, B, C})
      local got = ids(r:Resolve(case[1]))
      assert(got == case[2], case[1] .. ": " .. got)
      assert(ids(r:GetFinalConditionResult()) == case[3], case[1] .. ": " .. ids(r:GetFinalConditionResult()))
    end
    local two = resolver({A, B})
    assert(ids(two:Resolve(1)) == "nil" and ids(two:GetFinalConditionResult()) == "0")

    local free = Host.Orrin.Script.HeroLineupResolve()
    for _, id in ipairs({7, 8, 9}) do free:AddHero(id, 0, 0, 0) end
    assert(ids(free:Resolve(2)) == "7,8" and ids(free:Resolve(5)) == "7,8,9")

    local late = Host.Orrin.Script.HeroLineupResolve()
    late:AddHero(1, 2, 0, 9)
    late:AddCondition(1, 2)
    assert(ids(late:Resolve(3)) == "nil")

    -- 32 conditions are legal: the last one is bit 31.
    local wide = Host.Orrin.Script.HeroLineupResolve()
    for i = 1, 32 do wide:AddCondition(3, i) end
    wide:AddHero(5, 0, 0, 31)
    wide:AddHero(6, 0, 0, 32)
    assert(ids(wide:Resolve(1)) == "6" and ids(wide:Resolve(2)) == "6,5")
  )",
            "checks");
}

}  // namespace
}  // namespace Orrin::Script
