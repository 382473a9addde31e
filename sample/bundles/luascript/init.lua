-- The sample game: logs in to its game server, shows the lobby, asks for a battle and shows its outcome.
local config = require "config"
local ui = require "ui"
local E, Script = Host.Engine, Host.Orrin.Script
local Utility = Script.Utility

local Module = {Login = 1, Battle = 2}
local Action = {Hello = 1000, Welcome = 1001, AskBattle = 2000, Report = 2001}

local game = {frames = 0, state = "connecting"}

E.SceneObject("events"):AddComponent(E.EventSystem)
local canvas = ui.Canvas("Lobby")
ui.Panel(canvas, "background", 0, 0, 1280, 720, E.Color(0.12, 0.16, 0.26, 1))
local title = ui.Label(canvas, "title", 0, 300, 1000, 80, "Orrin Arena", 56, E.Color(1, 0.85, 0.4, 1))
local status = ui.Label(canvas, "status", 0, -300, 1000, 40, "Connecting to the realm...", 24)
local roster = ui.Label(canvas, "roster", 0, 60, 1000, 300, "", 26)

local netNode = E.SceneObject("net")
netNode:KeepAlive()
local net = netNode:AddComponent(Script.Net)

local function send(module, action, body)
  net:SendMessage(1, 2, module, action, body)
end

local function decode(text)
  -- The server speaks a flat line format: key=value;key=value, lists separated by ",".
  local fields = {}
  for key, value in string.gmatch(text, "([%w_]+)=([^;]*)") do fields[key] = value end
  return fields
end

local battleButton
local function askBattle()
  if game.state ~= "lobby" then return end
  game.state = "waiting"
  status:SetText("The herald rides to the arena...")
  send(Module.Battle, Action.AskBattle, "seed=" .. tostring(game.seed or 7))
end

net:RegistMessageFunction(function(src, dst, module, action, sid, body)
  local fields = decode(body)
  if action == Action.Welcome then
    game.state = "lobby"
    game.seed = tonumber(fields.seed)
    local lines = {}
    for hero in string.gmatch(fields.heroes or "", "[^,]+") do lines[#lines + 1] = hero end
    roster:SetText("Your heroes\n" .. table.concat(lines, "\n"))
    status:SetText("Welcome, " .. (fields.player or "stranger") .. ". Press Battle to fight.")
    battleButton = ui.Button(canvas, "battle", 0, -200, 260, 80, "Battle", askBattle)
    print("lobby: " .. #lines .. " heroes")
  elseif action == Action.Report then
    game.state = "done"
    roster:SetText("Rounds: " .. (fields.rounds or "?") .. "\nWinner: " .. (fields.winner or "?"))
    status:SetText("The battle is over.")
    print("battle: " .. (fields.winner or "?") .. " won in " .. (fields.rounds or "?") .. " rounds")
  end
end)

net:Connect(config.host, config.port, 1, function(code, reason)
  if code == 0 then
    status:SetText("Connected. Greeting the realm...")
    send(Module.Login, Action.Hello, "player=Sample")
  else
    status:SetText("The realm does not answer (" .. tostring(code) .. ", " .. tostring(reason) .. ")")
    print("connection failed: " .. tostring(code) .. " " .. tostring(reason))
  end
end)

function Update(delta)
  game.frames = game.frames + 1
  if config.autoplay then
    if game.state == "lobby" and battleButton then Utility.ExecuteUIEvents(battleButton, -1) end
    if game.state == "done" then
      game.doneFrames = (game.doneFrames or 0) + 1
      if game.doneFrames > 30 then Utility.QuitGame() end
    end
  end
end

print("sample: scripts started")
