// A frame of a scrolling list: the recycling table moves its window by one row and renders the entering view,
// over a short list and over a long one. Only the window's views exist, so the two should cost the same.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bridge/lua_machine.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "script/lua_environment.h"
#include "script/lua_manager.h"
#include "ui/lists/scroll_rect_table.h"
#include "ui/scroll_rect_item.h"

namespace {

using namespace Engine;
using UI::CanvasExtend::ScrollRectItem;
using UI::CanvasExtend::ScrollRectTable;

/// How many rows the bench scrolls through before it starts over, on both lists alike.
constexpr int kRows = 90;

struct List {
  Orrin::Ref<SceneObject> host, root, content;
  Orrin::Ref<ScrollRectTable> table;

  explicit List(int64_t records) {
    Time::SetClock(std::make_unique<SteppedClock>(1.0 / 60));
    Orrin::Bridge::LuaMachine& machine = *Orrin::Script::LuaEnvironment::LuaEnv();
    host = Orrin::New<SceneObject>("host");
    auto manager = host->AddComponent<Orrin::Script::LuaManager>();
    manager->SetEnabled(false);
    manager->luaEnv = &machine;
    root = Orrin::New<SceneObject>("canvas");
    root->AddComponent<RectTransform>()->SetSizeDelta({400, 600});
    root->AddComponent<Canvas>();
    content = Orrin::New<SceneObject>("content");
    content->SetParent(root, false);
    content->AddComponent<RectTransform>()->SetPivot({0, 1});
    table = content->AddComponent<ScrollRectTable>();
    table->columns = 1;
    table->padding = {0, 10};
    table->renderPerFrames = 2;
    auto tile = Orrin::New<SceneObject>("tile");
    tile->SetParent(content, false);
    auto rect = tile->AddComponent<RectTransform>();
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    rect->SetSizeDelta({100, 50});
    tile->AddComponent<ScrollRectItem>();
    Runtime::RunFrame();
    machine.SetGlobal("list", table);
    machine.Run(
        "local records = {}\n"
        "for i = 1, " +
        std::to_string(records) +
        " do records[i] = {name = 'r' .. i} end\n"
        "list.onItemRender = function(item, index, record) item.data = record.name end\n"
        "list:SetData(records, #records)\n"
        "list:Refresh()");
    machine.SetGlobal("list", nullptr);
    for (int i = 0; i < 4; ++i) Runtime::RunFrame();
  }
  ~List() {
    EngineObject::DestroyNow(root);
    EngineObject::DestroyNow(host);
  }
};

void ScrollingFrame(benchmark::State& state) {
  List list(state.range(0));
  int row = 0;
  for (auto _ : state) {
    row = (row + 1) % kRows;
    list.table->ScrollTo(row);
    Runtime::RunFrame();
  }
  state.counters["views"] = static_cast<double>(list.table->repositionTileList.Count());
}
BENCHMARK(ScrollingFrame)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
