/*
 * Shows a long list of script records with a small pool of item views. Each update turns the
 * content's offset into the index of the first visible record, and Scroll queues views for the
 * records that enter the window; the late update works through that queue, placing each view and
 * handing it to the render callback. The pool and its index list run in step, as do the two
 * queues, so each pair must be changed together. Indices are zero-based here and one-based towards
 * the scripts. Changing the data recounts the records and resizes the content, but CalcPage queues
 * no views, so showing the change takes a Refresh or a scroll.
 */
#include "ui/lists/scroll_rect_table.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/scene_object_pool.h"
#include "bridge/lua_machine.h"
#include "bridge/script_table.h"
#include "core/log.h"
#include "engine/canvas/tween.h"
#include "engine/math/functions.h"
#include "script/lua_manager.h"

namespace UI::CanvasExtend {

namespace {

/// The compiled chunks, shared by every table. Each remembers the machine it was compiled in, so a chunk of a
/// machine that has gone is never called; the cache itself is never freed, so it outlives every table.
struct Chunks {
  // The machine pointers serve as identity marks: they are compared with the current machine and
  // not called through.
  Bridge::LuaMachine* insertMachine = nullptr;
  Bridge::LuaRef onDataInsert;
  Bridge::LuaMachine* removeMachine = nullptr;
  Bridge::LuaRef onDataRemove;
  Bridge::LuaMachine* lengthMachine = nullptr;
  Bridge::LuaRef onGetLen;
};

Chunks& SharedChunks() {
  static Chunks* chunks = new Chunks();
  return *chunks;
}

// Rounds towards zero, so -2.7 gives -2 and the head index changes after a full step of movement.
int32_t TruncToInt(float value) { return Engine::SaturatingInt(std::trunc(value)); }

}  // namespace

// ---- properties -----------------------------------------------------------------------------------------------

Any ScrollRectTable::Getdata() {
  HOOK(Getdata);
  return data_;
}

void ScrollRectTable::Setdata(Any value) {
  HOOK(Setdata, value);
  data_ = std::move(value);
  Clear();
  // The item size must be known before CalcPage, which sizes the content from it.
  CalcBounds();
  CalcPage();
}

int32_t ScrollRectTable::GetrecordCount() {
  HOOK(GetrecordCount);
  return recordCount_;
}

// Stores the count alone; the content keeps its size until SetRangeSymbol runs.
void ScrollRectTable::SetrecordCount(int32_t value) {
  HOOK(SetrecordCount, value);
  recordCount_ = value;
}

int32_t ScrollRectTable::GetheadIndex() {
  HOOK(GetheadIndex);
  return headIndex_;
}

int32_t ScrollRectTable::GetcurrFirstIndex() {
  HOOK(GetcurrFirstIndex);
  return currFirstIndex_;
}

Engine::Rect ScrollRectTable::GetitemRect() {
  HOOK(GetitemRect);
  return itemRect_;
}

// Gives a copy, so a caller that changes the list leaves the render queue as it is.
List<Ref<ScrollRectItem>> ScrollRectTable::GetpreRenderList() {
  HOOK(GetpreRenderList);
  List<Ref<ScrollRectItem>> items;
  for (const Ref<ScrollRectItem>& item : preRenderList_) items.Add(item);
  return items;
}

List<int32_t> ScrollRectTable::GetpreRepositionIntList() {
  HOOK(GetpreRepositionIntList);
  List<int32_t> indices;
  for (int32_t index : preRepositionIntList_) indices.Add(index);
  return indices;
}

// Null while there is no script manager, so callers test the result before using it.
Bridge::LuaMachine* ScrollRectTable::GetluaEnv() {
  Ref<Orrin::Script::LuaManager> manager = Orrin::Script::LuaManager::GetInstance();
  return manager ? manager->luaEnv : nullptr;
}

// ---- data -----------------------------------------------------------------------------------------------------

void ScrollRectTable::SetData(Any data, int32_t len) {
  HOOK(SetData, data, len);
  data_ = std::move(data);
  Clear();
  CalcBounds();
  recordCount_ = len;
  // The caller's length is taken as it is, without asking the script to count; it alone decides
  // how many records are laid out.
  SetRangeSymbol(recordCount_);
}

// An index outside the record count, or data that is no script table, gives null. Index 0 reads
// entry 1 of the Lua table.
Any ScrollRectTable::Record(int32_t index) {
  if (index < 0 || index >= recordCount_) return nullptr;
  Ref<Bridge::ScriptTable> table = Bridge::ScriptTable::Of(data_);
  if (!table) return nullptr;
  return table->Table().Get(static_cast<int64_t>(index) + 1).As<Any>();
}

Any ScrollRectTable::GetDataFromIndex(int32_t index) {
  HOOK(GetDataFromIndex, index);
  Ref<Bridge::ScriptTable> table = Bridge::ScriptTable::Of(data_);
  if (!table) return nullptr;
  // The index is not checked against the count here, so it is widened before adding one, which
  // keeps INT32_MAX from overflowing. Unlike Record, this returns an entry only if it is itself a
  // table.
  Any entry = table->Table().Get(static_cast<int64_t>(index) + 1).As<Any>();
  return Bridge::ScriptTable::Of(entry) ? entry : Any();
}

void ScrollRectTable::CalcPage() {
  HOOK(CalcPage);
  // Starting from zero means that null data, a missing machine or an empty answer from the script
  // all give an empty list.
  recordCount_ = 0;
  if (!data_.IsNull()) {
    Chunks& chunks = SharedChunks();
    Bridge::LuaMachine* machine = GetluaEnv();
    // The length function is defined and fetched again when the machine differs from the
    // remembered one; otherwise the cached function serves every table.
    if (machine && chunks.lengthMachine != machine) {
      machine->Run(DataGetLenStr, "Init");
      chunks.onGetLen = machine->Global("onGetLen");
      chunks.lengthMachine = machine;
    }
    if (machine && chunks.onGetLen) {
      Bridge::LuaRef count = chunks.onGetLen.Call<Bridge::LuaRef>(data_);
      if (count) recordCount_ = count.As<int32_t>();
    }
  }
  SetRangeSymbol(recordCount_);
}

void ScrollRectTable::RunDataChunk(bool insert, const Any& first, int32_t index) {
  Bridge::LuaMachine* machine = GetluaEnv();
  if (!machine) return;
  Chunks& chunks = SharedChunks();
  // References to the shared slots, so the assignments below update the cache for the other tables
  // as well.
  Bridge::LuaMachine*& compiledIn = insert ? chunks.insertMachine : chunks.removeMachine;
  Bridge::LuaRef& chunk = insert ? chunks.onDataInsert : chunks.onDataRemove;
  if (!chunk || compiledIn != machine) {
    chunk = machine->Compile(insert ? DataInsertStr : DataRemoveStr, insert ? "onDataInsert" : "onDataRemove");
    compiledIn = machine;
  }
  // The chunk returns the function that changes the records; it is applied with the same arguments.
  Bridge::LuaRef apply = chunk.Call<Bridge::LuaRef>();
  // The first argument is the new record for an insertion and the whole data for a removal. Index
  // 0 is sent as 1.
  if (apply) apply.Call(first, static_cast<int64_t>(index) + 1, Ref<ScrollRectTable>(this));
}

int32_t ScrollRectTable::InsertData(Any item, int32_t index) {
  HOOK(InsertData, item, index);
  // Anything out of range appends: with 5 records, -1, 5 and 9 all become 5. The corrected index
  // is what the caller gets back.
  if (index < 0 || index >= recordCount_) index = recordCount_;
  RunDataChunk(true, item, index);
  CalcPage();
  return index;
}

int32_t ScrollRectTable::RemoveDataAt(int32_t index) {
  HOOK(RemoveDataAt, index);
  // A bad index leaves the data alone and is reported as -1.
  if (index < 0 || index >= recordCount_) return -1;
  RunDataChunk(false, data_, index);
  CalcPage();
  return index;
}

int32_t ScrollRectTable::RemoveChild(Ref<ScrollRectItem> item) {
  HOOK(RemoveChild, item);
  const int32_t index = GetIndex(item);
  if (index < 0) return index;
  return RemoveDataAt(index);
}

// Finds the record a view is assigned to by its slot in the pool. The answer is -1 both for a view
// outside the pool and for a free one, since free slots store -1.
int32_t ScrollRectTable::GetIndex(Ref<ScrollRectItem> item) {
  HOOK(GetIndex, item);
  for (int32_t i = 0; i < repositionTileList.Count(); ++i)
    if (repositionTileList[i] == item) return repositionTileIndexList[i];
  return -1;
}

// ---- layout ---------------------------------------------------------------------------------------------------

void ScrollRectTable::CalcBounds() {
  HOOK(CalcBounds);
  if (!tileItem) return;
  Ref<Engine::RectTransform> tile = Cast<Engine::RectTransform>(tileItem->GetTransform());
  if (!tile) return;
  constexpr float kStretched = 0.001f;
  const Engine::Vector2 size = tile->GetRect().Size();
  float width = size.x;
  // A tile width above 0 and up to 1 is a fraction of the table's own width: 0.5 in a table 400
  // wide gives 200, and the template is resized to match. A value above 1 is the width itself, and
  // zero or less keeps the template's width.
  if (tileSize.x > 0.0f && tileSize.x <= 1.0f) {
    Ref<Engine::RectTransform> own = Cast<Engine::RectTransform>(GetTransform());
    width = (own ? own->GetRect().width : 0.0f) * tileSize.x;
    tile->SetSize({width, size.y});
  } else if (tileSize.x > 1.0f) {
    width = tileSize.x;
  }
  // Height has no fractional form: any positive value is taken as units.
  float height = tileSize.y > 0.0f ? tileSize.y : size.y;
  if (moveContainer) {
    const Engine::Rect content = moveContainer->GetRect();
    // Anchors that span the parent to within a thousandth count as stretched. In a single column
    // such a tile takes the content's width, in a single row (columns of 0) its height, overriding
    // the size worked out above.
    if (columns == 1 && 1.0f - (tile->AnchorMax().x - tile->AnchorMin().x) <= kStretched) {
      width = content.width;
      if (height <= 0.0f) height = content.height;
    } else if (columns == 0 && 1.0f - (tile->AnchorMax().y - tile->AnchorMin().y) <= kStretched) {
      height = content.height;
      if (width <= 0.0f) width = content.width;
    }
  }
  itemRect_ = Engine::Rect(0.0f, 0.0f, width, height);
}

void ScrollRectTable::SetRangeSymbol(int32_t itemCount) {
  HOOK(SetRangeSymbol, itemCount);
  if (!moveContainer) return;
  const float w = itemRect_.width, h = itemRect_.height, px = padding.x, py = padding.y;
  float width = 0.0f, height = 0.0f;
  if (columns == 0) {
    width = px + (w + px) * static_cast<float>(itemCount);
    height = h + 2.0f * py;
  } else if (columns > 0) {
    // A partly filled row counts as a whole one: 7 items in 3 columns make 3 rows. With a height
    // of 50 and padding of 10 that is 10 + 60 * 3 = 190.
    const int32_t rows = itemCount / columns + (itemCount % columns != 0 ? 1 : 0);
    width = px + (w + px) * static_cast<float>(columns);
    height = py + (h + py) * static_cast<float>(rows);
    if (direction == Direction::Up) height = -height;
  }
  // The pivot at the top left matches SetPosition, which counts x to the right from 0 and, for
  // Down, y downwards from 0.
  moveContainer->SetPivot({0.0f, 1.0f});
  moveContainer->SetSize({width, height});
}

void ScrollRectTable::SetPosition(Ref<Engine::RectTransform> trans, int32_t index) {
  HOOK(SetPosition, trans, index);
  if (!trans) return;
  Ref<Engine::SceneObject> self = Owner();
  if (trans->Owner()->GetParent() != self) trans->Owner()->SetParent(self, false);
  const float w = itemRect_.width, h = itemRect_.height, px = padding.x, py = padding.y;
  float x = 0.0f, y = 0.0f;
  if (columns > 0) {
    // Index 5 in 2 columns is row 2, column 1. With tiles of 100 by 50 and padding of 10, Down
    // gives x = 10 + 110 + 50 = 170 and y = -25 - 120 - 10 = -155. The half sizes make this the
    // centre of the cell.
    const int32_t row = index / columns, column = index % columns;
    x = px + (w + px) * static_cast<float>(column) + w / 2.0f;
    y = direction == Direction::Down ? -(h / 2.0f) - (h + py) * static_cast<float>(row) - py
                                     : py + (h + py) * static_cast<float>(row) + h / 2.0f;
  } else {
    x = px + (w + px) * static_cast<float>(index) + w / 2.0f;
    y = -py - h / 2.0f;
  }
  // Depth is carried over, so placing a view does not change its z.
  const float z = trans->LocalPosition().z;
  const Engine::Vector3 target{x, y, z};
  try {
    switch (anim) {
      case ANIM_TYPE::downToUp:
        trans->SetLocalPosition({x, y - kRiseDistance, z});
        Engine::Tween::MoveTo(trans, target, kAnimSeconds, Engine::Ease::OutQuart);
        break;
      case ANIM_TYPE::rightToLeft:
        trans->SetLocalPosition({x - kSlideDistance, y, z});
        Engine::Tween::MoveTo(trans, target, kAnimSeconds, Engine::Ease::OutQuart);
        break;
      case ANIM_TYPE::scale:
        trans->SetLocalPosition(target);
        // The tween ends at a scale of one, whatever scale the template had.
        trans->SetLocalScale({kStartScale, kStartScale, kStartScale});
        Engine::Tween::ScaleTo(trans, Engine::Vector3::One(), kAnimSeconds, Engine::Ease::OutBack);
        break;
      case ANIM_TYPE::none: trans->SetLocalPosition(target); break;
    }
  } catch (const std::exception& error) {
    // A tween that fails to start would leave the view at its offset starting point, so it is put
    // straight at its place.
    trans->SetLocalPosition(target);
    LogWarning(std::string("ScrollRectTable tween: ") + error.what());
  }
}

// ---- scrolling and rendering ----------------------------------------------------------------------------------

void ScrollRectTable::ScrollTo(int32_t index) {
  HOOK(ScrollTo, index);
  if (!moveContainer || columns < 0) return;
  if (index < 0) index = 0;
  const float w = itemRect_.width, h = itemRect_.height, px = padding.x, py = padding.y;
  if (columns == 0) {
    moveContainer->SetLocalPosition(
        {beginPosition.x - (w + px) * static_cast<float>(index), beginPosition.y, beginPosition.z});
    return;
  }
  // The division is done in integers before the cast, so each index of a row scrolls to the same
  // place: 3, 4 and 5 in 3 columns are all row 1.
  const float row = static_cast<float>(index / columns);
  const float y = direction == Direction::Down ? std::fabs(py + (h + py) * row + beginPosition.y)
                                               : beginPosition.y - ((h + py) * row + h + py);
  moveContainer->SetLocalPosition({beginPosition.x, y, beginPosition.z});
}

void ScrollRectTable::Scroll(int32_t newHead, bool force) {
  HOOK(Scroll, newHead, force);
  // The head may equal the record count, which gives a window past the last record; Render drops
  // such indices.
  newHead = std::clamp(newHead, 0, std::max(recordCount_, 0));
  if (newHead == currFirstIndex_ && !force) return;
  for (int32_t i = newHead; i < newHead + pageSize; ++i) PreRefresh(i, newHead, currFirstIndex_, force);
  // Updated after the loop, because PreRefresh compares each index with the old window to see
  // which records were already shown.
  currFirstIndex_ = newHead;
}

void ScrollRectTable::PreRefresh(int32_t i, int32_t newHeadIndex, int32_t currIndex, bool force) {
  HOOK(PreRefresh, i, newHeadIndex, currIndex, force);
  // The pool grows by at most one view per call until it holds a page. New views enter with index
  // -1, which marks them free.
  if (repositionTileList.Count() < pageSize && tileItem) {
    Ref<Engine::SceneObject> copy = Engine::SceneObject::Copy(tileItem->Owner(), Owner());
    Ref<ScrollRectItem> view = copy->FindComponent<ScrollRectItem>();
    if (view) {
      repositionTileList.Add(view);
      repositionTileIndexList.Add(-1);
    }
  }
  // A record inside both the old and the new window keeps its view, unless a redraw is forced.
  if (i >= currIndex && i < currIndex + pageSize && !force) return;
  // Entering and leaving indices pair up from the two ends of the window.
  const int32_t leaving = newHeadIndex == currIndex ? i : newHeadIndex + currIndex + pageSize - 1 - i;
  // With a page of 5 and the head going from 0 to 2, records 5 and 6 enter and take the views of 1
  // and 0. When the head stays, a record looks for its own view.
  if (Ref<ScrollRectItem> view = GetItemAndSetPreRender(leaving, i)) PreRender(view, i);
}

// Prefers the view that shows the leaving record, then any free one. With neither, the result is
// null and the record is not queued.
Ref<ScrollRectItem> ScrollRectTable::GetItemAndSetPreRender(int32_t currIndex, int32_t newIndex) {
  HOOK(GetItemAndSetPreRender, currIndex, newIndex);
  int32_t chosen = -1;
  for (int32_t k = 0; k < repositionTileIndexList.Count() && chosen < 0; ++k)
    if (repositionTileIndexList[k] == currIndex) chosen = k;
  for (int32_t k = 0; k < repositionTileIndexList.Count() && chosen < 0; ++k)
    if (repositionTileIndexList[k] == -1) chosen = k;
  if (chosen < 0) return nullptr;
  // The slot is reassigned when queued, not when drawn, so the next record of the same pass cannot
  // claim this view.
  repositionTileIndexList[chosen] = newIndex;
  Ref<ScrollRectItem> view = repositionTileList[chosen];
  // Older entries for the same view stay queued. Being first in, they are drawn first, and the
  // latest index wins.
  preRenderList_.push_back(view);
  preRepositionIntList_.push_back(newIndex);
  return view;
}

// Prepares a view while it waits for Render. A script handler replaces the default parking
// entirely, so hiding the old content is then up to it.
void ScrollRectTable::PreRender(Ref<ScrollRectItem> item, int32_t index) {
  HOOK(PreRender, item, index);
  if (onPreRender) {
    onPreRender(item, index + 1, Record(index));
  } else {
    onLocalPreRender(item, index);
  }
}

void ScrollRectTable::onLocalPreRender(Ref<ScrollRectItem> item, int32_t index) {
  HOOK(onLocalPreRender, item, index);
  if (!item) return;
  Ref<Engine::Transform> transform = item->GetTransform();
  Engine::Vector3 at = transform->LocalPosition();
  // Moves the view sideways alone, out of the way until SetPosition gives it its real place.
  transform->SetLocalPosition({kParkedX, at.y, at.z});
}

void ScrollRectTable::Render() {
  HOOK(Render);
  if (preRepositionIntList_.empty() || preRenderList_.empty()) return;
  Ref<ScrollRectItem> view = preRenderList_.front();
  const int32_t index = preRepositionIntList_.front();
  preRenderList_.pop_front();
  preRepositionIntList_.pop_front();
  // The entry is already off the queue, so a record past the end just uses up one turn: with 3
  // records and a page of 5, indices 3 and 4 are dropped here.
  if (index + 1 > recordCount_ || !view) return;
  Ref<Engine::RectTransform> rect = view->rectTransform;
  if (!rect) rect = Cast<Engine::RectTransform>(view->GetTransform());
  SetPosition(rect, index);
  if (onItemRender) onItemRender(view, index + 1, Record(index));
}

void ScrollRectTable::RenderItem() {
  HOOK(RenderItem);
  // A rate below one spreads a view over several frames: 0.25 draws one on every fourth call. The
  // sum restarts from zero, so 0.4 draws on every third.
  if (renderPerFrames < 1.0f) {
    renderframs += renderPerFrames;
    if (renderframs >= 1.0f) {
      renderframs = 0.0f;
      Render();
    }
    return;
  }
  int32_t rendered = 0;
  // At least one view is drawn, and a fractional rate rounds up: 2.5 draws three while the queue
  // lasts.
  do {
    Render();
    ++rendered;
  } while (renderPerFrames > static_cast<float>(rendered) && !preRepositionIntList_.empty());
}

void ScrollRectTable::Refresh(int32_t begin, int32_t end) {
  HOOK(Refresh, begin, end);
  // Before OnStart the resting position has not been read, so there is nothing to scroll back to.
  if (!mStarted) return;
  if (begin < 0) {
    if (moveContainer) moveContainer->SetAnchoredPosition({beginPosition.x, beginPosition.y});
    currFirstIndex_ = 0;
    // Dropped entries are not lost: their views keep their indices, and the forced scroll below
    // queues them again.
    ClearPreRenderList();
    // Views still showing records beyond the first window are freed, or a list scrolled away would find none to
    // reuse and stay blank; the head of the last frame goes back too, so scrolling to the old place is seen.
    for (int32_t k = 0; k < repositionTileIndexList.Count(); ++k)
      if (repositionTileIndexList[k] >= pageSize) repositionTileIndexList[k] = -1;
    lastHeadIndex = 0;
    Scroll(0, true);
  } else {
    // The start is held within the visible window: with the head at 10 and a page of 5, 3 becomes
    // 10 and 40 becomes 15.
    if (begin < currFirstIndex_) begin = currFirstIndex_;
    if (begin > currFirstIndex_ + pageSize) begin = currFirstIndex_ + pageSize;
    if (end == -1) end = std::min(begin + pageSize, recordCount_);
    DoRefresh(begin, end);
  }
  CheckShowEmpty();
}

void ScrollRectTable::Refresh(Ref<ScrollRectItem> item) {
  HOOK(Refresh, item);
  const int32_t index = GetIndex(item);
  // Passing the same head twice makes PreRefresh pick the view that already shows this record.
  if (index >= 0) PreRefresh(index, currFirstIndex_, currFirstIndex_, true);
}

void ScrollRectTable::DoRefresh(int32_t begin, int32_t end) {
  HOOK(DoRefresh, begin, end);
  // The end is included, so it may name the index just past the last record; Render drops that
  // one.
  for (int32_t i = begin; i <= end; ++i)
    if (i >= currFirstIndex_) PreRefresh(i, currFirstIndex_, currFirstIndex_, true);
}

void ScrollRectTable::CheckShowEmpty() {
  HOOK(CheckShowEmpty);
  if (emptyItem) emptyItem->SetActive(recordCount_ <= 0);
}

void ScrollRectTable::Clear() {
  HOOK(Clear);
  // The index passed here is the slot in the pool, not the record the view was showing.
  for (int32_t k = 0; k < repositionTileList.Count(); ++k) PreRender(repositionTileList[k], k);
  for (int32_t k = 0; k < repositionTileIndexList.Count(); ++k) repositionTileIndexList[k] = -1;
}

void ScrollRectTable::ClearPreRenderList() {
  HOOK(ClearPreRenderList);
  preRenderList_.clear();
  preRepositionIntList_.clear();
}

void ScrollRectTable::ItemsDispose() {
  HOOK(ItemsDispose);
  OnItemsDispose();
}

void ScrollRectTable::OnItemsDispose() {
  HOOK(OnItemsDispose);
  // The pool is walked over a copy: a script's dispose handler may call back into the table.
  std::vector<Ref<ScrollRectItem>> views;
  for (const Ref<ScrollRectItem>& view : repositionTileList) views.push_back(view);
  for (size_t k = 0; k < views.size(); ++k) ItemDispose(views[k], static_cast<int32_t>(k));
  // The lists are emptied after the dispose callbacks, so a handler can still look up a view's
  // index in them.
  repositionTileList.Clear();
  repositionTileIndexList.Clear();
  ClearPreRenderList();
  // The render callback goes with the views and must be set again before the table is reused.
  onItemRender = nullptr;
}

void ScrollRectTable::ItemDispose(Ref<ScrollRectItem> item, int32_t index) {
  HOOK(ItemDispose, item, index);
  // Called before the object is destroyed, so the script can still reach the view.
  if (onItemDispose) onItemDispose(item, index + 1);
  if (!item) return;
  Ref<Engine::SceneObject> object = item->Owner();
  Base::SceneObjectPool::CheckRef(object);
  Engine::EngineObject::DestroyNow(object);
}

// ---- frame ----------------------------------------------------------------------------------------------------

void ScrollRectTable::OnStart() {
  HOOK(OnStart);
  mStarted = true;
  if (!moveContainer) moveContainer = Cast<Engine::RectTransform>(GetTransform());
  Ref<Engine::SceneObject> self = Owner();
  // The first child with an item component becomes the template, if none was assigned.
  for (int32_t k = 0; !tileItem && k < self->ChildCount(); ++k)
    tileItem = self->GetChild(k)->FindComponent<ScrollRectItem>();
  if (moveContainer) {
    const Engine::Vector2 at = moveContainer->AnchoredPosition();
    // The origin that later scroll offsets are measured from.
    beginPosition = {at.x, at.y, 0.0f};
    moveContainer->SetPivot({0.0f, 1.0f});
    // The template is prepared like a waiting view, which by default parks it out of sight.
    if (tileItem) PreRender(tileItem, 0);
  }
  CalcBounds();
  // Forced, because head 0 can already be the current one and an unforced call would then return
  // at once.
  if (!data_.IsNull()) Scroll(0, true);
}

void ScrollRectTable::OnUpdate() {
  HOOK(OnUpdate);
  if (!moveContainer || data_.IsNull()) return;
  const Engine::Vector2 at = moveContainer->AnchoredPosition();
  currPosition = {at.x, at.y, 0.0f};
  // For Down, content scrolled up by 130 from rest gives -130. With a step of 60 that is -2 rows,
  // in 3 columns a head of -6, which is passed to Scroll as 6.
  dtmove = direction == Direction::Down ? beginPosition - currPosition : beginPosition + currPosition;
  const float w = itemRect_.width, h = itemRect_.height;
  if (columns == 0) {
    const float step = w + padding.x;
    headIndex_ = step != 0.0f ? TruncToInt(dtmove.x / step) : 0;
    Scroll(headIndex_, false);
  } else if (columns > 0) {
    const float step = h + padding.y;
    // In a wide integer and saturated: a content thrown far away gives the last window, not an overflow.
    const int64_t rows = step != 0.0f ? TruncToInt(dtmove.y / step) : 0;
    headIndex_ = Engine::SaturatingInt(static_cast<double>(rows * columns));
    // A positive head means the content was pulled back beyond its start, and the window stays.
    // INT32_MIN has no positive counterpart, so INT32_MAX stands in and Scroll clamps it.
    if (headIndex_ != lastHeadIndex && headIndex_ <= 0)
      Scroll(headIndex_ == INT32_MIN ? INT32_MAX : -headIndex_, false);
  }
  lastHeadIndex = headIndex_;
}

void ScrollRectTable::OnLateUpdate() {
  HOOK(OnLateUpdate);
  // Runs after the updates, so a view queued by this frame's scrolling can be drawn in the same
  // frame.
  if (!preRepositionIntList_.empty()) RenderItem();
}

void ScrollRectTable::OnDestroy() {
  HOOK(OnDestroy);
  // Must come before the callbacks are cleared, since disposing the views still calls the dispose
  // callback.
  OnItemsDispose();
  data_ = nullptr;
  onItemDispose = nullptr;
  onPreRender = nullptr;
  Chunks& chunks = SharedChunks();
  // These slots are shared, so a table that lives on compiles its chunk again at its next
  // insertion or removal. The length function stays cached.
  chunks.onDataInsert = {};
  chunks.insertMachine = nullptr;
  chunks.onDataRemove = {};
  chunks.removeMachine = nullptr;
}

}  // namespace UI::CanvasExtend
