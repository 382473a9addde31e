#pragma once
// The town map's path finding: a grid of tiles, each a scene object named "<x>_<y>" with a `MapGrid`, a
// walkability grid kept by `GameManager`, and `PathFindingPlayer`, which finds a route between two cells with an
// A* search over orthogonal moves and hands the scripts every tile on it and the cells the walker covers before an
// event stops it.
//
// Nothing here is tuned for large grids: the town map is small and the lists are searched linearly.

#include <cstdint>

#include "core/array2d.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace Orrin::Game {

/// One search node.
class Point : public Object {
  ORRIN_CLASS(Point, Object);

 public:
  Point(int32_t x, int32_t y);
  /// F = G + H.
  void CalcF();

  int32_t X = 0;
  int32_t Y = 0;
  /// Cost of the best known route from the start.
  int32_t G = 0;
  /// Estimated cost to the end.
  int32_t H = 0;
  int32_t F = 0;
  /// The cell the best known route arrives from; null for the start.
  Ref<Point> ParentPoint;
};

/// Look-ups over a list of points, matching by coordinates alone.
class ListHelper : public Object {
  ORRIN_CLASS(ListHelper, Object);

 public:
  static bool Exists(const List<Ref<Point>>& list, const Ref<Point>& point);
  static bool Exists(const List<Ref<Point>>& list, int32_t x, int32_t y);
  /// The first entry at the point's cell, or null.
  static Ref<Point> Get(const List<Ref<Point>>& list, const Ref<Point>& point);
  /// The entry with the smallest F; among equals the earliest, which keeps routes stable.
  static Ref<Point> MinPoint(const List<Ref<Point>>& list);
  static void Add(const List<Ref<Point>>& list, int32_t x, int32_t y);
  /// Removes every entry at that cell.
  static void Remove(const List<Ref<Point>>& list, int32_t x, int32_t y);
};

/// One search over the caller's grid, indexed [x, y]; a cell of 0 is walkable.
class Maze : public Object {
  ORRIN_CLASS(Maze, Object);

 public:
  static constexpr int32_t STEP = 10;
  static constexpr int32_t OBLIQUE = 14;

  // The grid arrays are the host's until the bindings carry two-dimensional arrays.
  HOST_ONLY explicit Maze(Array2D<int32_t> maze);

  /// The open entry for `end`, whose parents lead back to `start`, or null when no route exists. A start equal to
  /// the end has no route. `IsIgnoreCorner` has no effect: moves are orthogonal.
  Ref<Point> FindPath(const Ref<Point>& start, const Ref<Point>& end, bool IsIgnoreCorner);
  /// The walkable orthogonal neighbours not yet closed, in the order left, down, up, right.
  List<Ref<Point>> SurrroundPoints(const Ref<Point>& point, bool IsIgnoreCorner);
  bool CanReach(int32_t x, int32_t y);
  bool CanReach(const Ref<Point>& start, int32_t x, int32_t y, bool IsIgnoreCorner);
  /// Takes `point` as the parent of the open entry `found` when that is cheaper.
  void FoundPoint(const Ref<Point>& tempStart, const Ref<Point>& point);
  /// Opens `point` with `tempStart` as its parent.
  void NotFoundPoint(const Ref<Point>& tempStart, const Ref<Point>& end, const Ref<Point>& point);
  /// The cost of the route to `point` through `start`.
  int32_t CalcG(const Ref<Point>& start, const Ref<Point>& point);
  /// The Manhattan estimate to the end, in steps of `STEP`.
  int32_t CalcH(const Ref<Point>& end, const Ref<Point>& point);

  HOST_ONLY Array2D<int32_t> MazeArray;
  List<Ref<Point>> OpenList;
  List<Ref<Point>> CloseList;
};

/// The owner of the walkability grid.
class GameManager : public Engine::Component {
  ORRIN_CLASS(GameManager, Component);

 public:
  /// A fresh all-walkable grid of `gridWidth` by `gridHeight`.
  void InitMazeArray();
  /// Stores `canReach` (0 walkable, anything else blocked) and mirrors it in the cell's tile.
  void SetReachable(int32_t x, int32_t y, int32_t canReach);

  HOST_ONLY Array2D<int32_t> mazeArray;
  int32_t gridWidth = 0;
  int32_t gridHeight = 0;
};

/// A tile of the town map.
class MapGrid : public Engine::Component {
  ORRIN_CLASS(MapGrid, Component);

 public:
  using OnTouchHander = Callback<void(Ref<Engine::Transform>, int32_t)>;
  static constexpr int32_t kAutoEventCount = 10;

  /// Records the tile's transform, renderer and scale.
  void OnCreate() override;
  /// Gives the selection marker back to the pool.
  void OnDisable() override;
  /// Tells the scripts the tile was touched.
  void OnTouched();
  void SetColor(Engine::Color color);

  PROPERTY int32_t GetESid();
  PROPERTY void SetESid(int32_t value);
  PROPERTY List<int32_t> GetAutoSid();
  PROPERTY void SetAutoSid(List<int32_t> value);
  PROPERTY SCRIPT_NAME(eID) int32_t GeteID();
  PROPERTY SCRIPT_NAME(eID) void SeteID(int32_t value);
  PROPERTY int32_t GetIsWall();
  PROPERTY void SetIsWall(int32_t value);

  /// Nonzero: the walker stops before this tile.
  int32_t eventSid = 0;
  /// Any nonzero entry: the walker stops on this tile.
  List<int32_t> autoEventSid = List<int32_t>(std::vector<int32_t>(kAutoEventCount, 0));
  int32_t eventID = 0;
  /// The tile's grid value.
  int32_t isWall = 0;
  OnTouchHander onTouchItem;
  Ref<Engine::SpriteRenderer> m_Renderer;
  Ref<Engine::Transform> m_ScaleTransform;
  /// A selection marker placed by the scripts, from the scene-object pool.
  Ref<Engine::Transform> m_Selected;

 private:
  Engine::Vector3 m_LocalScale;
};

/// Finds routes for one walker and reports them to the scripts.
class PathFindingPlayer : public Engine::Component {
  ORRIN_CLASS(PathFindingPlayer, Component);

 public:
  /// The walker's `index`, the world positions of the route's tiles, and the cells to walk.
  using PathHandle = Callback<void(int32_t, List<Engine::Vector3>, List<Engine::Vector2>)>;

  /// Rounds both cells (halves to even), searches, and calls `pathHandle`; no route gives two empty lists.
  void GetPathRoute(Engine::Vector2 srcPos, Engine::Vector2 desPos);
  /// The cells up to the first event: a tile with `eventSid` ends before it (the first never does), one with an
  /// automatic event ends on it.
  List<Engine::Vector2> CheckEvents(const List<Ref<Point>>& pathArr);

  PROPERTY SCRIPT_NAME(iType) int32_t GetiType();
  PROPERTY SCRIPT_NAME(iType) void SetiType(int32_t value);

  Ref<GameManager> Game;
  PathHandle pathHandle;
  int32_t index = 0;
};

/// A grid node for a generic solver's node interface; the path finder does not use it.
class MyPathNode : public Object {
  ORRIN_CLASS(MyPathNode, Object);

 public:
  bool IsWalkable(const Any& unused);

  int32_t X = 0;
  int32_t Y = 0;
  bool IsWall = false;
};

}  // namespace Orrin::Game
