-- What the desktop does for the game's scripts when they ask for a device's services: installing a package and
-- restarting the application are refused and said so, and only web addresses are handed to the system's opener.
local E = Host.Engine
local U = Host.Orrin.HotUpdate

-- The file logger hears every line of the log once the utility manager is up; a hook on it keeps them here.
local heard = {}
Host.SetHook("Orrin.Base.LogDebug", "HandleLog", function(_, text) heard[#heard + 1] = text end)
E.SceneObject("utility"):AddComponent(Host.UtilityManager)

local function logged(part)
  for _, line in ipairs(heard) do
    if line:find(part, 1, true) then return line end
  end
  return nil
end

local function case(name, body)
  heard = {}
  local ok, failure = pcall(body)
  if not ok then error(name .. ": " .. tostring(failure), 0) end
end

case("installing a package is refused, and the caller hears it", function()
  assert(U.AssetsUpdator.InstallApk("") == false, "an empty path is no package")
  local path = "/tmp/game_1.2.10.apk"
  assert(U.AssetsUpdator.InstallApk(path) == false, "the desktop installs nothing, so the answer is false")
  assert(logged("installing the package " .. path .. " is not available on this desktop"),
         "the refusal is logged: " .. table.concat(heard, " | "))
end)

case("a patch's restart is refused, and the update completes on the patched content", function()
  local updater = E.SceneObject("updater"):AddComponent(U.AssetsUpdator)
  updater:SetEnabled(false)  -- its own sequence stays still; only the patch routine runs
  local completed = false
  local function done() completed = true end
  U.AssetsUpdator.OnCompleted:Add(done)
  -- No version lies between the two, so nothing is fetched and the routine goes straight to the restart.
  updater:StartRoutine(updater:HandlePatchsFromServer("http://127.0.0.1:9/$platform/$version/patch.json", 5, 5))
  for _ = 1, 50 do
    if completed then break end
    coroutine.yield()
  end
  U.AssetsUpdator.OnCompleted:Remove(done)
  assert(completed, "the update completes without the restart")
  assert(logged("toast: "), "the player is told first, as on a device")
  assert(logged("restarting the application is not available on this desktop"),
         "the refused restart is logged: " .. table.concat(heard, " | "))
  E.EngineObject.Destroy(updater:Owner())
end)

case("only http and https addresses reach the system's opener", function()
  local utility = Host.Orrin.Script.Utility()
  local sdk = Host.Orrin.Platform.TarnSDK.Instance
  local refused = {"file:///etc/passwd", "javascript:alert(1)", "intent://scan/#Intent;scheme=zxing;end",
                   "smb://host/share", "http:/one-slash", "https://", "", " https://example.com/"}
  for _, url in ipairs(refused) do
    heard = {}
    -- The address the platform picks when no social app is installed, and the SDK's own opener.
    utility:OpenFacebook("https://example.com/app", url)
    sdk:OpenUrl(url)
    local refusal = "refused to open \"" .. url .. "\""
    local count = 0
    for _, line in ipairs(heard) do
      if line:find(refusal, 1, true) then count = count + 1 end
    end
    assert(count == 2, "both callers refused \"" .. url .. "\": " .. table.concat(heard, " | "))
    assert(not logged("to open \"" .. url .. "\" with"), "nothing was handed over for \"" .. url .. "\"")
  end
  for _, url in ipairs({"https://example.com/orrin?page=1", "HTTP://EXAMPLE.COM/"}) do
    heard = {}
    utility:OpenFacebook("https://example.com/app", url)
    -- Without a window the engine's own opener only says what it was handed.
    assert(logged("no desktop to open \"" .. url .. "\" with"), "\"" .. url .. "\" is handed to the system")
    assert(not logged("refused"), "\"" .. url .. "\" is not refused")
  end
end)
