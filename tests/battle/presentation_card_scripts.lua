-- Cards as scripts reach them: the one-result sorting range, and card utilities chosen by element class.
local Battle = Host.Orrin.Battle
local E = Host.Engine

local function Tagged()
  local material = E.Material("Sprites/Actor")
  material:SetOverrideTag("ReplaceMask", "true")
  return material
end

local hero = E.SceneObject("hero")
local art = E.SceneObject("art")
art:SetParent(hero)
local sprite = art:AddComponent(E.SpriteRenderer)
sprite.sortingOrder = 4
sprite:SetSharedMaterial(Tagged())
local frame = E.SceneObject("frame")
frame:SetParent(hero)
frame:AddComponent(E.MeshFilter)
local mesh = frame:AddComponent(E.MeshRenderer)
mesh.sortingOrder = 9
mesh:SetSharedMaterial(Tagged())
hero:AddComponent(Battle.CardConfig)
local card = hero:FindComponent(Battle.Card)

assert(card:GetSortingOrderRange() == 6, "one result: the span of the card's orders")

-- The list form changes every material; the mesh form only tagged ones, and hands them back.
local materials = card.materials[0]
Battle.CardUtility.SetupStencil(materials, 8, 3)
assert(mesh:GetSharedMaterial():GetInt("_Stencil") == 8)
local masked = Battle.CardUtility.SetupStencil({mesh}, 16, 0, {})
assert(#masked == 1 and masked[0] == mesh:GetSharedMaterial(), "the mesh renderers' form")
assert(mesh:GetSharedMaterial():GetInt("_StencilComp") == 8, "outside the mask: unmasked")

local min, max = 100, -100
min, max = Battle.CardUtility.GetMaxMinSortingOrder({sprite, mesh}, min, max)
assert(min == 4 and max == 9, "renderers: " .. tostring(min) .. " " .. tostring(max))
local piece = E.SceneObject("piece"):AddComponent(E.SkinnedSprite)
piece.sortingOrder = -3
min, max = Battle.CardUtility.GetMaxMinSortingOrder({piece}, 0, 0)
assert(min == -3 and max == 0, "skeletal pieces: " .. tostring(min) .. " " .. tostring(max))
Battle.CardUtility.SetupSortingOrderOffset({piece}, 10)
Battle.CardUtility.SetupSortingOrderOffset({sprite}, 10)
assert(piece.sortingOrder == 7 and sprite.sortingOrder == 14)

card:MarkResetting(Battle.CardResetting.Grayness)
assert(card.resetFlag == 8)
card:Reset()
assert(card.resetFlag == 0)
