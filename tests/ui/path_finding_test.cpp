/*
 * Route finding is checked here from a bare grid up to the components that scripts use. A route
 * comes back as its end point, linked to the start through ParentPoint, and Cells turns that chain
 * into coordinates that can be compared. Random grids have only their lengths compared, since
 * equally short routes may differ. The TownMap tests ask for routes through a player, its
 * GameManager and the tiles, then read what the path handler was given. The random test needs a
 * writable temporary folder and /usr/bin/python3.
 */
#include "ui/path_finding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/lua_machine.h"
#include "core/errors.h"
#include "core/format.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "script/lua_environment.h"

namespace Orrin::Game {
namespace {

using Engine::Vector2;
using Engine::Vector3;

// Walks back from the end point and puts each cell at the front, so the result reads from start to
// end. A null end, meaning no route, gives an empty list.
std::vector<std::pair<int, int>> Cells(Ref<Point> end) {
  std::vector<std::pair<int, int>> route;
  for (; end; end = end->ParentPoint) route.insert(route.begin(), {end->X, end->Y});
  return route;
}

Ref<Point> Route(const Array2D<int32_t>& grid, int x0, int y0, int x1, int y1) {
  return New<Maze>(grid)->FindPath(New<Point>(x0, y0), New<Point>(x1, y1), true);
}

TEST(Maze, RoutesGoOrthogonallyAndTiesGoToTheEarliest) {
  Array2D<int32_t> grid(3, 3);
  const Ref<Point> open = Route(grid, 0, 0, 2, 2);
  EXPECT_EQ(Cells(open), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}));
  // Each orthogonal step costs 10. This route never turns back, so a cell lies X + Y steps from
  // the start and (2, 2) costs 40.
  for (Ref<Point> p = open; p; p = p->ParentPoint) EXPECT_EQ(p->G, 10 * (p->X + p->Y));
  // The wall closes the corner the first route used, so the route must leave column 0 at (0, 1).
  // From (1, 1) two ways are equally short, and again the one that raises y first is taken.
  grid.Set(0, 2, 1);
  EXPECT_EQ(Cells(Route(grid, 0, 0, 2, 2)), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}));
  // No route to itself, into a wall or out of the grid; a blocked start is still searched from.
  EXPECT_FALSE(Route(grid, 1, 1, 1, 1));
  EXPECT_FALSE(Route(grid, 0, 0, 0, 2));
  EXPECT_FALSE(Route(grid, 0, 0, 5, 5));
  grid.Set(0, 0, 1);
  EXPECT_EQ(Cells(Route(grid, 0, 0, 1, 0)).size(), 2u);
}

TEST(ListHelper, MatchesByCoordinatesAndKeepsTheEarliestMinimum) {
  List<Ref<Point>> list;
  ListHelper::Add(list, 1, 2);
  ListHelper::Add(list, 3, 4);
  ListHelper::Add(list, 1, 2);
  EXPECT_TRUE(ListHelper::Exists(list, New<Point>(3, 4)));
  EXPECT_FALSE(ListHelper::Exists(list, 4, 3));
  EXPECT_EQ(ListHelper::Get(list, New<Point>(1, 2)), list[0]);
  // No F has been set yet, so the three entries tie and the first wins.
  EXPECT_EQ(ListHelper::MinPoint(list), list[0]);
  list[2]->F = -1;
  EXPECT_EQ(ListHelper::MinPoint(list), list[2]);
  // Both entries with these coordinates go, which leaves only (3, 4).
  ListHelper::Remove(list, 1, 2);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(ListHelper::MinPoint(List<Ref<Point>>()));
}

// Route lengths against an independent breadth-first search written in Python.
TEST(Maze, RouteLengthsMatchABreadthFirstSearch) {
  // A fixed seed and plain remainders give the same grids on each run, so a failing grid number
  // can be reproduced.
  std::mt19937 random(7);
  const auto folder = std::filesystem::temp_directory_path() / ("orrin-maze-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream grids(folder / "grids.txt");
  std::vector<int> ours;
  constexpr int kGrids = 40;
  for (int n = 0; n < kGrids; ++n) {
    // Sides run from 2 to 10. With at least two columns, moving an end that falls on the start by
    // one column always separates them.
    const int width = 2 + static_cast<int>(random() % 9);
    const int height = 2 + static_cast<int>(random() % 9);
    Array2D<int32_t> grid(width, height);
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) grid.Set(x, y, random() % 10 < 3 ? 1 : 0);
    const int x0 = static_cast<int>(random() % width), y0 = static_cast<int>(random() % height);
    int x1 = static_cast<int>(random() % width), y1 = static_cast<int>(random() % height);
    if (x0 == x1 && y0 == y1) x1 = (x1 + 1) % width;
    // The script finds cell (x, y) at 6 + x * h + y, so the cells must follow the six leading
    // numbers column by column.
    grids << width << ' ' << height << ' ' << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1;
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) grids << ' ' << grid.Get(x, y);
    grids << '\n';
    const auto cells = Cells(Route(grid, x0, y0, x1, y1));
    // The route includes its start, so five cells are four steps. No route is -1, which the script
    // also prints for an end it did not reach.
    ours.push_back(cells.empty() ? -1 : static_cast<int>(cells.size()) - 1);
  }
  grids.close();
  const std::string script = R"(
import sys
from collections import deque
for line in open(sys.argv[1]):
    v = list(map(int, line.split()))
    w, h, x0, y0, x1, y1 = v[:6]
    cell = lambda x, y: v[6 + x * h + y]
    dist = {(x0, y0): 0}
    todo = deque([(x0, y0)])
    while todo:
        x, y = todo.popleft()
        for nx, ny in ((x - 1, y), (x, y - 1), (x, y + 1), (x + 1, y)):
            if 0 <= nx < w and 0 <= ny < h and cell(nx, ny) == 0 and (nx, ny) not in dist:
                dist[(nx, ny)] = dist[(x, y)] + 1
                todo.append((nx, ny))
    print(dist.get((x1, y1), -1))
)";
  // The temporary stream is destroyed at the end of this statement, so the script is written out
  // and closed before the interpreter starts.
  std::ofstream(folder / "bfs.py") << script;
  const std::string command =
      "/usr/bin/python3 " + (folder / "bfs.py").string() + " " + (folder / "grids.txt").string();
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  // Removed before the checks, because a failing ASSERT returns from the test at once and would
  // leave the folder behind.
  std::filesystem::remove_all(folder);
  std::istringstream theirs(output);
  int reached = 0;
  for (int n = 0; n < kGrids; ++n) {
    int length = 0;
    ASSERT_TRUE(theirs >> length) << output;
    EXPECT_EQ(ours[n], length) << "grid " << n;
    reached += length > 0;
  }
  // If nearly all grids had no route, both sides would agree on -1 and prove little. More than 10
  // of the 40 must have one.
  EXPECT_GT(reached, kGrids / 4);
}

// A 4 by 1 strip of tiles, named by their cells and placed at x * 2 in the world.
class TownMap : public ::testing::Test {
 protected:
  // The size is set before InitMazeArray so that the array gets 4 by 1 cells. The tiles are not
  // handed to the manager; their names tie them to their cells.
  TownMap() {
    manager = New<Engine::SceneObject>("manager")->AddComponent<GameManager>();
    manager->gridWidth = 4;
    manager->gridHeight = 1;
    manager->InitMazeArray();
    for (int x = 0; x < 4; ++x) {
      auto object = New<Engine::SceneObject>(Format("{0}_0", x));
      object->GetTransform()->SetPosition(Vector3(2.0f * x, 0, 0));
      tiles.push_back(object->AddComponent<MapGrid>());
    }
    player = New<Engine::SceneObject>("walker")->AddComponent<PathFindingPlayer>();
    player->Game = manager;
    player->index = 7;
    player->pathHandle = [this](int32_t index, List<Vector3> positions, List<Vector2> cells) {
      handled = index;
      this->positions = positions;
      this->cells = cells;
    };
  }

  Ref<GameManager> manager;
  std::vector<Ref<MapGrid>> tiles;
  Ref<PathFindingPlayer> player;
  int handled = -1;
  List<Vector3> positions;
  List<Vector2> cells;
};

TEST_F(TownMap, EventsCutTheWalkShortButNotTheRoute) {
  player->GetPathRoute(Vector2(0.4f, 0), Vector2(2.5f, 0));  // 2.5 rounds to 2
  EXPECT_EQ(handled, 7);
  ASSERT_EQ(positions.Count(), 3);
  // Positions are places in the world, so cell 2 gives 2 * 2 = 4, while the cells stay in grid
  // coordinates.
  EXPECT_EQ(positions[2], Vector3(4, 0, 0));
  EXPECT_EQ(cells.Count(), 3);

  // An event on tile 2 ends the walk before that tile: the positions still cover four cells, but
  // the walked cells are only (0, 0) and (1, 0).
  tiles[2]->eventSid = 5;
  player->GetPathRoute(Vector2(0, 0), Vector2(3, 0));
  EXPECT_EQ(positions.Count(), 4);
  ASSERT_EQ(cells.Count(), 2);
  EXPECT_EQ(cells[1], Vector2(1, 0));

  // Unlike tile 2 with its eventSid, a tile with an automatic event is itself walked onto, so tile
  // 1 stays in the list and the count stays 2.
  tiles[1]->autoEventSid[9] = 3;
  player->GetPathRoute(Vector2(0, 0), Vector2(3, 0));
  EXPECT_EQ(cells.Count(), 2);
  // An automatic event under the walker ends the walk there; an event before it does not stop it.
  player->GetPathRoute(Vector2(1, 0), Vector2(3, 0));
  EXPECT_EQ(cells.Count(), 1);

  // The handler is called even when start and end are the same: empty lists replace those of the
  // previous route.
  player->GetPathRoute(Vector2(1, 0), Vector2(1, 0));
  EXPECT_EQ(positions.Count(), 0);
  EXPECT_EQ(cells.Count(), 0);
}

TEST_F(TownMap, BlockingMirrorsIntoTheTileAndMissingPartsAreErrors) {
  manager->SetReachable(2, 0, 1);
  EXPECT_EQ(tiles[2]->isWall, 1);
  EXPECT_EQ(manager->mazeArray.Get(2, 0), 1);
  player->GetPathRoute(Vector2(0, 0), Vector2(3, 0));
  EXPECT_EQ(positions.Count(), 0);
  manager->SetReachable(2, 0, 0);

  // An inactive tile counts as missing, both for a route across it and for a change to its cell.
  tiles[1]->Owner()->SetActive(false);
  EXPECT_THROW(player->GetPathRoute(Vector2(0, 0), Vector2(3, 0)), StateError);
  EXPECT_THROW(manager->SetReachable(1, 0, 1), StateError);
  // The failed call must leave the grid unchanged, or grid and tiles would disagree about the
  // cell.
  EXPECT_EQ(manager->mazeArray.Get(1, 0), 0);
  EXPECT_THROW(manager->SetReachable(9, 0, 1), Error);
  player->pathHandle = nullptr;
  EXPECT_THROW(player->GetPathRoute(Vector2(0, 0), Vector2(1, 0)), StateError);
  player->Game = nullptr;
  EXPECT_THROW(player->GetPathRoute(Vector2(0, 0), Vector2(1, 0)), StateError);
}

TEST_F(TownMap, TilesReportTouchesAndColours) {
  Ref<Engine::Transform> touched;
  int32_t touchedSid = -1;
  tiles[0]->eventSid = 4;
  tiles[0]->OnTouched();  // no handler: nothing happens
  tiles[0]->onTouchItem = [&](Ref<Engine::Transform> at, int32_t sid) {
    touched = at;
    touchedSid = sid;
  };
  tiles[0]->OnTouched();
  EXPECT_EQ(touched, tiles[0]->GetTransform());
  EXPECT_EQ(touchedSid, 4);
  EXPECT_EQ(tiles[0]->m_ScaleTransform, tiles[0]->GetTransform());
  tiles[0]->SetColor(Engine::Color(1, 0, 0, 1));  // no renderer: nothing happens
}

TEST_F(TownMap, ScriptsAskForRoutes) {
  const auto result = Script::LuaEnvironment::LuaEnv()->Run(R"(
    local Game = Host.Orrin.Game
    local grid = Host.Engine.SceneObject("grid"):AddComponent(Game.GameManager)
    grid.gridWidth, grid.gridHeight = 3, 3
    grid:InitMazeArray()
    for x = 0, 2 do
      for y = 0, 2 do Host.Engine.SceneObject(x .. "_" .. y):AddComponent(Game.MapGrid) end
    end
    grid:SetReachable(0, 2, 1)
    local player = Host.Engine.SceneObject("p"):AddComponent(Game.PathFindingPlayer)
    player.Game = grid
    player.iType = 3
    local tile = Host.Engine.Scene.FindObject("1_1"):FindComponent(Game.MapGrid)
    tile.eID = 2
    assert(tile.eID == 2 and tile.ESid == 0 and #tile.AutoSid == 10)
    local route = {}
    player.pathHandle = function(index, positions, cells)
      route = {index, #positions, #cells}
    end
    player:GetPathRoute(Host.Engine.Vector2(0, 0), Host.Engine.Vector2(2, 2))
    return table.concat(route, " ")
  )",
                                                            "test");
  // The index 3 is the iType set by the script. The wall at (0, 2) leaves a route of five cells
  // through (1, 1), and the eID on that tile does not shorten the walk.
  EXPECT_EQ(result[0].As<std::string>(), "3 5 5");
}

}  // namespace
}  // namespace Orrin::Game
