-- Run by orrin-script --package on the sample: the client has booted through the updater and the scripts' start,
-- and this file runs in the game's own machine, where it waits for the lobby the game server fills. Then the
-- lobby's hero list shows the party, as the heroes' data table describes it, through its few recycled rows, and a
-- tap on the herald's link scrolls it to the foes.
local E = Host.Engine
local lobby
local deadline = os.time() + 60 -- the server's answer takes real time, however many frames run meanwhile
repeat
  lobby = E.Scene.FindObject("Lobby")
  local roster = lobby and lobby:Find("roster")
  local text = roster and roster:FindComponent(E.Text)
  if text and text:GetText():find("Aster the Bold", 1, true) then break end
  coroutine.yield()
until os.time() > deadline
assert(os.time() <= deadline, "the lobby never listed the heroes")
print("booted: the lobby lists the heroes")

-- The lobby's music is the sample's own tune, from its bundle, on the music source.
local Music = Host.Orrin.Platform.MusicController
repeat
  if Music.PlayingID == 1001 and Music.AS.clip and Music.AS:IsPlaying() then break end
  coroutine.yield()
until os.time() > deadline
assert(os.time() <= deadline, "the lobby's music never played")

local list = lobby:Find("heroes"):Find("content"):FindComponent(Host.UI.CanvasExtend.ScrollRectTable)
--- The names the list's views show, top to bottom.
local function shown()
  local rows = {}
  for k = 0, list.repositionTileList.Count - 1 do
    local index = list.repositionTileIndexList[k]
    if index >= 0 then rows[index + 1] = list.repositionTileList[k]:Get("name"):GetText() end
  end
  local names = {}
  for index = list.currFirstIndex + 1, list.currFirstIndex + 6 do names[#names + 1] = rows[index] end
  return table.concat(names, ", ")
end
for _ = 1, 10 do coroutine.yield() end
assert(list.recordCount == 12 and list.repositionTileList.Count == 7, "twelve records on seven views")
assert(shown():find("^Aster the Bold, Brin Stormcaller"), shown())
-- The server names the heroes by id alone: their names and levels are the heroes' data table's.
local level
for k = 0, list.repositionTileList.Count - 1 do
  if list.repositionTileIndexList[k] == 0 then level = list.repositionTileList[k]:Get("side"):GetText() end
end
assert(level == "Lv 12", "the leader's level from the table: " .. tostring(level))
local exported = {}
assert(ExportGameSchemeToLua(0, exported) and #exported[0][2] == 12, "the heroes' table exports twelve heroes")

local link = lobby:Find("herald"):FindComponent(Host.Orrin.UI.LinkImageTextEx)
assert(link.m_OutputText:find("#8fd3ff", 1, true), "the hook paints the link: " .. link.m_OutputText)
local box = link.m_HrefInfos[0].boxes[0]
assert(link.m_HrefInfos[0].name == "foes" and box.width > 0, "the link's target and area")
local at = link:GetTransform():TransformPoint(E.Vector3(box.x + box.width / 2, box.y + box.height / 2, 0))
local tap = require "tap" -- a finger's tap, fed to the engine's input: the event system finds the link under it
tap.Tap(tap.OnScreen(link:Owner(), at))
for _ = 1, 10 do coroutine.yield() end
assert(shown() == "Grim Raider, Ash Marauder, Bone Reaver, Dusk Stalker, Iron Brute, Hollow Seer", shown())
print("lobby: the link scrolled the list to the foes")
