-- The sample game: opens its data tables, signs in through the platform's account service, logs in to its game
-- server with what that returned, shows the lobby, asks for a battle, plays it in the arena and comes back to the
-- lobby with its outcome.
local config = require "config"
local ui = require "ui"
local arena = require "battle"
local heroTable = require "heroes"
local tap = require "tap"
require("hooks").Install()
local E, Script, Platform = Host.Engine, Host.Orrin.Script, Host.Orrin.Platform
local Utility = Script.Utility

local Module = {Login = 1, Battle = 2}
local Action = {Hello = 1000, Welcome = 1001, AskBattle = 2000, Report = 2001}

local game = {frames = 0, state = "reading the tables"}

E.SceneObject("events"):AddComponent(E.EventSystem)
local canvas = ui.Canvas("Lobby")
local _, backdrop = ui.Panel(canvas, "background", 0, 0, 1280, 720, E.Color(0.12, 0.16, 0.26, 1))
-- The lobby stands on the arena's backdrop, dimmed so that its list and texts read well over it.
require("art").Sprites(function(sprites)
  backdrop:SetSprite(sprites.backdrop)
  backdrop:SetColor(E.Color(0.5, 0.55, 0.7, 1))
end)
local title = ui.Label(canvas, "title", 0, 300, 1000, 80, "Orrin Arena", 56, E.Color(1, 0.85, 0.4, 1))
local status = ui.Label(canvas, "status", 0, -300, 1000, 40, "Reading the roll of heroes...", 24)
local roster = ui.Label(canvas, "roster", 250, 110, 560, 220, "", 26)

-- The heroes of both sides, one row each: the hero's colour in the arena, the name, and the level.
local ROW_HEIGHT, ROWS_SHOWN = 64, 6
local FOES_FROM = 7 -- the first foe's row
local heroList = ui.List(canvas, "heroes", -330, 10, 460, 420, ROW_HEIGHT, ROWS_SHOWN,
  function(row, width, height)
    local _, back = ui.Panel(row, "back", 0, 0, width - 12, height, E.Color(0.2, 0.24, 0.36, 1))
    local _, swatch = ui.Panel(row, "swatch", -width / 2 + 34, 0, 36, 36, E.Color(1, 1, 1, 1))
    local name = ui.Label(row, "name", 40, 0, width - 120, height, "", 26, nil, E.TextAnchor.MiddleLeft)
    local side = ui.Label(row, "side", -24, 0, width - 60, height, "", 20, nil, E.TextAnchor.MiddleRight)
    return {back = back, swatch = swatch, name = name, side = side}
  end,
  function(view, index, record)
    local c = record.colour
    view:Get("swatch"):SetColor(E.Color(c[1], c[2], c[3], 1))
    view:Get("back"):SetColor(record.foe and E.Color(0.3, 0.17, 0.2, 1) or E.Color(0.18, 0.24, 0.38, 1))
    view:Get("name"):SetText(record.title)
    view:Get("side"):SetText("Lv " .. record.level)
    view:Get("side"):SetColor(record.foe and E.Color(1, 0.55, 0.5, 1) or E.Color(0.6, 0.85, 1, 1))
  end)

-- The herald's note links to the foes: a tap scrolls the list to them.
ui.LinkText(canvas, "herald", 250, -60, 560, 80,
  "The herald keeps a <a href=foes>roll of the arena's foes</a>.", 26, function(target)
    if target ~= "foes" then return end
    heroList:ScrollTo(FOES_FROM - 1)
    status:SetText("The herald unrolls the roll of the arena's foes.")
    print("lobby: the herald's link shows the foes")
  end)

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
local heroes = {} -- the heroes' table, by id
local SHOW_END = 60 -- frames the last blow stays on screen before the lobby comes back
local REPLAY_AFTER = 90 -- frames into its first battle at which the sample, playing itself, presses Replay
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
    -- The server names both sides by their heroes' ids in the table; the arena's slots take the party first.
    local lineup, party = {}, 0
    for _, side in ipairs({"party", "foes"}) do
      for id in string.gmatch(fields[side] or "", "%d+") do
        local hero = heroes[tonumber(id)]
        if hero then
          lineup[#lineup + 1] = hero
          if side == "party" then party = party + 1 end
        else
          print("lobby: the table knows no hero " .. id)
        end
      end
    end
    game.lineup = lineup
    heroList:SetData(lineup, #lineup)
    heroList:Refresh()
    local leader = lineup[1] and not lineup[1].foe and lineup[1].title or "nobody"
    roster:SetText("Your heroes\n" .. leader .. " leads " .. party .. " into the arena.")
    status:SetText("Welcome, " .. (fields.player or "stranger") .. ". Press Battle to fight.")
    battleButton = battleButton or ui.Button(canvas, "battle", 250, -180, 260, 80, "Battle", askBattle)
    Host.Orrin.Platform.MusicController.SetBackgroundMusic(1001, true, true, function(seconds)
      print(string.format("music: %.1f s", seconds))
    end)
    print("lobby: " .. party .. " heroes")
  elseif action == Action.Report then
    local ok, report = pcall(arena.Decode, fields)
    if not ok then
      game.state = "lobby"
      status:SetText("The herald's report makes no sense.")
      print("battle report refused: " .. tostring(report))
      return
    end
    report.seed = game.seed
    game.state = "fighting"
    game.rounds = fields.rounds or "?"
    canvas:SetActive(false)
    game.battle = arena.Play(report, game.lineup, function(winner)
      game.state = "over"
      game.winner = winner
      game.overFrames = 0
      print("battle: " .. winner .. " won in " .. game.rounds .. " rounds")
    end)
  end
end)

local Code = {Success = 0, Error = 1, Lost = 2}
local RETRY_FRAMES = 30 -- frames between a lost link and the next try
local function connect()
  net:Connect(config.host, config.port, 1, function(code, reason)
    if code == Code.Success then
      game.linked = true
      status:SetText("Connected. Greeting the realm...")
      send(Module.Login, Action.Hello, "user=" .. game.account.user .. ";token=" .. game.account.token)
      return
    end
    -- Whether the link went away or never came, try again after a while, from wherever we were.
    if game.linked then
      print("lobby: the link was lost (" .. tostring(code) .. ", " .. tostring(reason) .. "); reconnecting")
      status:SetText("The link to the realm was lost. Reconnecting...")
    else
      print("connection failed: " .. tostring(code) .. " " .. tostring(reason))
      status:SetText("The realm does not answer (" .. tostring(code) .. ", " .. tostring(reason) .. ")")
    end
    game.linked = false
    game.state = "connecting"
    game.retryAt = game.frames + RETRY_FRAMES
  end)
end

-- The game server knows a player by the account the platform signed in: its user id and session token go with the
-- greeting. Without an account there is no realm to enter.
local LoginResult = {Success = 0, Cancelled = 1, Failed = 2}
local function signIn()
  game.state = "signing in"
  status:SetText("Signing in...")
  Platform.TarnSDK.Instance:Login(function(code, message, token, user)
    if code ~= LoginResult.Success then
      print("login failed: " .. tostring(code) .. " " .. tostring(message))
      status:SetText("Signing in failed: " .. tostring(message))
      game.state = "signed out"
      -- Playing itself, the sample has nothing left to do.
      if config.autoplay then Utility.QuitGame() end
      return
    end
    game.account = {user = user, token = token}
    game.state = "connecting"
    status:SetText("Connecting to the realm...")
    print("login: signed in as user " .. user)
    connect()
  end, "guestLogin")
end

heroTable.Load(function(byId)
  heroes = byId
  signIn()
end)

local function backToLobby()
  arena.Close(game.battle)
  game.battle = nil
  canvas:SetActive(true)
  local side = game.winner == "left" and "Your heroes won" or "Your heroes fell"
  roster:SetText(side .. " in " .. game.rounds .. " rounds.")
  status:SetText("Back in the lobby. Press Battle to fight again.")
  game.state = "lobby"
  -- Back in the lobby nothing moves: a full collection here keeps the battles' garbage from piling up between them.
  collectgarbage("collect")
  print("lobby: back from the arena")
end

function Update(delta)
  tap.Update()
  game.frames = game.frames + 1
  if game.retryAt and game.frames >= game.retryAt then
    game.retryAt = nil
    net:Disconnect()
    connect()
  end
  if game.state == "over" then
    game.overFrames = game.overFrames + 1
    -- Without a display the sample quits on the battle's last frame, so that the screenshot shows the arena.
    if config.autoplay and game.overFrames == SHOW_END then Utility.QuitGame() end
    if game.overFrames > SHOW_END then backToLobby() end
  end
  -- Playing itself, the sample taps Replay once, a while into its first battle, and Battle whenever it is in the
  -- lobby: taps fed to the input at the buttons' places, as a finger's would be.
  if config.autoplay and game.state == "fighting" and game.battle.dressed and not game.replayed then
    game.fightFrames = (game.fightFrames or 0) + 1
    if game.fightFrames == REPLAY_AFTER then
      game.replayed = true
      tap.Down(tap.Centre(game.battle.controls:Find("replay")))
    end
  end
  -- A driver that pictures the lobby sets the global holdLobby, so that the sample waits there.
  if config.autoplay and game.state == "lobby" and battleButton and not rawget(_G, "holdLobby") and not tap.Busy() then
    tap.Down(tap.Centre(battleButton))
  end
end

print("sample: scripts started")
