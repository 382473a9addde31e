/*
 * Exercises the helper functions that scripts use on texts, scene objects, UI events and graphics,
 * calling them from Lua as game scripts do. The checks are Lua asserts, and pcall marks the inputs
 * that must raise an error. The tap test is split over several Lua chunks with frames run between
 * them, because it depends on elapsed time. Its shared values are therefore globals, and the error
 * log is read from C++ at the end.
 */
#include <gtest/gtest.h>

#include "script/script_fixture.h"

namespace Orrin::Script {
namespace {

using SceneHelpersTest = Testing::ScriptTest;

// Versions are compared part by part as numbers, so 1.10.0 is higher than 1.9.9, and with equal
// parts the longer one wins: 1.2.0 is higher than 1.2. A part that is not a number raises an
// error. A colour needs eight valid hex digits, and the last two are alpha: 80 is 128, giving
// 128/255.
TEST_F(SceneHelpersTest, TextsVersionsAndColours) {
  // LimitString counts bytes but cuts between characters. The letter and the emoji take 1 + 4 = 5
  // bytes, so a limit of 5 keeps both and 4 keeps only the letter; a limit of 12 keeps four
  // three-byte characters. AppendProfilerString returns the index to pass to BeginSample. An index
  // past the end is reported as Unknown, while a negative one raises an error.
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
    assert(Utility.LimitString(12, string.rep("中", 200000)) == string.rep("中", 4))   -- a long text is cut at once

    local samples = {}
    Utility.OnBeginSample = function(name) samples[#samples + 1] = name end
    assert(Utility.AppendProfilerString("first") == 0)
    Utility.BeginSample(0)
    Utility.BeginSample(5)
    assert(table.concat(samples, " ") == "first Unknown" and not pcall(Utility.BeginSample, -1))
  )",
            "checks");
}

// Components get SetActive through an extension that acts on their object, while a scene object
// has its own SetActive and uses SetActiveEx for the extension. SetLayer reaches the children as
// well and ignores nil.
TEST_F(SceneHelpersTest, ActivationLayersAndLookUps) {
  // The Lua variable child is not nil after DestroyNow, so scripts must ask IsNull or IsObjNull to
  // learn that the object is gone. The parent is unaffected.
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
    assert(Utility.IsObjNull(child) and Utility.IsObjNull(nil) and not root:IsNull() and child:IsNull())
  )",
            "checks");
}

// A listener with an interval lets the first tap through and drops further taps until the interval
// has passed. An event takes one such listener, so the second AddIntervalListener raises an error.
// The six event kinds sent to the press button must add up to two presses and one release, and a
// nil node is ignored.
TEST_F(SceneHelpersTest, TapsIntervalListenersAndListenerRemoval) {
  // Utility, Engine, UI, buyNode, button, bought and buy are globals on purpose: locals would end
  // with this chunk, and the chunks below still need them.
  Lua().Run(R"(
    Utility, Engine, UI = Host.Orrin.Script.Utility, Host.Engine, Host.Orrin.UI
    buyNode = Engine.SceneObject("buy")
    button = buyNode:AddComponent(Engine.Button)
    bought = 0
    function buy() bought = bought + 1 end
    button.onClick:AddIntervalListener(buy, 1.5)
    assert(not pcall(function() button.onClick:AddIntervalListener(buy, 1) end))  -- one event at a time
    Utility.ExecuteUIEvents(buyNode, -1)   -- the first tap passes at once
    Utility.ExecuteUIEvents(buyNode, -1)   -- too soon
    assert(bought == 1)

    pressNode = Engine.SceneObject("press")
    local press = pressNode:AddComponent(UI.PressButton)
    pressed, released = 0, 0
    press.onPress:AddListener(function() pressed = pressed + 1 end)
    press.onExit:AddListener(function() released = released + 1 end)
    for _, kind in ipairs({-1, 2, 3, 4, 0, 1}) do Utility.ExecuteUIEvents(pressNode, kind) end
    Utility.ExecuteUIEvents(nil, -1)
    assert(pressed == 2 and released == 1, pressed .. ' ' .. released)

    local toggleNode = Engine.SceneObject("toggle")
    local toggle = toggleNode:AddComponent(Engine.Toggle)
    Utility.ExecuteUIEvents(toggleNode, -1)
    assert(toggle:IsOn())
  )",
            "taps");
  Frames(5);  // 1.25 s: still inside the interval
  Lua().Run("Utility.ExecuteUIEvents(buyNode, -1) assert(bought == 1)", "early");
  // Two more frames make 1.75 s since the accepted tap, which is past 1.5 s. The rejected tap at
  // 1.25 s must not have restarted the interval, or the next one would come only 0.5 s into it and
  // be dropped.
  Frames(2);
  // After RemoveIntervalListener a tap changes nothing, so bought stays at 2. Both ways of
  // removing ordinary listeners are followed by a press that must leave other at 0.
  // RemoveAllListeners also accepts a value that is no event, such as 42.
  Lua().Run(R"(
    Utility.ExecuteUIEvents(buyNode, -1)
    assert(bought == 2)
    button.onClick:RemoveIntervalListener(buy)
    Utility.ExecuteUIEvents(buyNode, -1)
    assert(bought == 2)
    button.onClick:RemoveIntervalListener(buy)   -- logged, not raised

    local other = 0
    local function count() other = other + 1 end
    button.onClick:AddListener(count)
    button.onClick:RemoveListenersEx(count)
    button:Press()
    button.onClick:AddListener(count)
    Host.Orrin.Script.ObjectExtension.RemoveAllListeners(button.onClick)
    Host.Orrin.Script.ObjectExtension.RemoveAllListeners(42)
    button:Press()
    assert(other == 0)
    button.onClick:RemoveListenersEx(nil)
  )",
            "removal");
  // Comes from the second RemoveIntervalListener call, made when the listener was already gone.
  EXPECT_NE(Logged(LogType::Error).find("Remove listener that hasn't added"), std::string::npos);
  // Comes from RemoveListenersEx(nil). The text is matched character by character, including its
  // two spaces.
  EXPECT_NE(Logged(LogType::Error).find("RemoveListenersEx ERROR  goEngine.UiEvent,action:"), std::string::npos)
      << Logged(LogType::Error);
}

// Grey images share one material, which rawequal proves by identity, and turning grey off returns
// the default one. SetOutlineShadowColor gives its first colour to the outline and its second to
// the shadow. The property block keeps both values set on it, and the float property takes only
// the first component, 0.75, and ignores the nines.
TEST_F(SceneHelpersTest, GreyImagesEffectColoursBlocksArraysAndTimelineOutputs) {
  // A UInt8 array starts at zero and rejects 300, which does not fit a byte, while an array of
  // scene objects starts with nil entries. Clearing the list of outputs leaves the timeline's two
  // tracks, so that list is a copy. The released 1280 by 720 texture is not reused for a 640 by
  // 360 screen, so two textures end up in the pool and none in use.
  Lua().Run(R"(
    local Utility, Engine = Host.Orrin.Script.Utility, Host.Engine
    local canvas = Engine.SceneObject("canvas")
    local first = Engine.SceneObject("first"):AddComponent(Engine.Image)
    local second = Engine.SceneObject("second"):AddComponent(Engine.Image)
    first:SetGray(true)
    second:SetGray(true)
    assert(first:GetMaterial():GetShader():Name() == "Unlit/Gray" and rawequal(first:GetMaterial(), second:GetMaterial()))
    first:SetGray(false)
    assert(rawequal(first:GetMaterial(), Engine.Graphic.DefaultMaterial()))

    local label = Engine.SceneObject("label")
    local text = label:AddComponent(Engine.Text)
    local shadow = label:AddComponent(Engine.Shadow)
    local outline = label:AddComponent(Engine.Outline)
    text:SetOutlineShadowColor(Engine.Color(1, 0, 0, 1), Engine.Color(0, 0, 1, 1))
    assert(outline:GetEffectColor().r == 1 and shadow:GetEffectColor().b == 1)

    local sprite = Engine.SceneObject("sprite"):AddComponent(Engine.SpriteRenderer)
    Utility.SetMaterialBlockProperty(2, sprite, "_Color", Engine.Vector4(0.5, 0.25, 1, 1))
    Utility.SetMaterialBlockProperty(1, sprite, "_Grayness", Engine.Vector4(0.75, 9, 9, 9))
    local block = sprite:GetPropertyBlock()
    assert(block:GetColor("_Color").g == 0.25 and block:GetFloat("_Grayness") == 0.75)

    local bytes = Utility.CreateInstance("UInt8", 3)
    assert(#bytes == 3 and bytes[0] == 0)
    bytes[2] = 255
    assert(bytes[2] == 255 and not pcall(function() bytes[1] = 300 end))
    local nodes = Utility.CreateInstance(Engine.SceneObject, 2)
    assert(#nodes == 2 and nodes[1] == nil)
    assert(not pcall(Utility.CreateInstance, "Decimal", 2) and not pcall(Utility.CreateInstance, Engine.Vector3, 2))

    local timeline = Engine.TimelineAsset()
    local a, b = Engine.AnimationTrack(), Engine.AudioTrack()
    timeline.tracks:Add(a)
    timeline.tracks:Add(b)
    local outputs = Utility.TimelineAssetOutputs(timeline)
    assert(#outputs == 2 and rawequal(outputs[0], a) and rawequal(outputs[1], b))
    outputs:Clear()
    assert(#timeline.tracks == 2)

    local unknown = Utility.GetTemporaryRT()       -- before any screen is known
    assert(unknown:Width() == 1280 and unknown:Height() == 720)
    Utility.ReleaseTemporaryRT(unknown)
    Engine.Input.SetScreen(640, 360, 96)
    local rt = Utility.GetTemporaryRT()
    assert(rt:Width() == 640 and rt:Height() == 360 and not rawequal(rt, unknown))
    Utility.ReleaseTemporaryRT(rt)
    assert(Engine.RenderTexture.TemporaryInUse() == 0 and Engine.RenderTexture.TemporaryPooled() == 2)
  )",
            "checks");
}

}  // namespace
}  // namespace Orrin::Script
