// What the scripts see of the core services, from Lua.

#include <gtest/gtest.h>

#include <thread>

#include "base/scene_object_pool.h"
#include "bridge/lua_machine.h"
#include "bridge/script_error.h"

namespace Orrin::Base {
namespace {

TEST(ScriptAccess, RandomDrawsFromLua) {
  Bridge::LuaMachine machine;
  machine.Run(R"(
    local Common = Host.Orrin.Common
    local function fresh() return Common.RandomCore(1) end
    local core = fresh()
    assert(core:Get() == 3690984874 and core:Get() == 2346916618 and core:Get() == 2899782266)
    local function ranged(min, max, expected)
      local core = fresh()
      for _, value in ipairs(expected) do
        local got = Common.Random.RangedRandom(core, min, max)
        assert(got == value, string.format('(%s, %s) gave %s, wanted %s', min, max, got, value))
      end
    end
    ranged(0, 100, {74, 18, 66})
    ranged(10, 0, {6, 2, 4})
    core = fresh()
    for _, bits in ipairs({0xc03fcc56, 0xbf3e1cda, 0x3e42b9b0}) do
      local value = Common.Random.RangedRandom(core, -3.0, 7.0)
      assert(string.unpack('<I4', string.pack('<f', value)) == bits, tostring(value))
    end
    local saved = core.state
    local next = core:Get()
    core.state = saved
    assert(core:Get() == next))",
              "@random");
}

TEST(ScriptAccess, TracebackLinesAndHooksFromLua) {
  Bridge::LuaMachine machine;
  machine.Run(R"(
    local Base = Host.Orrin.Base
    assert(Base.SceneObjectPool.PrintError('plain') == 'plain||')
    Base.SceneObjectPool.PrintTraceBack = function() return 'trace' end
    assert(Base.SceneObjectPool.PrintError('x') == 'x||trace')
    Host.SetHook('Orrin.Common.RandomCore', 'Get', function(self) return 7 end)
    assert(Host.Orrin.Common.RandomCore(1):Get() == 7)
    Host.ClearHook('Orrin.Common.RandomCore', 'Get')
    assert(Host.Orrin.Common.RandomCore(1):Get() == 3690984874)
    assert(Base.StringEx.Format('{0}-{1}', 1, 'a') == '1-a')
    assert(Base.StringEx.CEndsWith('xyz', 'yz'))
    assert(Host.Orrin.Common.AlgorithmUtils.HashUtf8MD5('') == 'd41d8cd98f00b204e9800998ecf8427e'))",
              "@access");
  Base::SceneObjectPool::SetPrintTraceBack(nullptr);
}

TEST(ScriptAccess, PropertiesGoByTheirOwnNames) {
  Bridge::LuaMachine machine;
  machine.Run(R"(
    local logger = Host.Orrin.Base.LogDebug.Instance
    assert(logger.EnableLogFile == false)
    logger.EnableLogFile = true
    assert(logger.EnableLogFile == true)
    logger.EnableLogFile = false
    logger.MAX_CACHED_COUNT = 3000
    logger.CHECK_LOG_INTERVAL_TIME = 5
    assert(logger.CHECK_LOG_INTERVAL_TIME == 5)
    logger:Destroy()
    assert(math.type(Host.LogHelpBase.mTimeSinceStartMiliSecond) == 'integer')
    Host.LogHelpBase.clipboard = 'copied'
    assert(Host.LogHelp.clipboard == 'copied')
    assert(Host.Orrin.Base.CachedSceneObjectPool.Cached_Type_Character == 'character')
    assert(Host.Orrin.Base.CachedSceneObjectPool.AllMaxCachedCount == 60))",
              "@properties");
}

TEST(ScriptAccessThreaded, ALuaJobOnThePoolThenAbort) {
  Bridge::LuaMachine machine;
  machine.Run(R"(
    pool = Host.Orrin.Common.SmartThreadPool(1)
    done = nil
    pool:QueueUserWorkItem(function(state) error('the job fails') end, nil)
    pool:QueueUserWorkItem(function(state) done = state end, 5))",
              "@queue");
  for (;;) {
    const Bridge::LuaResults results = machine.Run("return done", "@poll");
    if (!results[0].IsNil()) {
      EXPECT_EQ(results[0].As<int64_t>(), 5);
      break;
    }
    std::this_thread::yield();
  }
  machine.Run("pool:Abort()", "@abort");
}

}  // namespace
}  // namespace Orrin::Base
