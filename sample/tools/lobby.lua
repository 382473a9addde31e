-- Run by play.py through orrin-script on the booted sample, to picture the lobby: holds the sample there (without
-- a display it would tap Battle by itself), waits until the lobby lists the heroes, taps the herald's link, which
-- scrolls the hero list to the foes, and lets it stand a moment. The last frame is the picture.
holdLobby = true
local E = Host.Engine
local tap = require "tap"
local STAND = 30 -- frames
local deadline = os.time() + 60 -- the server's answer takes real time, however many frames run meanwhile

--- Taps the middle of the first link of a link text, as a finger would.
local function tapLink(text)
  local box = text.m_HrefInfos[0].boxes[0]
  local at = text:GetTransform():TransformPoint(E.Vector3(box.x + box.width / 2, box.y + box.height / 2, 0))
  tap.Tap(tap.OnScreen(text:Owner(), at))
end

repeat
  local lobby = E.Scene.FindObject("Lobby")
  local roster = lobby and lobby:Find("roster")
  local text = roster and roster:FindComponent(E.Text)
  if text and text:GetText():find("Your heroes", 1, true) then
    for _ = 1, STAND do coroutine.yield() end
    tapLink(lobby:Find("herald"):FindComponent(Host.Orrin.UI.LinkImageTextEx))
    for _ = 1, STAND do coroutine.yield() end
    return
  end
  coroutine.yield()
until os.time() > deadline
error("the lobby never listed the heroes")
