-- Run by orrin-script --package on the sample, in the game's own machine: the arena reads the server's report,
-- refuses one that does not fit the two teams, and a battle asked for from the lobby plays on twelve cards and comes
-- back to the lobby.
local E = Host.Engine
local arena = require "battle"
local tap = require "tap" -- taps fed to the engine's input at the buttons' places, as a finger's

-- What comes from the game server takes real time, however many frames the machine runs meanwhile: a wait ends
-- after that many real seconds.
local function waitFor(what, seconds, found)
  local deadline = os.time() + seconds
  repeat
    local value = found()
    if value then return value end
    coroutine.yield()
  until os.time() > deadline
  error("never came: " .. what)
end

local report = arena.Decode({life = "100", winner = "left", acts = "1:1:7:30,1:7:2:15,2:3:7:70"})
assert(report.life == 100 and report.winner == "left" and #report.rounds == 2, "the report's shape")
assert(#report.rounds[1] == 2 and report.rounds[1][2].caster == 7 and report.rounds[1][2].target == 2)
assert(report.rounds[2][1].damage == 70)
for _, bad in ipairs({
  {life = "100", acts = "1:1:13:30"}, -- no hero 13
  {life = "100", acts = "1:0:7:30"}, -- no hero 0
  {life = "100", acts = "1:1:7"}, -- a strike without its damage
  {life = "100", acts = "1:1:7:-5"}, -- a negative blow
  {acts = "1:1:7:30"}, -- no life
}) do
  assert(not pcall(arena.Decode, bad), "accepted a bad report: " .. tostring(bad.acts))
end
print("arena: the reports decode")

local lobby = waitFor("the lobby", 60, function() return E.Scene.FindObject("Lobby") end)
local button = waitFor("the battle button", 60, function() return lobby:Find("battle") end)
tap.Tap(tap.Centre(button))

local battle = waitFor("the battle", 60, function() return E.Scene.FindObject("Arena") end)
local player = battle:FindComponent(Host.Orrin.Battle.BattlePlayer)
-- The button knocked as it was pressed: the click is the sample's own sound, on the UI source.
local Music = Host.Orrin.Platform.MusicController
waitFor("the button's knock", 30, function() return Music.recordeUIID == 2001 and Music.uiAudio.clip end)
waitFor("twelve cards", 60, function()
  for id = 1, 12 do
    local role = player.roles[id]
    if not (role and role.node and role.node.card) then return false end
  end
  return true
end)
assert(not lobby:IsActiveSelf(), "the lobby hides while the battle plays")
-- The bars are the layout's HUDs, fed by the player, and the numbers come from the float-text manager's template.
for id = 1, 12 do
  local hud = player.roles[id].node.Hud
  assert(hud and hud.data and hud.data.hp_max == 100, "hero " .. id .. " has no HUD of its own")
end
local layout = player.roles[1].node.Hud:Owner():GetParent():GetParent()
-- The battle opens with the herald's narration over the arena, which goes once it has been told.
local function opening()
  for k = 0, layout:ChildCount() - 1 do
    local narration = layout:GetChild(k):FindComponent(Host.Orrin.Battle.BattleCutsceneNarration)
    if narration then return narration end
  end
end
local narration = waitFor("the opening narration", 30, opening)
assert(narration:IsPlaying(), "the opening plays")
waitFor("the end of the opening", 30, function() return not opening() end)
print("arena: the herald opened the battle")
-- Every card bears its own hero's mark, and the dim plane is the plain white square tinted.
for id = 1, 12 do
  local art = player.roles[id].node.card:Owner():Find("card"):FindComponent(E.SpriteRenderer)
  assert(art.sprite:Name() == "card" .. id, "hero " .. id .. " bears the mark " .. art.sprite:Name())
end
local plane = battle:Find("DimPlane"):FindComponent(E.SpriteRenderer)
assert(plane.sprite:Name() == "white", "the dim plane is drawn with " .. plane.sprite:Name())
local floats = layout:Find("Floats")
waitFor("a floating number", 60, function()
  for k = 0, floats:ChildCount() - 1 do
    local text = floats:GetChild(k):FindComponent(E.Text, E.ComponentSearch.SelfAndDescendants)
    if floats:GetChild(k):IsActiveSelf() and text and text:GetText():find("^%-%d+$") then return true end
  end
end)
local hurt = waitFor("a HUD that lost life", 60, function()
  for id = 1, 12 do
    local hud = player.roles[id].node.Hud
    if hud.hp < 100 then return hud end
  end
end)
print("arena: HUDs and floating numbers play, one bar at " .. hurt.hp)
-- A striker leaps out of its slot: a copy of its card stands above the field, fitted as the card is and in its colour.
local leaper = waitFor("a jump-out copy", 60, function()
  for id = 1, 12 do
    local copy = player.roles[id].node.card.avatar
    if copy and copy:Owner():Find("card"):FindComponent(E.SpriteRenderer).color.a > 0.5 then return id end
  end
end)
local card = player.roles[leaper].node.card
local copyArt = card.avatar:Owner():Find("card"):FindComponent(E.SpriteRenderer)
local cardArt = card:Owner():Find("card"):FindComponent(E.SpriteRenderer)
for _, channel in ipairs({"r", "g", "b"}) do
  assert(math.abs(copyArt.color[channel] - cardArt.color[channel]) < 1e-4, "the copy of " .. leaper .. " is untinted")
end
local copyScale, cardScale = card.avatar:GetTransform():LossyScale().x, card:GetTransform():LossyScale().x
assert(math.abs(copyScale / cardScale - 1) < 0.2, "the copy is not fitted as its card: " .. copyScale / cardScale)
-- It stands in its side's jump-out box, which lies inside the arena's slots.
local jumps = layout:Find("Jumpout"):FindComponent(Host.Orrin.Battle.BattleJumpoutManager)
local box, at = jumps:GetJumpBounds(player.roles[leaper].node), card.avatar:GetTransform():Position()
assert(math.abs(at.x - box.center.x) < box.extents.x and math.abs(at.y - box.center.y) < box.extents.y,
       "the copy of " .. leaper .. " was pushed out of its box to " .. at.x .. ", " .. at.y)
print("arena: hero " .. leaper .. " leapt out of its slot")
-- A blow throws sparks from the skill's particle track, and a killing blow is played with the field dimmed.
local dim = battle:Find("DimPlane"):FindComponent(Host.Orrin.Battle.DimPlaneRenderer)
local speech = layout:Find("Bubbles"):FindComponent(Host.Orrin.Battle.BattleTalkingBubbleManager)
local sparks, dimmed, burning, spoke, raging = false, false, false, false, false
waitFor("sparks, a dimmed killing blow, a striker's cry and a fallen hero burning away", 120, function()
  for k = 0, speech.dynamicBubbles.Count - 1 do
    local words = speech.dynamicBubbles[k].text
    if words and words:GetText() ~= "" then spoke = true end
  end
  for id = 1, 12 do
    local art = player.roles[id].node.card:Owner():Find("card"):FindComponent(E.SpriteRenderer)
    if art:GetMaterial():GetFloat("_SliceAmount") > 0 then burning = true end
    local buffs = player.roles[id].node.Hud.buffs
    if buffs and #buffs > 0 then raging = true end
  end
  for k = 0, layout:Find("Node"):ChildCount() - 1 do
    local system = layout:Find("Node"):GetChild(k):FindComponent(E.ParticleSystem, E.ComponentSearch.SelfAndDescendants)
    if system and system:ParticleCount() > 0 then sparks = true end
  end
  dimmed = dimmed or dim:IsDim()
  return sparks and dimmed and burning and spoke and raging
end)
print("arena: sparks flew, a killing blow dimmed the field, its striker cried out and raged, and the fallen burnt away")

-- Replay starts the battle over with every bar full again; Skip then cuts straight to the outcome, with the fallen
-- of the whole report greyed, though most of their blows were never shown.
local controls = battle:Find("ArenaControls")
tap.Tap(tap.Centre(controls:Find("replay")))
for id = 1, 12 do assert(player.roles[id].node.Hud.hp == 100, "hero " .. id .. " is not whole again") end
tap.Tap(tap.Centre(controls:Find("skip")))
local banner = waitFor("the outcome", 5, function() return battle:Find("banner") end)
-- It stands on its backdrop, which the player loaded under the layout's "Background".
local backdrop = layout:Find("Background"):GetChild(0)
assert(backdrop:FindComponent(E.SpriteRenderer).sprite, "the arena has no backdrop")
assert(not controls:IsActiveSelf(), "the buttons go with the battle's end")
local grey = 0
for id = 1, 12 do
  local card = player.roles[id].node.card:Owner():Find("card"):FindComponent(E.SpriteRenderer)
  if card.color.r < 0.4 then grey = grey + 1 end
end
assert(grey >= 6, "a whole side lies greyed after a skip: " .. grey)
print("arena: replayed, then skipped to " .. banner:FindComponent(E.TextMeshRenderer).text)
-- The battle ends, the lobby comes back and says who won.
local roster = lobby:Find("roster"):FindComponent(E.Text)
waitFor("the lobby again", 120, function() return lobby:IsActiveSelf() and roster:GetText():find("rounds", 1, true) end)
assert(not E.Scene.FindObject("Arena"), "the battle is taken away")
print("arena: a battle played and the lobby came back: " .. roster:GetText())
