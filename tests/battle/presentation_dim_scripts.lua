-- The dim plane driven from a script, one frame per yield: a fixed step of alpha per frame, whatever the frame's
-- length, and a new fade after the battle stopped one half way.
local Battle = Host.Orrin.Battle
local E = Host.Engine

Host.Orrin.Base.Config.EnableDimEffect = true
local battle = E.SceneObject("battle")
local plane = E.SceneObject("DimPlane")
plane:SetParent(battle)
local sprite = plane:AddComponent(E.SpriteRenderer)
plane:AddComponent(Battle.DimPlaneConfig)
local dim = plane:AddComponent(Battle.DimPlaneRenderer)
local player = battle:AddComponent(Battle.BattlePlayer)
dim:SetBattlePlayer(player)

assert(dim:SetDimPlaneActive(true, false, nil))
for frame = 1, 12 do
  coroutine.yield()
  local expected = 0.0625 * frame
  assert(math.abs(sprite.color.a - expected) < 1e-6, frame .. ": " .. sprite.color.a)
end
assert(not dim:IsFading() and dim:IsDim())

dim:SetDimPlaneActive(false, false, nil)
coroutine.yield()
coroutine.yield()
player:StopAllRoutines()
assert(not dim:IsFading(), "a stopped fade is no fade")
local done = false
dim:SetDimPlaneActive(false, false, function() done = true end)
assert(dim:IsFading(), "and a new one starts")
for _ = 1, 12 do coroutine.yield() end
assert(done and sprite.color.a == 0)
