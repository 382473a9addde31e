-- Run by orrin-script --package on the sample: the client has booted through the updater and the scripts' start,
-- and this file runs in the game's own machine, where it waits for the lobby the game server fills.
local E = Host.Engine
local lobby
local deadline = os.time() + 60 -- the server's answer takes real time, however many frames run meanwhile
repeat
  lobby = E.Scene.FindObject("Lobby")
  local roster = lobby and lobby:Find("roster")
  local text = roster and roster:FindComponent(E.Text)
  if text and text:GetText():find("Aster the Bold", 1, true) then
    print("booted: the lobby lists the heroes")
    return
  end
  coroutine.yield()
until os.time() > deadline
error("the lobby never listed the heroes")
