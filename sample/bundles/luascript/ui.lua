-- Small builders for the sample's screens: a canvas, panels, labels and buttons made from script.
local E = Host.Engine
local ui = {}

ui.CLICK = 2001 -- the buttons' knock: the bundle "art/sound/ui/2001.mp3"

--- A screen's canvas laid out for a 1280x720 screen and scaled to the real one, which shows all of it: a window of
--- another size, or one resized, shows the same picture larger or smaller, as the arena's camera does its cards.
function ui.Canvas(name)
  local node = E.SceneObject(name)
  node:AddComponent(E.RectTransform)
  node:AddComponent(E.Canvas)
  local scaler = node:AddComponent(E.CanvasScaler)
  scaler.scaleMode = E.ScaleMode.ScaleWithScreenSize
  scaler.screenMatchMode = E.ScreenMatchMode.Expand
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

local function dress(label, text, size, color, alignment)
  label:SetFontSize(size or 24)
  label:SetAlignment(alignment or E.TextAnchor.MiddleCenter)
  label:SetColor(color or E.Color(1, 1, 1, 1))
  label:SetText(text)
  return label
end

function ui.Label(parent, name, x, y, w, h, text, size, color, alignment)
  local node = E.SceneObject(name)
  place(node, parent, x, y, w, h)
  return dress(node:AddComponent(E.Text), text, size, color, alignment)
end

--- A text whose <a href=target>links</a> are underlined; a tap on one calls `onLink(target)`.
function ui.LinkText(parent, name, x, y, w, h, text, size, onLink)
  local node = E.SceneObject(name)
  place(node, parent, x, y, w, h)
  local label = node:AddComponent(Host.Orrin.UI.LinkImageTextEx)
  dress(label, text, size, E.Color(0.92, 0.9, 0.84, 1))
  label.onHrefClick:AddListener(onLink)
  return label
end

--- A masked, draggable column of `rowHeight` rows for `records`, drawn by a small pool of recycled views.
--- `row(view)` builds one view's objects and returns its named parts; `render(parts, index, record)` fills them.
function ui.List(parent, name, x, y, w, h, rowHeight, visible, row, render)
  local viewport = ui.Panel(parent, name, x, y, w, h, E.Color(0.07, 0.09, 0.16, 0.9))
  viewport:AddComponent(E.Mask)
  local content = E.SceneObject("content")
  content:SetParent(viewport, false)
  local rect = content:AddComponent(E.RectTransform)
  -- Anchored at the viewport's middle, where its local and anchored positions agree, as the table wants; its top
  -- left corner sits on the viewport's.
  rect:SetPivot(E.Vector2(0, 1))
  rect:SetSizeDelta(E.Vector2(w, h))
  rect:SetAnchoredPosition(E.Vector2(-w / 2, h / 2))
  local scroll = viewport:AddComponent(E.ScrollView)
  scroll.content = rect
  scroll.horizontal = false

  local tile = E.SceneObject("row")
  tile:SetParent(content, false)
  local tileRect = tile:AddComponent(E.RectTransform)
  tileRect:SetAnchorMin(E.Vector2(0, 1))
  tileRect:SetAnchorMax(E.Vector2(0, 1))
  tileRect:SetSizeDelta(E.Vector2(w, rowHeight))
  local item = tile:AddComponent(Host.UI.CanvasExtend.ScrollRectItem)
  for part, object in pairs(row(tile, w, rowHeight)) do
    item.names:Add(part)
    item.monos:Add(object)
  end

  local table = content:AddComponent(Host.UI.CanvasExtend.ScrollRectTable)
  table.tileItem = item
  table.columns = 1
  table.padding = E.Vector2(0, 6)
  -- One view more than fit, so that a row scrolling in is drawn before it shows.
  table.pageSize = visible + 1
  table.renderPerFrames = visible + 1
  table.onItemRender = function(view, index, record) render(view, index, record) end
  return table, viewport
end

--- A button that knocks when pressed (the UI sound ui.CLICK) and calls `onClick`.
function ui.Button(parent, name, x, y, w, h, text, onClick)
  local node, image = ui.Panel(parent, name, x, y, w, h, E.Color(0.85, 0.55, 0.15, 1))
  local button = node:AddComponent(E.Button)
  button.onClick:AddIntervalListener(function()
    Host.Orrin.Platform.MusicController.SetUISound(ui.CLICK)
    onClick()
  end, 0.5)
  ui.Label(node, "label", 0, 0, w, h, text, 28, E.Color(0.1, 0.05, 0, 1))
  return node, button
end

return ui
