-- The hero art that the scripts put on screen themselves: the sprites of the bundle "heroart", by name. A bundle
-- answers a request for one asset with its first, whatever the name asked for, so the scripts ask for all of them
-- at once and pick by name.
local art = {}

local BUNDLE = "heroart"
local sprites -- by name, once loaded
local waiting = {} -- who asked before they came

--- Calls `ready(sprites)` with the bundle's sprites by name: at once when they are loaded, else when they come.
function art.Sprites(ready)
  if sprites then return ready(sprites) end
  waiting[#waiting + 1] = ready
  if #waiting > 1 then return end
  Host.Orrin.Script.IOSystem.LoadAssetBundleAllObjects(BUNDLE, function(assets)
    sprites = {}
    for k = 0, (assets and #assets or 0) - 1 do sprites[assets[k]:Name()] = assets[k] end
    local calls = waiting
    waiting = {}
    for _, call in ipairs(calls) do call(sprites) end
  end)
end

return art
