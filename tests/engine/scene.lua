-- The scene as scripts see it, one frame per yield.
local E = Host.Engine

local root = E.SceneObject("root")
local arm = E.SceneObject("arm")
arm:SetParent(root)
arm:SetActive(false)
assert(root:Find("arm") == arm, "found by path, inactive or not")
assert(not arm:IsActiveInHierarchy())
assert(root:FindComponent(E.Transform) == root:GetTransform(), "a component by class")
assert(#root:FindComponents(E.Component, E.ComponentSearch.SelfAndDescendants, true) == 2)

local started = E.Time.Scaled()
E.Input.FeedKey(E.Key.Escape, true)
coroutine.yield()
assert(E.Time.Scaled() > started, "a yield waits one frame")
assert(E.Input.KeyWentDown(E.Key.Escape), "input fed before the frame is seen in it")

E.EngineObject.Destroy(root)
assert(root:Name() == "root", "destroyed at the end of the frame, not at once")
coroutine.yield()
local ok, message = pcall(function() return root:Name() end)
assert(not ok and tostring(message):find("destroyed"), "a destroyed object cannot be used: " .. tostring(message))
local fine, failure = pcall(function() return arm:Name() end)
assert(not fine, "its children went with it: " .. tostring(failure))
