#include <gtest/gtest.h>

#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using SceneHelpersTest = Testing::ScriptTest;

TEST_F(SceneHelpersTest, TextsVersionsAndColours) {
  Lua().Run(R"(
    local Utility = Host.Orrin.Script.Utility
    local versions = {{"1.10.0", "1.9.9", true}, {"1.2", "1.2.0", false}, {"1.2.0", "1.2", true}, {"2..1", "2.1", false},
                      {"1.0", "1.0", false}}
    for _, v in ipairs(versions) do assert(Utility.VersionIsHigher(v[1], v[2]) == v[3], v[1] .. " " .. v[2]) end
    assert(not pcall(Utility.VersionIsHigher, "1.x", "1.2"))

    local red = Utility.HexToColor("FF000080")
    assert(red.r == 1 and red.g == 0 and red.b == 0 and math.abs(red.a - 128 / 255) < 1e-6)
    assert(not pcall(Utility.HexToColor, "FF00") and not pcall(Utility.HexToColor, "GG000000"))

    local five = "éééèè"                                  -- five two-byte characters
    assert(Utility.GetStringByteLen(five) == 10)
    assert(Utility.LimitString(6, five) == "ééé" and Utility.LimitString(10, five) == five)
    assert(Utility.LimitString(5, "a😀") == "a😀" and Utility.LimitString(4, "a😀") == "a")   -- never half a character
    assert(Utility.LimitString(-1, "abc") == "")

    local samples = {}
    Utility.OnBeginSample = function(name) samples[#samples + 1] = name end
    assert(Utility.AppendProfilerString("first") == 0)
    Utility.BeginSample(0)
    Utility.BeginSample(5)
    assert(table.concat(samples, " ") == "first Unknown" and not pcall(Utility.BeginSample, -1))
  )",
            "checks");
}

TEST_F(SceneHelpersTest, ActivationLayersAndLookUps) {
  Lua().Run(R"(
    local Utility = Host.Orrin.Script.Utility
    local root = Host.Engine.SceneObject("root")
    local child = Host.Engine.SceneObject("child")
    child:SetParent(root, false)
    local transform = child:GetTransform()
    transform:SetActive()                 -- the extension: deactivates the component's object
    assert(not child:IsActiveSelf())
    transform:SetActive(0)                -- any number activates
    assert(child:IsActiveSelf())
    root:SetActive(false)                 -- a scene object's own method
    assert(not root:IsActiveSelf())
    root:SetActiveEx(false)
    assert(not root:IsActiveSelf())
    root:SetActiveEx(true)
    assert(root:IsActiveSelf())

    Utility.SetLayer(root, 5)
    Utility.SetLayer(nil, 5)
    assert(root:Layer() == 5 and child:Layer() == 5)
    assert(root:GetTransform():FindEx("child") == transform and root:GetTransform():FindEx("none") == nil)

    Host.Engine.EngineObject.DestroyNow(child)
    assert(Utility.IsObjNull(child) and Utility.IsObjNull(nil) and not root:IsNull())
  )",
            "checks");
}

}  // namespace
}  // namespace Orrin::Script
