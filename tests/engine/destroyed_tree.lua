-- A destroyed tree whose objects and a script closure hold each other is let go of whole: the routine that
-- keeps the closure ends with its object, and nothing in the host keeps the tree's script values any more.
local E = Host.Engine
local gone = setmetatable({}, { __mode = "v" })

local function build()
  local root = E.SceneObject("root")
  local child = E.SceneObject("child")
  child:SetParent(root)
  local transform = child:GetTransform()
  local ticks = 0
  transform:StartRoutine(function()
    local tree = { root, child, transform }  -- the closure holds the tree, the tree runs the closure
    while true do
      ticks = ticks + #tree
      coroutine.yield()
    end
  end)
  gone.root, gone.child, gone.transform = root, child, transform
  return function() return ticks end
end

local ticks = build()
coroutine.yield()
assert(ticks() > 0, "the routine ran")
E.EngineObject.DestroyNow(gone.root)
coroutine.yield()  -- the machine's tick frees references dropped where they could not be freed at once
collectgarbage()
collectgarbage()
assert(next(gone) == nil, "the destroyed tree is still held: " .. tostring(next(gone)))
