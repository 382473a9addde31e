-- The maths helpers and the field mark as the game's scripts name them: Common.MathUtil with Common.Vector2Extension
-- beside it, and EmbbedUI at the top, none of them under Orrin.Base.
local E = Host.Engine

local failures = {}
local function case(name, body)
  local ok, message = pcall(body)
  if not ok then failures[#failures + 1] = name .. ": " .. tostring(message) end
end

local square = {E.Vector2(0, 0), E.Vector2(1, 0), E.Vector2(1, 1), E.Vector2(0, 1)}

case("MathUtil is Common.MathUtil", function()
  local MathUtil = Host.Common.MathUtil
  assert(tostring(MathUtil) == "class Common.MathUtil", "its full name: " .. tostring(MathUtil))
  assert(MathUtil.IsConvexCCW(square), "a counter-clockwise square")
  assert(MathUtil.IsInConvex(E.Vector2(0.5, 0.5), square), "its middle lies inside")
end)

case("Vector2Extension stands beside it", function()
  local extension = Host.Common.Vector2Extension
  assert(tostring(extension) == "class Common.Vector2Extension", "its full name: " .. tostring(extension))
  assert(E.Vector2(1, 0):Cross(E.Vector2(0, 1)) == 1, "vectors still have the cross product")
end)

case("EmbbedUI is at the top", function()
  assert(tostring(Host.EmbbedUI) == "class EmbbedUI", "its full name: " .. tostring(Host.EmbbedUI))
  assert(Host.EmbbedUI.EscapePath("Panel_Ok_Button") == "Panel/Ok", "its path of a field's name")
  assert(Host.EmbbedUI("Deep/Icon").key == "Deep/Icon", "a mark made with its key")
end)

case("hooks go by the new names", function()
  Host.SetHook("Common.MathUtil", "IsConvexCCW", function(convex) return false end)
  local hooked = Host.Common.MathUtil.IsConvexCCW(square)
  Host.ClearHook("Common.MathUtil", "IsConvexCCW")
  assert(hooked == false, "the script's answer replaced the host's")
  assert(Host.Common.MathUtil.IsConvexCCW(square), "cleared, the host answers again")
end)

case("the old paths are gone", function()
  for _, name in ipairs({"MathUtil", "Vector2Extension", "EmbbedUI"}) do
    local found, message = pcall(function() return Host.Orrin.Base[name] end)
    assert(not found and tostring(message):find("no such class", 1, true), "Orrin.Base." .. name .. ": "
      .. tostring(message))
  end
  local hooked, message = pcall(Host.SetHook, "Orrin.Base.MathUtil", "IsConvexCCW", function() return false end)
  assert(not hooked, "no hook slot under the old name: " .. tostring(message))
end)

assert(#failures == 0, "\n" .. table.concat(failures, "\n"))
