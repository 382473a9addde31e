-- The arena: turns the server's battle report into a battle for the host's battle player and plays it. The bars
-- over the cards and the numbers that float up from every blow are the arena layout's HUDs and floating texts; the
-- scripts tint the cards and name them after the heroes' table. The layout's HUD canvas scales with the screen
-- from a reference of 405x720, the battle's own shape (9:16): the battle keeps its camera's height on any screen
-- wider than that, and so the bars keep to their cards at any window size.
local ui = require "ui"
local art = require "art"
local E = Host.Engine
local Battle = Host.Orrin.Battle

local battle = {}

local LAYOUT = "layouts/arena"
local CARD = "heroes/card"
local STRIKE = "skills/strike"
local FALL = "skills/fall"
local OPENING = "cutscenes/opening"
local BACKDROP = "backgrounds/dusk"
local TEAM = 6 -- ids 1-6 stand on slots 0-5 (left), 7-12 on slots 6-11 (right)
local LUNGE = 1.5 -- world units a striker steps towards the foe
local MAX_MP = 100
local MP_PER_STRIKE = 25 -- a striker's energy grows with every blow it deals
local NUMBER_OFFSET = 40 -- canvas units above a card's middle where its numbers start
-- Drawn in this order: the dim plane ("Dim") covers the cards, a killing blow's caster and target are lifted above it,
-- and a striker's leaping copy ("Jumpout") stands above them all but the HUDs.
local SORTING_LAYERS = {"Dim", "HeroLayer1", "Jumpout", "Hud", "HudLayer1"}
local DIM_SCALE = 250 -- the plane's sprite is 0.16 world units wide
local DIM_ALPHA = 0.6
local RAGE = 1 -- the buff a killer gains, shown on its HUD with a count
local CRIES = {"For the realm!", "Fall, fiend!", "Is that all?", "This ends now!", "Rest, foe."}
local ACTOR_SHADER = E.Shader.Find("Sprites/Actor")
local DISSOLVE_KEYWORD = "DISSOLVE_ON"

-- Stands in for a hero the server names and the table does not know, so that the battle still plays.
local STRANGER = {name = "Stranger", level = 1, colour = {0.6, 0.6, 0.6}}
-- Every hero's card bears the hero's own mark: the hero art's sprite "card<id>", by the id in the heroes' table. The
-- plain card of the card's template stands in for a mark that has not come, and for a stranger's.
local sprites = {}
art.Sprites(function(loaded) sprites = loaded end)

--- Reads a report's strikes, "round:caster:target:damage" separated by ",", into rounds of strikes. Anything that
--- is not four numbers, or names a hero outside the two teams, is an error: the server and the client disagree.
function battle.Decode(fields)
  local life = tonumber(fields.life)
  assert(life and life > 0, "battle report: no life")
  local rounds = {}
  for entry in string.gmatch(fields.acts or "", "[^,]+") do
    local round, caster, target, damage = string.match(entry, "^(%d+):(%d+):(%d+):(%d+)$")
    round, caster, target, damage = tonumber(round), tonumber(caster), tonumber(target), tonumber(damage)
    assert(round and caster >= 1 and caster <= 2 * TEAM and target >= 1 and target <= 2 * TEAM,
           "battle report: bad strike " .. entry)
    rounds[round] = rounds[round] or {}
    table.insert(rounds[round], {caster = caster, target = target, damage = damage})
  end
  return {life = life, rounds = rounds, winner = fields.winner or "?"}
end

local function text(parent, name, content, size, colour, x, y, order, unit)
  local node = E.SceneObject(name)
  node:SetParent(parent, false)
  node:GetTransform():SetLocalPosition(E.Vector3(x, y, 0))
  local label = node:AddComponent(E.TextMeshRenderer)
  label.text = content
  label.characterSize = unit or 0.02
  label.sortingOrder = order or 5
  local settings = label.settings
  settings.fontSize = size
  settings.anchor = E.TextAnchor.MiddleCenter
  settings.horizontalOverflow = E.HorizontalOverflow.Overflow
  settings.color = colour
  label.settings = settings
  return node, label
end

--- Builds the whole battle of `report` on a new player, loads it and plays it; `lineup[id]` is the hero of the
--- heroes' table who stands on slot `id`. `finished(winner)` is called when the player reports the battle's end.
function battle.Play(report, lineup, finished)
  local self = {report = report, hp = {}, cards = {}, finished = finished, heroes = {}}
  for id = 1, 2 * TEAM do self.heroes[id] = lineup[id] or STRANGER end
  self.root = E.SceneObject("Arena")
  self.root:AddComponent(Battle.BattleAssistant)
  -- The player dims the field through a plane of this name, which it finds among its children as it is made. The
  -- plane is a white square stretched over the whole field and tinted black; it stands on a sorting layer between
  -- the cards and the lit cards.
  Host.Orrin.Base.Config.EnableDimEffect = true
  for _, layer in ipairs(SORTING_LAYERS) do E.SortingLayers.Add(layer) end
  local dim = E.SceneObject("DimPlane")
  dim:SetParent(self.root, false)
  dim:GetTransform():SetLocalScale(E.Vector3(DIM_SCALE, DIM_SCALE, 1))
  local plane = dim:AddComponent(E.SpriteRenderer)
  plane.color = E.Color(0, 0, 0, 0)
  plane:SetSortingLayerName("Dim")
  local config = dim:AddComponent(Battle.DimPlaneConfig)
  config.maxAlpha = DIM_ALPHA
  self.dim = dim:AddComponent(Battle.DimPlaneRenderer)
  plane.sprite = sprites.white
  local player = self.root:AddComponent(Battle.BattlePlayer)
  self.player = player
  -- The arena stands on its backdrop, which the player loads with the battle and puts under the layout's
  -- "Background".
  local backdrops = Battle.BattleBackgroundDirectory()
  backdrops.names:Add(BACKDROP)
  player.backgroundDirectory = backdrops
  player.mask = E.SceneObject("mask")
  player.mask:SetParent(self.root, false)

  -- The player's events outlive it, so every handler is taken back when the battle closes.
  self.handlers = {
    LoadingComplete = function() battle.Dress(self) player:Play() end,
    OnHpChanged = function(damage, caster, target) battle.Hit(self, target, damage) end,
    OnLuaCallback = function(message) battle.Callback(self, message) end,
    BattleEvent = function(event)
      if event == "BattleEnd" then
        battle.ShowOutcome(self)
        self.finished(report.winner)
      end
    end,
  }
  for event, handler in pairs(self.handlers) do player["Register" .. event .. "Handler"](player, handler) end

  player:BattleBegin(LAYOUT)
  player:InitializeRandom(report.seed or 0)
  for id = 1, 2 * TEAM do
    player:RegisterActor(id, id - 1, CARD)
    player:SetActorHudData(id, report.life, 0, report.life, MAX_MP, self.heroes[id].level, "", false, 1, false)
    self.hp[id] = report.life
  end
  -- The builder needs the life left after each blow to know which one kills.
  -- Before the first blow the herald opens the battle with a few words over the darkened arena.
  player:SetupPreludeCutscene(OPENING)
  local left = {}
  for id = 1, 2 * TEAM do left[id] = report.life end
  for round = 1, #report.rounds do
    player:RoundStart(round)
    for _, strike in ipairs(report.rounds[round]) do
      player:BeginSkill(strike.caster, {strike.target}, STRIKE)
      player:AppendCountDamage(strike.target, strike.caster, strike.damage, 0)
      player:AppendHud(strike.target, -strike.damage, 0, 0, 0, strike.caster, strike.damage)
      player:AppendHud(strike.caster, 0, MP_PER_STRIKE, 0, 0, strike.caster, 0)
      left[strike.target] = left[strike.target] - strike.damage
      local fatal = left[strike.target] <= 0
      player:AppendFloatText(strike.target, fatal and "fatal" or "damage", "-" .. strike.damage, 0, 0,
                             NUMBER_OFFSET, 0)
      if fatal then
        -- A killing blow is played in the spotlight: the field dims around the two of them, and the striker speaks.
        player:AppendTalkingBubble(strike.caster, CRIES[(strike.caster + round) % #CRIES + 1], -1, 0)
        player:AppendAddBuff(strike.caster, RAGE, "rage", 0) -- every kill stokes the striker's rage
        player:AppendDimEffect(strike.caster, {strike.caster, strike.target}, Battle.EpisodeDim.Operation.Light, 0)
        local fall = player:AppendAction(strike.target, FALL, 0)
        fall:SetSkillProperty("die", 1)
      end
      player:EndSkill()
    end
    player:RoundEnd()
  end
  player:Load()
  self.left = left -- who stands at the end, for a battle that is skipped
  battle.Controls(self)
  return self
end

--- The battle's two buttons: Skip cuts to the outcome, Replay plays the battle again from its first blow.
function battle.Controls(self)
  self.controls = ui.Canvas("ArenaControls")
  self.controls:SetParent(self.root, false)
  ui.Button(self.controls, "skip", 0, 312, 150, 52, "Skip", function() battle.Skip(self) end)
  ui.Button(self.controls, "replay", 0, 250, 150, 52, "Replay", function() battle.Replay(self) end)
end

function battle.Skip(self)
  if self.over or not self.dressed then return end
  self.skipped = true
  self.player:SkipToPostlude()
  print("arena: skipped to the outcome")
end

function battle.Replay(self)
  if self.over or not self.dressed then return end
  for id, card in pairs(self.cards) do
    self.hp[id] = self.report.life
    card.object:GetTransform():SetLocalPosition(card.home)
  end
  self.player:Replay()
  print("arena: the battle plays again")
end

--- Paints the art of `card` with `hero`'s mark and colour, at `alpha` or else keeping the alpha that a timeline
--- fades it by.
local function paint(card, hero, alpha)
  local art = card:Find("card"):FindComponent(E.SpriteRenderer)
  local mark = hero.id and sprites["card" .. hero.id]
  if mark then art.sprite = mark end
  local c = hero.colour
  art.color = E.Color(c[1], c[2], c[3], alpha or art.color.a)
  return art
end

--- Once loaded: every card gets its hero's mark, colour and name.
function battle.Dress(self)
  for id = 1, 2 * TEAM do
    local role = self.player.roles[id]
    local card = role.node.card:Owner()
    local art = paint(card, self.heroes[id], 1)
    -- The fallen burn away: the card's own material takes the actor shader with its dissolve switched on.
    local material = art:GetMaterial()
    if material:GetShader() ~= ACTOR_SHADER then
      material:SetShader(ACTOR_SHADER)
      material:EnableKeyword(DISSOLVE_KEYWORD)
    end
    -- Cards come back from the player's pool for the next battle: a card keeps the name label it was given.
    local name = self.heroes[id].name
    local label = card:Find("name")
    if label then
      label:FindComponent(E.TextMeshRenderer).text = name
    else
      text(card, "name", name, 28, E.Color(0.08, 0.06, 0.1, 1), 0, 0.6, 3, 0.0065)
    end
    self.cards[id] = {object = card, home = card:GetTransform():LocalPosition()}
    -- The card lifts its own renderers out of the dim; the name label is the scripts', so it joins as a group.
    local lit = Battle.DimPlaneRenderer.DimRendererInfo()
    lit.roleId = id
    lit.rootObj = card:Find("name")
    lit.dimSortingLayerName = "HeroLayer1"
    lit.dimPlaneRenderer = self.dim
    self.dim:AddDimObject(lit)
  end
  self.dressed = true
end

--- A blow has landed: the arena remembers who fell, to show them greyed at the end.
function battle.Hit(self, target, damage)
  if self.hp[target] then self.hp[target] = math.max(self.hp[target] - damage, 0) end
end

--- The strike's timeline calls back "lunge" and "back": the caster steps towards its foe and home again. Between
--- them it calls back "leap" once its jump-out copy stands, still unseen: the copy comes plain from the card's
--- cache, so it takes its hero's mark and colour here, before it fades in.
function battle.Callback(self, message)
  local what, caster = string.match(message, "^(%w+)#(%d+)")
  local card = self.cards[tonumber(caster)]
  if not card then return end
  local home = card.home
  if what == "leap" then
    local copy = self.player.roles[tonumber(caster)].node.card.avatar
    if copy then paint(copy:Owner(), self.heroes[tonumber(caster)]) end
  elseif what == "lunge" then
    local towards = tonumber(caster) <= TEAM and LUNGE or -LUNGE
    card.object:GetTransform():SetLocalPosition(E.Vector3(home.x + towards, home.y, home.z))
  elseif what == "back" then
    card.object:GetTransform():SetLocalPosition(home)
  end
end

--- At the end the fallen come back greyed out, under a banner with the outcome.
function battle.ShowOutcome(self)
  self.over = true
  self.controls:SetActive(false)
  for id, card in pairs(self.cards) do
    if self.hp[id] <= 0 or (self.skipped and self.left[id] <= 0) then
      card.object:SetActive(true)
      card.object:GetTransform():SetLocalPosition(card.home)
      card.object:Find("card"):FindComponent(E.SpriteRenderer).color = E.Color(0.32, 0.3, 0.34, 1)
    end
  end
  local won = self.report.winner == "left"
  self.banner = text(self.root, "banner", won and "Victory" or "Defeat", 80,
                     won and E.Color(1, 0.85, 0.35, 1) or E.Color(0.85, 0.3, 0.3, 1), 0, 0, 30, 0.03)
end

--- Takes the battle away: the player unloads what it loaded.
function battle.Close(self)
  for event, handler in pairs(self.handlers) do self.player["UnRegister" .. event .. "Handler"](self.player, handler) end
  self.player:ClearBattle()
  E.EngineObject.DestroyNow(self.root)
end

return battle
