/*
 * Drives a pooled scroll list through engine frames, from Lua and from C++, and reads back which
 * record a view shows and where it stands. The fixture builds a canvas, a content object carrying
 * the table and one template tile, and publishes the table to scripts as the global list. Tests
 * that show views set the layout fields, run one frame so that the table starts, then call SetData
 * before Refresh. Refresh does not fill the views itself: later frames do, renderPerFrames at a
 * time.
 */
#include "ui/lists/scroll_rect_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/lua_machine.h"
#include "engine/canvas/canvas.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "lua_frames.h"
#include "script/lua_environment.h"
#include "script/lua_manager.h"

namespace UI::CanvasExtend {
namespace {

using namespace Engine;
using Orrin::UI::Testing::Machine;
using Orrin::UI::Testing::RunFrames;

// A 400 × 600 canvas whose content starts at its top left, a 100 × 50 template view inside it, and the script
// host's manager, so that the table finds the machine.
class Table : public ::testing::Test {
 protected:
  Table() {
    Time::SetClock(std::make_unique<SteppedClock>(0.1));
    host = New<SceneObject>("host");
    auto manager = host->AddComponent<Orrin::Script::LuaManager>();
    manager->SetEnabled(false);  // no start-up: only the machine is wanted
    manager->luaEnv = Orrin::Script::LuaEnvironment::LuaEnv();

    root = New<SceneObject>("canvas");
    root->AddComponent<RectTransform>()->SetSizeDelta({400, 600});
    root->AddComponent<Canvas>();
    content = New<SceneObject>("content");
    content->SetParent(root, false);
    // Anchored at its parent's pivot, so that its local and anchored positions agree.
    auto rect = content->AddComponent<RectTransform>();
    rect->SetPivot({0, 1});
    rect->SetSizeDelta({400, 600});
    rect->SetAnchoredPosition({0, 0});
    table = content->AddComponent<ScrollRectTable>();

    auto tile = New<SceneObject>("tile");
    tile->SetParent(content, false);
    auto tileRect = tile->AddComponent<RectTransform>();
    // Both anchors sit on the content's top left corner, so the size delta is the tile's real
    // size. Positions are those of the tile's centre, which is why the first record without
    // padding stands at 50,-25.
    tileRect->SetAnchorMin({0, 1});
    tileRect->SetAnchorMax({0, 1});
    tileRect->SetSizeDelta({100, 50});
    tile->AddComponent<ScrollRectItem>();

    Machine().SetGlobal("list", table);
  }
  ~Table() override {
    // The global goes first, while the table still exists, so that no later script finds a
    // destroyed table under this name.
    Machine().SetGlobal("list", nullptr);
    EngineObject::DestroyNow(root);
    EngineObject::DestroyNow(host);
  }

  /// The views in pool order, each as "record@x,y" ("-" for a free view).
  std::string Views() {
    std::string out;
    // The two lists run in parallel: entry k of the index list is the record shown by view k.
    // Coordinates are cut to whole numbers, which loses nothing with the sizes used here.
    for (int32_t k = 0; k < table->repositionTileList.Count(); ++k) {
      const Vector3 at = table->repositionTileList[k]->GetTransform()->LocalPosition();
      const int32_t index = table->repositionTileIndexList[k];
      out += (out.empty() ? "" : " ") + (index < 0 ? std::string("-") : std::to_string(index)) + "@" +
             std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y));
    }
    return out;
  }

  Ref<SceneObject> host;
  Ref<SceneObject> root;
  Ref<SceneObject> content;
  Ref<ScrollRectTable> table;
};

TEST_F(Table, ScriptsFillAWindowOfFiveViewsOverFramesAndScrollIt) {
  table->columns = 1;
  // With 10 of vertical padding a row takes 60, so record i, counted from zero, stands at y = -(10
  // + 25 + 60 i): -35 for the first and -635 for i = 10. The height is 10 + 60 * 100 = 6010.
  table->padding = {0, 10};
  table->pageSize = 5;
  table->renderPerFrames = 2;
  // The script collects what onItemRender reports and empties the list after each stretch of
  // frames, so the parts between bars show what was rendered when. Five views at two a frame need
  // three frames: two, two and one. The second Refresh takes the list back to its first record, so
  // the last ScrollTo(10) is a real move and renders again.
  const std::string result = RunFrames(R"(
    coroutine.yield()   -- the table starts
    local records = {}
    for i = 1, 100 do records[i] = {name = "r" .. i} end
    local frames, rendered = {}, {}
    list.onItemRender = function(item, index, record)
      local at = item:GetTransform():LocalPosition()
      rendered[#rendered + 1] = string.format("%s@%d,%d", record.name, at.x, at.y)
    end
    list:SetData(records, #records)
    assert(list.moveContainer:GetRect().height == 6010, list.moveContainer:GetRect().height)
    list:Refresh()
    for frame = 1, 3 do
      coroutine.yield()
      frames[#frames + 1] = table.concat(rendered, " ")
      rendered = {}
    end
    list:ScrollTo(10)
    for frame = 1, 4 do coroutine.yield() end
    frames[#frames + 1] = table.concat(rendered, " ")
    rendered = {}
    list:Refresh()
    for frame = 1, 4 do coroutine.yield() end
    frames[#frames + 1] = table.concat(rendered, " ")
    rendered = {}
    list:ScrollTo(10)   -- back to the old place: seen again
    for frame = 1, 4 do coroutine.yield() end
    frames[#frames + 1] = table.concat(rendered, " ")
    return table.concat(frames, " | ")
  )");
  EXPECT_EQ(result,
            "r1@50,-35 r2@50,-95 | r3@50,-155 r4@50,-215 | r5@50,-275 | "
            "r11@50,-635 r12@50,-695 r13@50,-755 r14@50,-815 r15@50,-875 | "
            "r1@50,-35 r2@50,-95 r3@50,-155 r4@50,-215 r5@50,-275 | "
            "r11@50,-635 r12@50,-695 r13@50,-755 r14@50,-815 r15@50,-875");
  EXPECT_EQ(table->repositionTileList.Count(), 5);
  EXPECT_EQ(content->ChildCount(), 6);  // the template and its five copies
}

TEST_F(Table, LeavingViewsAreHandedToEnteringIndicesFromTheOtherEnd) {
  table->columns = 1;
  table->renderPerFrames = 5;
  Runtime::RunFrame();
  table->SetData(Any(int64_t{1}), 100);  // any data will do: nothing here reads a record
  table->Refresh();
  Runtime::RunFrame();
  // The views are copied out before scrolling, so that shows(k) keeps asking about the same view
  // object, whatever it is reused for later.
  std::vector<Ref<ScrollRectItem>> views;
  for (const Ref<ScrollRectItem>& view : table->repositionTileList) views.push_back(view);
  auto shows = [&](int k) { return table->GetIndex(views[k]); };

  table->Scroll(1, false);  // forward by one: the view of 0 shows 5
  EXPECT_EQ(shows(0), 5);
  table->Scroll(0, false);  // and back: the view of 5 shows 0
  EXPECT_EQ(shows(0), 0);
  // The window moves from 0..4 to 10..14 and no view can stay. The entering indices are dealt out
  // from the last view backwards: the view of 4 takes 10, that of 3 takes 11, and so on to the
  // view of 0 with 14.
  table->Scroll(10, false);  // a jump: the view of 4 shows 10, the view of 0 shows 14
  EXPECT_EQ(shows(4), 10);
  EXPECT_EQ(shows(0), 14);
  table->Scroll(1000, false);  // clamped to the count: every view lies beyond the data
  EXPECT_EQ(table->GetcurrFirstIndex(), 100);
  EXPECT_EQ(table->GetIndex(nullptr), -1);

  // Content thrown as far as a float goes ends on the last window, however many rows that would be.
  table->Scroll(0, false);
  // Moving the content directly leaves the table to work out its window in the next frame. The
  // head index then stops at the lowest int32_t, while the first index is still held to the record
  // count.
  Cast<RectTransform>(content->GetTransform())->SetAnchoredPosition({0, 1e30f});
  Runtime::RunFrame();
  EXPECT_EQ(table->GetheadIndex(), INT32_MIN);
  EXPECT_EQ(table->GetcurrFirstIndex(), 100);
}

TEST_F(Table, ShortListsParkSpareViewsAndShowTheEmptyObject) {
  auto empty = New<SceneObject>("empty");
  empty->SetParent(root, false);
  table->emptyItem = empty;
  // The fraction is carried from frame to frame: a view is due at frames 2, 4 and 6, and the
  // integer division frame / 2 counts them. The count stops at 3 because the spare views have no
  // record to render.
  table->renderPerFrames = 0.5f;  // one view every second frame
  int rendered = 0;
  table->onItemRender = [&](Ref<ScrollRectItem>, int32_t, Any) { ++rendered; };
  Runtime::RunFrame();
  table->SetData(Any(int64_t{1}), 3);
  table->Refresh();
  EXPECT_FALSE(empty->IsActiveSelf());
  for (int frame = 1; frame <= 10; ++frame) {
    Runtime::RunFrame();
    EXPECT_EQ(rendered, std::min(frame / 2, 3)) << frame;
  }
  // A row (no columns): record i at x = 50 + 100 i; the two spare views wait off to the left.
  EXPECT_EQ(Views(), "0@50,-25 1@150,-25 2@250,-25 3@-10000,0 4@-10000,0");

  table->SetData(Any(int64_t{1}), 0);
  table->Refresh();
  EXPECT_TRUE(empty->IsActiveSelf());
}

TEST_F(Table, UpListsGrowAboveTheirTop) {
  table->columns = 2;
  table->direction = ScrollRectTable::Direction::Up;
  // Horizontally a cell takes 100 + 10, vertically 50 + 5. The columns stand at x = 60 and 170 and
  // the rows at y = 30 and 85, positive because the list grows upwards. Three records in two
  // columns fill two rows, and the height is negative for the same reason.
  table->padding = {10, 5};
  table->renderPerFrames = 10;
  Runtime::RunFrame();
  table->SetData(Any(int64_t{1}), 3);
  EXPECT_FLOAT_EQ(Cast<RectTransform>(content->GetTransform())->GetRect().height, -(5 + 55 * 2));
  table->Refresh();
  Runtime::RunFrame();
  EXPECT_EQ(Views(), "0@60,30 1@170,30 2@60,85 3@-10000,0 4@-10000,0");
}

TEST_F(Table, ScriptsInsertAndRemoveRecordsAndGetThemBack) {
  // Indices are zero-based and both calls return the index they acted on, or -1 for none. The
  // table goes from ab to abz, yabz and then ybz, always in the script's own Lua table, as
  // rawequal shows. GetDataFromIndex(0) therefore reads records[1], and gives nil for the plain
  // string after it.
  const std::string result = RunFrames(R"(
    coroutine.yield()
    local records = {"a", "b"}
    list.data = records
    local log = {list.recordCount}
    log[#log + 1] = list:InsertData("z", -1)   -- appends
    log[#log + 1] = list:InsertData("y", 0)
    log[#log + 1] = list:RemoveDataAt(list.recordCount)   -- out of range: nothing
    log[#log + 1] = list:RemoveDataAt(1)
    log[#log + 1] = table.concat(records, "")
    log[#log + 1] = list.recordCount
    assert(rawequal(list.data, records))
    records[1] = {id = 7}
    log[#log + 1] = list:GetDataFromIndex(0).id
    log[#log + 1] = tostring(list:GetDataFromIndex(1))   -- not a table
    return table.concat(log, " ")
  )");
  EXPECT_EQ(result, "2 2 0 -1 1 ybz 3 7 nil");
}

TEST_F(Table, ADestroyedTableDisposesOfItsViewsWhileTheyStillExist) {
  table->renderPerFrames = 5;
  Runtime::RunFrame();
  table->SetData(Any(int64_t{1}), 10);
  table->Refresh();
  Runtime::RunFrame();
  std::vector<int32_t> positions;
  bool viewsAlive = true;
  // The callback writes to locals of this test, so the table has to be destroyed inside the body,
  // before they go out of scope. The positions it receives count from 1.
  table->onItemDispose = [&](Ref<ScrollRectItem> item, int32_t position) {
    positions.push_back(position);
    viewsAlive = viewsAlive && item && item->Owner();
  };
  EngineObject::DestroyNow(content);
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(viewsAlive);
}

TEST(ScrollRectItem, SlotsByNameAndPosition) {
  auto object = New<SceneObject>("row");
  auto item = object->AddComponent<ScrollRectItem>();
  auto icon = New<SceneObject>("icon");
  // Names and objects are paired by their place in the two lists, so they must be added in step.
  // Look-up by number counts from 1, as in Lua, so 0 finds nothing.
  item->names.Add("icon");
  item->monos.Add(icon);
  EXPECT_EQ(item->Get("icon"), icon);
  EXPECT_EQ(item->Get(1), icon);
  EXPECT_FALSE(item->Get("missing"));
  EXPECT_FALSE(item->Get(0));
  EngineObject::DestroyNow(object);
}

}  // namespace
}  // namespace UI::CanvasExtend
