#pragma once
// ScrollRectTable: a long list or grid of script records shown through a small pool of recycled item views.
//
// Only `pageSize` views ever exist. Each shows one record index at a time; when the scroll offset moves the window
// of visible indices, the views whose index left it are handed to the indices that entered it. The scripts fill a
// view in `onItemRender`; the table places the views, sizes the content, spreads the rendering over frames and
// plays a short entry animation. Host operations take 0-based record indices; every call into the scripts passes
// 1-based ones, so record i is the script table's entry i + 1.
//
//   list.onItemRender = function(item, index, record) item:Get("name").text = record.name end
//   list:SetData(records, #records)
//   list:Refresh()

#include <cstdint>
#include <deque>
#include <string>

#include "core/any.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "ui/scroll_rect_item.h"

namespace Orrin::Bridge {
class LuaMachine;
}

namespace UI::CanvasExtend {

using namespace Orrin;

class ScrollRectTable : public Engine::Component {
  ORRIN_CLASS(ScrollRectTable, Engine::Component);

 public:
  /// `Down` lists grow downward from the top of the content, `Up` lists upward.
  enum class Direction : int32_t { Down = 0, Up = 1 };
  /// The entry animation of a view that is placed.
  enum class ANIM_TYPE : int32_t { none = 0, scale = 1, rightToLeft = 2, downToUp = 3 };

  using RenderFunc = Callback<void(Ref<ScrollRectItem>, int32_t, Any)>;
  using DisposeFunc = Callback<void(Ref<ScrollRectItem>, int32_t)>;

  /// How far the entry animations move and how long they take.
  static constexpr float kAnimSeconds = 0.2f;
  static constexpr float kRiseDistance = 200.0f;
  static constexpr float kSlideDistance = 100.0f;
  static constexpr float kStartScale = 0.8f;
  /// Where a view waits, off to the left, until it is rendered.
  static constexpr float kParkedX = -10000.0f;

  ScrollRectTable() = default;

  /// The script chunks that count, insert and remove records; their lines end in "\r\n" as the content has them.
  static inline std::string DataInsertStr =
      "return function(data,index,script)\r\n"
      "      if script.data==nil then script.data={} end\r\n"
      "      table.insert(script.data,index,data)\r\n"
      "  end";
  static inline std::string DataRemoveStr =
      "return function(data,index,script)\r\n"
      "      table.remove(data,index)\r\n"
      "  end";
  static inline std::string DataGetLenStr =
      "onGetLen = function(data)\r\n"
      "      return data and #data\r\n"
      "  end";

  Direction direction = Direction::Down;
  /// The rectangle the scroll view moves; the table's own when unset at start.
  Ref<Engine::RectTransform> moveContainer;
  /// The template view; the first `ScrollRectItem` among the children when unset at start.
  Ref<ScrollRectItem> tileItem;
  /// Shown while there are no records.
  Ref<Engine::SceneObject> emptyItem;
  /// (item, index, record): fill the view with the record at the 1-based index.
  RenderFunc onItemRender;
  /// (item, position): the view, at its 1-based place in the pool, is about to be destroyed.
  DisposeFunc onItemDispose;
  /// (item, index, record or nil): the view is about to change what it shows. Unset, the view is parked instead.
  RenderFunc onPreRender;
  /// The number of views, and the length of the window.
  int32_t pageSize = 5;
  /// Views rendered per frame; below 1, one every 1 / `renderPerFrames` frames.
  float renderPerFrames = 1.0f;
  /// 0 lays the records out as one row; n > 0 as a grid of n columns.
  int32_t columns = 0;
  /// The gap left of and between columns (x), above and between rows (y).
  Engine::Vector2 padding;
  /// An item size over the template's: x a width (a fraction of the table's width up to 1), y a height.
  Engine::Vector3 tileSize{0.0f, 0.0f, 1.0f};
  ANIM_TYPE anim = ANIM_TYPE::none;
  /// The head index of the previous frame.
  int32_t lastHeadIndex = 0;
  /// The pool of views, and the 0-based record each shows (-1 for a free one).
  List<Ref<ScrollRectItem>> repositionTileList;
  List<int32_t> repositionTileIndexList;
  /// The anchored position of the content at start.
  Engine::Vector3 beginPosition;
  /// The content's anchored position, and the scroll offset from the start, as of this frame.
  Engine::Vector3 currPosition;
  Engine::Vector3 dtmove;
  bool mStarted = false;
  /// Accumulates fractional render rates.
  float renderframs = 0.0f;

  /// The records: a script table.
  PROPERTY SCRIPT_NAME(data) Any Getdata();
  PROPERTY SCRIPT_NAME(data) void Setdata(Any value);
  PROPERTY SCRIPT_NAME(recordCount) int32_t GetrecordCount();
  PROPERTY SCRIPT_NAME(recordCount) void SetrecordCount(int32_t value);
  /// The first index that the scroll offset gives in this frame.
  PROPERTY SCRIPT_NAME(headIndex) int32_t GetheadIndex();
  /// The first record of the window, 0-based.
  PROPERTY SCRIPT_NAME(currFirstIndex) int32_t GetcurrFirstIndex();
  PROPERTY SCRIPT_NAME(itemRect) Engine::Rect GetitemRect();
  /// The views waiting to be rendered, and the records they are to show.
  PROPERTY SCRIPT_NAME(preRenderList) List<Ref<ScrollRectItem>> GetpreRenderList();
  PROPERTY SCRIPT_NAME(preRepositionIntList) List<int32_t> GetpreRepositionIntList();
  /// The script host's machine while its manager is alive, else null.
  HOST_ONLY static Bridge::LuaMachine* GetluaEnv();

  /// Stores the records and their count without asking the scripts; renders nothing until `Refresh`.
  void SetData(Any data, int32_t len);
  /// Re-renders a range of records; with no range, scrolls back to the start and re-renders the first window.
  void Refresh(int32_t begin = -1, int32_t end = -1);
  /// Re-renders the record that the view shows.
  void Refresh(Ref<ScrollRectItem> item);
  /// Moves the content so that the record comes first; the window follows in the next frame.
  void ScrollTo(int32_t index);
  /// Inserts a record before the 0-based index (appends when out of range); returns the index used.
  int32_t InsertData(Any item, int32_t index);
  /// Removes a record; -1 when the index is out of range.
  int32_t RemoveDataAt(int32_t index);
  /// Removes the record that the view shows; returns its index, or the view's negative one unchanged.
  int32_t RemoveChild(Ref<ScrollRectItem> item);
  /// The record the view shows; -1 when it is free or not one of this table's views.
  int32_t GetIndex(Ref<ScrollRectItem> item);
  /// The record at the 0-based index, when it is a table.
  Any GetDataFromIndex(int32_t index);
  /// Pre-renders every view as its pool position and frees them all.
  void Clear();
  void ClearPreRenderList();
  /// Disposes of every view and forgets `onItemRender`.
  void ItemsDispose();
  void OnItemsDispose();
  /// Tells the scripts, then destroys the view's object at once.
  void ItemDispose(Ref<ScrollRectItem> item, int32_t index);

  // The steps of the table, in the order a frame uses them.
  void CalcBounds();
  /// Counts the records through the scripts and sizes the content.
  void CalcPage();
  /// Sizes the content for `itemCount` records.
  void SetRangeSymbol(int32_t itemCount);
  /// Moves the window to start at `newHead`.
  void Scroll(int32_t newHead, bool force);
  void PreRefresh(int32_t i, int32_t newHeadIndex, int32_t currIndex, bool force = false);
  void DoRefresh(int32_t begin, int32_t end);
  /// Picks the view showing `currIndex` (or a free one) for record `newIndex` and queues it.
  Ref<ScrollRectItem> GetItemAndSetPreRender(int32_t currIndex, int32_t newIndex);
  void PreRender(Ref<ScrollRectItem> item, int32_t index);
  /// Parks the view off to the left.
  void onLocalPreRender(Ref<ScrollRectItem> item, int32_t index);
  /// Renders the next queued view.
  void Render();
  /// Renders this frame's share of the queue.
  void RenderItem();
  void SetPosition(Ref<Engine::RectTransform> trans, int32_t index);
  void CheckShowEmpty();

  void OnStart() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  /// The record at the 0-based index, or null beyond the count.
  HOST_ONLY Any Record(int32_t index);
  /// Runs the insert or remove chunk's function with these arguments; false without a machine.
  HOST_ONLY void RunDataChunk(bool insert, const Any& first, int32_t index);

  Any data_;
  int32_t recordCount_ = 0;
  int32_t headIndex_ = 0;
  int32_t currFirstIndex_ = 0;
  Engine::Rect itemRect_;
  HOST_ONLY std::deque<Ref<ScrollRectItem>> preRenderList_;
  HOST_ONLY std::deque<int32_t> preRepositionIntList_;
};

}  // namespace UI::CanvasExtend
