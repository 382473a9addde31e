/*
 * Finds walkable routes over a grid with an A* search and turns them into tile positions and cells
 * for a handler. GameManager holds the grid, which must be made with InitMazeArray before
 * SetReachable or GetPathRoute is called. PathFindingPlayer starts a fresh Maze on that grid for
 * each route, follows the parent links back from the point it returns, and looks up the scene tile
 * of each cell. The MapGrid on a tile carries the event ids that decide where the list of cells
 * stops.
 */
#include "ui/path_finding.h"

#include <cstdlib>
#include <string>

#include "base/scene_object_pool.h"
#include "core/errors.h"
#include "core/format.h"
#include "engine/math/functions.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Game {

namespace {

// The tile of a cell; the route and the grid mirror need every tile they touch.
Ref<MapGrid> TileOf(int32_t x, int32_t y) {
  // Tiles are found by object name alone, so cell (3, 7) needs an object called "3_7".
  const std::string name = Format("{0}_{1}", x, y);
  const Ref<Engine::SceneObject> object = Engine::Scene::FindObject(name);
  if (!object) throw StateError("MapGrid: no active tile object \"" + name + "\"");
  const Ref<MapGrid> tile = object->FindComponent<MapGrid>();
  if (!tile) throw StateError("MapGrid: tile object \"" + name + "\" has no MapGrid");
  return tile;
}

// A null list and a list holding only zeros both mean no event; 0, 0, 7 counts as one.
bool HasAutoEvent(const Ref<MapGrid>& tile) {
  if (!tile->autoEventSid) return false;
  for (int32_t id : tile->autoEventSid)
    if (id != 0) return true;
  return false;
}

}  // namespace

// Point -------------------------------------------------------------------------------------------------------------

Point::Point(int32_t x, int32_t y) : X(x), Y(y) {}

// Must run after each change to G or H, since MinPoint compares the stored F.
void Point::CalcF() {
  HOOK(CalcF);
  F = G + H;
}

// ListHelper --------------------------------------------------------------------------------------------------------

bool ListHelper::Exists(const List<Ref<Point>>& list, const Ref<Point>& point) {
  HOOK_STATIC(Exists, list, point);
  return Exists(list, point->X, point->Y);
}

bool ListHelper::Exists(const List<Ref<Point>>& list, int32_t x, int32_t y) {
  HOOK_STATIC(Exists, list, x, y);
  for (const Ref<Point>& entry : list)
    if (entry->X == x && entry->Y == y) return true;
  return false;
}

// Matches by coordinates but returns the list's own object. FoundPoint depends on this, because
// SurrroundPoints creates new points that carry no search state.
Ref<Point> ListHelper::Get(const List<Ref<Point>>& list, const Ref<Point>& point) {
  HOOK_STATIC(Get, list, point);
  for (const Ref<Point>& entry : list)
    if (entry->X == point->X && entry->Y == point->Y) return entry;
  return nullptr;
}

// The strict comparison keeps the earliest entry on a tie: with F values 20, 14, 14 the second
// entry wins. An empty list gives null.
Ref<Point> ListHelper::MinPoint(const List<Ref<Point>>& list) {
  HOOK_STATIC(MinPoint, list);
  Ref<Point> best;
  for (const Ref<Point>& entry : list)
    if (!best || entry->F < best->F) best = entry;
  return best;
}

void ListHelper::Add(const List<Ref<Point>>& list, int32_t x, int32_t y) {
  HOOK_STATIC(Add, list, x, y);
  // The temporary list refers to the same elements as the const argument, so the caller sees the
  // new point; SurrroundPoints fills its result this way.
  List<Ref<Point>>(list).Add(New<Point>(x, y));
}

void ListHelper::Remove(const List<Ref<Point>>& list, int32_t x, int32_t y) {
  HOOK_STATIC(Remove, list, x, y);
  List<Ref<Point>> items = list;
  // Walking backwards keeps the indices still to be visited valid after a removal, so duplicates
  // go too.
  for (int32_t i = items.Count() - 1; i >= 0; --i)
    if (items[i]->X == x && items[i]->Y == y) items.RemoveAt(i);
}

// Maze --------------------------------------------------------------------------------------------------------------

Maze::Maze(Array2D<int32_t> maze) : MazeArray(std::move(maze)) {}

// Moves the cheapest open point to the closed list and opens or improves its neighbours, until the
// end cell is open or no open points remain. Neither list is emptied here, so a Maze serves one
// search.
Ref<Point> Maze::FindPath(const Ref<Point>& start, const Ref<Point>& end, bool IsIgnoreCorner) {
  HOOK(FindPath, start, end, IsIgnoreCorner);
  OpenList.Add(start);
  while (OpenList.Count() != 0) {
    const Ref<Point> current = ListHelper::MinPoint(OpenList);
    OpenList.Remove(current);
    CloseList.Add(current);
    for (const Ref<Point>& point : SurrroundPoints(current, IsIgnoreCorner)) {
      if (ListHelper::Exists(OpenList, point))
        FoundPoint(current, point);
      else
        NotFoundPoint(current, end, point);
    }
    // Returns the open list's point rather than the caller's end, because only the former has the
    // ParentPoint chain. Null means that the end was not reached.
    if (const Ref<Point> found = ListHelper::Get(OpenList, end)) return found;
  }
  return nullptr;
}

List<Ref<Point>> Maze::SurrroundPoints(const Ref<Point>& point, bool IsIgnoreCorner) {
  HOOK(SurrroundPoints, point, IsIgnoreCorner);
  List<Ref<Point>> around;
  for (int32_t x = point->X - 1; x <= point->X + 1; ++x)
    for (int32_t y = point->Y - 1; y <= point->Y + 1; ++y)
      if (CanReach(point, x, y, IsIgnoreCorner)) ListHelper::Add(around, x, y);
  return around;
}

bool Maze::CanReach(int32_t x, int32_t y) {
  HOOK(CanReach, x, y);
  return MazeArray.Get(x, y) == 0;
}

bool Maze::CanReach(const Ref<Point>& start, int32_t x, int32_t y, bool IsIgnoreCorner) {
  HOOK(CanReach, start, x, y, IsIgnoreCorner);
  // The bounds test has to come first, as the two-argument overload reads the array without
  // checking.
  if (x < 0 || y < 0 || x >= MazeArray.Width() || y >= MazeArray.Height()) return false;
  if (!CanReach(x, y) || ListHelper::Exists(CloseList, x, y)) return false;
  // Only cells sharing an edge pass: from (2, 2), cell (3, 2) gives 1 and is accepted, while (3,
  // 3) gives 2 and (2, 2) itself gives 0.
  return std::abs(x - start->X) + std::abs(y - start->Y) == 1;
}

void Maze::FoundPoint(const Ref<Point>& tempStart, const Ref<Point>& point) {
  HOOK(FoundPoint, tempStart, point);
  const Ref<Point> open = ListHelper::Get(OpenList, point);
  const int32_t g = CalcG(tempStart, point);
  // A cheaper way to an already open cell replaces its parent and G; H depends on position alone
  // and stays. On equal cost the earlier parent is kept.
  if (g < open->G) {
    open->ParentPoint = tempStart;
    open->G = g;
    open->CalcF();
  }
}

void Maze::NotFoundPoint(const Ref<Point>& tempStart, const Ref<Point>& end, const Ref<Point>& point) {
  HOOK(NotFoundPoint, tempStart, end, point);
  point->ParentPoint = tempStart;
  point->G = CalcG(tempStart, point);
  point->H = CalcH(end, point);
  // G and H must both be set by now, and F must be ready before the point joins the open list.
  point->CalcF();
  OpenList.Add(point);
}

int32_t Maze::CalcG(const Ref<Point>& start, const Ref<Point>& point) {
  HOOK(CalcG, start, point);
  const int32_t distance = std::abs(point->X - start->X) + std::abs(point->Y - start->Y);
  const int32_t step = distance == 2 ? OBLIQUE : STEP;
  return start->G + step;
}

int32_t Maze::CalcH(const Ref<Point>& end, const Ref<Point>& point) {
  HOOK(CalcH, end, point);
  // Counts the edge steps left, ignoring walls, so it does not overestimate the remaining cost.
  // From (1, 1) to (4, 3) it is 3 + 2 = 5 steps, or 5 * STEP.
  return STEP * (std::abs(point->X - end->X) + std::abs(point->Y - end->Y));
}

// GameManager -------------------------------------------------------------------------------------------------------

void GameManager::InitMazeArray() {
  HOOK(InitMazeArray);
  // Replaces the whole grid, so cells set earlier through SetReachable must be set again; the
  // isWall of the tiles is untouched.
  mazeArray = Array2D<int32_t>(gridWidth, gridHeight);
}

// Despite the parameter's name, 0 makes the cell walkable and any other value blocks it, as
// Maze::CanReach tests for 0.
void GameManager::SetReachable(int32_t x, int32_t y, int32_t canReach) {
  HOOK(SetReachable, x, y, canReach);
  if (mazeArray.IsNull()) throw StateError("GameManager: the grid is not made; call InitMazeArray first");
  // Looked up before anything is written, so a missing tile throws with the grid and isWall still
  // in step.
  const Ref<MapGrid> tile = TileOf(x, y);
  mazeArray.Set(x, y, canReach);
  tile->isWall = canReach;
}

// MapGrid -----------------------------------------------------------------------------------------------------------

void MapGrid::OnCreate() {
  HOOK(OnCreate);
  m_ScaleTransform = GetTransform();
  m_Renderer = Owner()->FindComponent<Engine::SpriteRenderer>();
  m_LocalScale = m_ScaleTransform->LocalScale();
  m_Selected = nullptr;
}

void MapGrid::OnDisable() {
  HOOK(OnDisable);
  if (!m_Selected) return;
  const Ref<Engine::Transform> selected = m_Selected;
  // Cleared before the release, so that a further OnDisable finds nothing to release a second
  // time.
  m_Selected = nullptr;
  Base::SceneObjectPool::Release(selected->Owner());
}

void MapGrid::OnTouched() {
  HOOK(OnTouched);
  if (onTouchItem) onTouchItem(GetTransform(), eventSid);
}

void MapGrid::SetColor(Engine::Color color) {
  HOOK(SetColor, color);
  // A tile without a SpriteRenderer ignores the colour.
  if (m_Renderer) m_Renderer->color = color;
}

int32_t MapGrid::GetESid() {
  HOOK(GetESid);
  return eventSid;
}
void MapGrid::SetESid(int32_t value) {
  HOOK(SetESid, value);
  eventSid = value;
}
List<int32_t> MapGrid::GetAutoSid() {
  HOOK(GetAutoSid);
  return autoEventSid;
}
void MapGrid::SetAutoSid(List<int32_t> value) {
  HOOK(SetAutoSid, value);
  autoEventSid = std::move(value);
}
int32_t MapGrid::GeteID() {
  HOOK(GeteID);
  return eventID;
}
void MapGrid::SeteID(int32_t value) {
  HOOK(SeteID, value);
  eventID = value;
}
int32_t MapGrid::GetIsWall() {
  HOOK(GetIsWall);
  return isWall;
}
// Changes the tile's value only. Routes are searched in GameManager's mazeArray, so blocking a
// cell for them takes SetReachable.
void MapGrid::SetIsWall(int32_t value) {
  HOOK(SetIsWall, value);
  isWall = value;
}

// PathFindingPlayer -------------------------------------------------------------------------------------------------

void PathFindingPlayer::GetPathRoute(Engine::Vector2 srcPos, Engine::Vector2 desPos) {
  HOOK(GetPathRoute, srcPos, desPos);
  if (!Game) throw StateError("PathFindingPlayer: Game is not set");
  if (Game->mazeArray.IsNull()) throw StateError("PathFindingPlayer: the grid is not made");
  if (!pathHandle) throw StateError("PathFindingPlayer: pathHandle is not set");
  const auto maze = New<Maze>(Game->mazeArray);
  const auto start = New<Point>(Engine::RoundToInt(srcPos.x), Engine::RoundToInt(srcPos.y));
  const auto end = New<Point>(Engine::RoundToInt(desPos.x), Engine::RoundToInt(desPos.y));
  List<Engine::Vector3> positions;
  List<Ref<Point>> path;
  // The chain runs from the end back to the start, hence the two reversals below. It stops at the
  // start, which is closed first and so never gets a parent from the search. Without a route the
  // loop is skipped and the handler receives empty lists.
  for (Ref<Point> point = maze->FindPath(start, end, true); point; point = point->ParentPoint) {
    positions.Add(TileOf(point->X, point->Y)->GetTransform()->Position());
    path.Add(point);
  }
  positions.Reverse();
  path.Reverse();
  // The positions cover the full route, while the cells may end earlier at an event.
  pathHandle(index, positions, CheckEvents(path));
}

List<Engine::Vector2> PathFindingPlayer::CheckEvents(const List<Ref<Point>>& pathArr) {
  HOOK(CheckEvents, pathArr);
  List<Engine::Vector2> cells;
  for (int32_t i = 0; i < pathArr.Count(); ++i) {
    const Ref<Point>& point = pathArr[i];
    const Ref<MapGrid> tile = TileOf(point->X, point->Y);
    // A tile with an event id ends the list before itself, except under the start. If the fourth
    // cell has one, the first three are returned.
    if (i > 0 && tile->eventSid != 0) break;
    cells.Add(Engine::Vector2(static_cast<float>(point->X), static_cast<float>(point->Y)));
    // An automatic event ends the list after its own cell, and this applies to the start as well.
    if (HasAutoEvent(tile)) break;
  }
  return cells;
}

int32_t PathFindingPlayer::GetiType() {
  HOOK(GetiType);
  return index;
}
// The value is handed to pathHandle as its first argument with each route.
void PathFindingPlayer::SetiType(int32_t value) {
  HOOK(SetiType, value);
  index = value;
}

// MyPathNode --------------------------------------------------------------------------------------------------------

bool MyPathNode::IsWalkable(const Any& unused) {
  HOOK(IsWalkable, unused);
  // Answers from the node's own flag, whereas Maze reads its array.
  return !IsWall;
}

}  // namespace Orrin::Game
