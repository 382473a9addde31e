-- Taps as a finger makes them, for a sample that plays itself: fed to the engine's input at a widget's place on
-- the screen, so that the event system's raycast finds whatever is drawn there and its handlers run as for a
-- person's touch. A finger goes down on one frame and comes up on the next.
local E = Host.Engine
local tap = {}

local FINGER = 0
-- Frames after a lift during which its click may still be on its way: the input is read at the start of the next
-- frame, and the tap's handlers may run before or after that frame's update.
local SETTLE_FRAMES = 2
local lifting = {} -- where fingers went down since the last `Update`
local settling = 0

--- The screen point of `world`, a point of `node`'s canvas, as the camera that canvas is seen through sees it.
function tap.OnScreen(node, world)
  local raycaster = node:FindComponent(E.GraphicRaycaster, E.ComponentSearch.SelfAndAncestors)
  return E.RectUtility.WorldToScreenPoint(raycaster and raycaster:EventCamera(), world)
end

--- The screen point in the middle of `node`'s rectangle.
function tap.Centre(node)
  local corners = E.RectUtility.WorldCorners(node:FindComponent(E.RectTransform))
  local low, high = corners[0], corners[2]
  return tap.OnScreen(node, E.Vector3((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2))
end

--- Puts a finger down on `point`, in screen pixels from the lower left; the next `Update` lifts it.
function tap.Down(point)
  E.Input.FeedTouch(FINGER, point, E.TouchPhase.Began)
  lifting[#lifting + 1] = point
end

--- Lifts the fingers put down since the last call. A game calls it first thing in its frame's update, before it
--- may put a finger down again.
function tap.Update()
  if settling > 0 then settling = settling - 1 end
  local points = lifting
  lifting = {}
  for _, point in ipairs(points) do E.Input.FeedTouch(FINGER, point, E.TouchPhase.Ended) end
  if #points > 0 then settling = SETTLE_FRAMES end
end

--- True while a tap is under way: a finger is down, or its click may not have landed yet.
function tap.Busy()
  return #lifting > 0 or settling > 0
end

--- From a script running as a coroutine: taps `point` and waits until the tap has been handled.
function tap.Tap(point)
  tap.Down(point)
  coroutine.yield()
  tap.Update()
  for _ = 1, SETTLE_FRAMES do coroutine.yield() end
end

return tap
