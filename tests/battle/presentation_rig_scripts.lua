-- The effect rig as scripts reach it: both forms of the flying effect's stretch, told apart by their arguments'
-- classes alone.
local Battle = Host.Orrin.Battle
local E = Host.Engine

local root = E.SceneObject("rig")
local flying = E.SceneObject("flying")
flying:SetParent(root)
root:SetActive(false)  -- made whole before the rig captures its authored state, as a template's copy is
local rig = root:AddComponent(Battle.ParticleConfig)
rig.flyingEffect = flying
rig.sourcePoint = E.Vector3(0, -1, 0)
rig.destPoint = E.Vector3(0, 1, 0)
root:SetActive(true)

local function near(a, b) return math.abs(a - b) < 1e-5 end

rig:StretchFlyingEffect(E.Vector3(1, 1, 0), E.Vector3(5, 1, 0))
local at = flying:GetTransform():Position()
assert(near(at.x, 3) and near(at.y, 1), "points: " .. at.x .. " " .. at.y)
assert(near(flying:GetTransform():LocalScale().y, 2))

-- Slots without cards: the flight starts at the caster's slot and ends at the origin, so the effect, turned half
-- round, stands half way.
local caster = E.SceneObject("caster"):AddComponent(Battle.BattleActorNode)
caster:GetTransform():SetPosition(E.Vector3(0, 3, 0))
local target = E.SceneObject("target"):AddComponent(Battle.BattleActorNode)
rig:StretchFlyingEffect(caster, target)
at = flying:GetTransform():Position()
assert(near(at.x, 0) and near(at.y, 1.5), "slots: " .. at.x .. " " .. at.y)
assert(near(flying:GetTransform():LocalScale().y, 1.5))
