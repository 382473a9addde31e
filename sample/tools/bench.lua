-- Run by bench.py through orrin-script on the booted sample, packed to be played by hand: plays battles from the
-- lobby one after another. After each it prints one line, "bench: battle N" followed by the process time of each of
-- its frames in microseconds and, when drawing, the draw calls of each frame. Arguments: how many battles, and
-- "draw" when the client draws.
local E = Host.Engine
local tap = require "tap"
local battles = tonumber(arg[1]) or 1
local drawing = arg[2] == "draw"
local MICROSECONDS = 1e6

-- What comes from the game server takes real time, however many frames run meanwhile.
local function waitFor(what, seconds, found)
  local deadline = os.time() + seconds
  repeat
    local value = found()
    if value then return value end
    coroutine.yield()
  until os.time() > deadline
  error("never came: " .. what)
end

local lobby = waitFor("the lobby", 60, function() return E.Scene.FindObject("Lobby") end)
local button = waitFor("the battle button", 60, function() return lobby:Find("battle") end)
for n = 1, battles do
  tap.Tap(tap.Centre(button))
  waitFor("battle " .. n, 60, function() return E.Scene.FindObject("Arena") end)
  -- os.clock is the process's time: the frame's work on every thread, and none of the waiting between frames.
  local times, calls = {}, {}
  local last = os.clock()
  while E.Scene.FindObject("Arena") do
    coroutine.yield()
    local now = os.clock()
    times[#times + 1] = string.format("%.0f", (now - last) * MICROSECONDS)
    last = now
    if drawing then calls[#calls + 1] = tostring(E.Graphics.DrawCallsLastFrame()) end
  end
  waitFor("the lobby after battle " .. n, 60, function() return lobby:IsActiveSelf() end)
  print("bench: battle " .. n .. " " .. table.concat(times, ",") .. " " .. table.concat(calls, ","))
end
