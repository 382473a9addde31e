-- Small builders for the sample's screens: a canvas, panels, labels and buttons made from script.
local E = Host.Engine
local ui = {}

function ui.Canvas(name)
  local node = E.SceneObject(name)
  node:AddComponent(E.RectTransform)
  node:AddComponent(E.Canvas)
  local scaler = node:AddComponent(E.CanvasScaler)
  scaler.referenceResolution = E.Vector2(1280, 720)
  node:AddComponent(E.GraphicRaycaster)
  return node
end

local function place(node, parent, x, y, w, h)
  node:SetParent(parent, false)
  local rect = node:AddComponent(E.RectTransform)
  rect:SetSizeDelta(E.Vector2(w, h))
  rect:SetAnchoredPosition(E.Vector2(x, y))
  return rect
end

function ui.Panel(parent, name, x, y, w, h, color)
  local node = E.SceneObject(name)
  place(node, parent, x, y, w, h)
  local image = node:AddComponent(E.Image)
  image:SetColor(color)
  return node, image
end

function ui.Label(parent, name, x, y, w, h, text, size, color)
  local node = E.SceneObject(name)
  place(node, parent, x, y, w, h)
  local label = node:AddComponent(E.Text)
  label:SetFontSize(size or 24)
  label:SetAlignment(E.TextAnchor.MiddleCenter)
  label:SetColor(color or E.Color(1, 1, 1, 1))
  label:SetText(text)
  return label
end

function ui.Button(parent, name, x, y, w, h, text, onClick)
  local node, image = ui.Panel(parent, name, x, y, w, h, E.Color(0.85, 0.55, 0.15, 1))
  local button = node:AddComponent(E.Button)
  button.onClick:AddIntervalListener(onClick, 0.5)
  ui.Label(node, "label", 0, 0, w, h, text, 28, E.Color(0.1, 0.05, 0, 1))
  return node, button
end

return ui
