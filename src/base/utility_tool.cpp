/*
 * Collects helpers that keep little or no state between calls: a millisecond counter, text
 * differences, scene paths, a memory reading, plane geometry and the filling of marked fields with
 * scene objects. The text comparison works on UTF-16 units, cutting first the common beginning and
 * then as much of the common end as is left. Memory figures are read into one static record, which
 * the other memory methods then query. MakeEmbbedUI goes through the class information of its
 * target, so which fields it fills depends on their marks and not on code here.
 */
#include "base/utility_tool.h"

#include <algorithm>
#include <vector>

#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "core/regex.h"
#include "core/registry.h"
#include "core/text.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Base {

namespace {

/// Ticks at the first use of the tick counter.
int64_t StartTicks() {
  static const int64_t start = DateTime::UtcNow().Ticks();
  return start;
}

/// The length of the common end to cut from texts whose common beginning is `start` long: `end` counts the
/// places from the back to the first difference (0: none within the shortest text), so `end - 1` places agree;
/// that is shortened until it no longer reaches into the common beginning of any text.
size_t CommonEnd(size_t end, size_t start, const std::vector<std::u16string>& texts) {
  size_t common = end > 0 ? end - 1 : 0;
  // Without this limit the two cuts could overlap. For "aba" and "abba" the beginning "ab" and the
  // end "ba" both agree, but "aba" has only one unit left after its beginning, so one is cut from
  // the end and the results are "" and "b".
  for (const std::u16string& text : texts) common = std::min(common, text.size() - start);
  return common;
}

std::string Cut(const std::u16string& text, size_t start, size_t commonEnd) {
  return ToUtf8(text.substr(start, text.size() - commonEnd - start));
}

/// The first index below `shortest` at which a text differs from the first one, or 0.
size_t CommonStart(const std::vector<std::u16string>& texts, size_t shortest) {
  for (size_t i = 0; i < shortest; ++i) {
    for (const std::u16string& text : texts) {
      if (text[i] != texts[0][i]) return i;
    }
  }
  return 0;
}

/// The smallest place from the back, 1 to `shortest`, at which a text differs from the first one, or 0.
size_t FirstDifferenceFromEnd(const std::vector<std::u16string>& texts, size_t shortest) {
  for (size_t j = 1; j <= shortest; ++j) {
    for (const std::u16string& text : texts) {
      if (text[text.size() - j] != texts[0][texts[0].size() - j]) return j;
    }
  }
  return 0;
}

}  // namespace

int32_t UtilityTool::GetTickCount() {
  HOOK_STATIC(GetTickCount);
  // Read before the current time, so that the first call can't subtract a start taken later than
  // its own reading.
  const int64_t start = StartTicks();
  // The 32-bit result covers 2147483647 ms, about 24.8 days from the first use.
  return static_cast<int32_t>((DateTime::UtcNow().Ticks() - start) / DateTime::kTicksPerMillisecond);
}

int32_t UtilityTool::GetDiffStr(const std::string& v1, const std::string& v2, std::string& o1, std::string& o2) {
  HOOK_STATIC(GetDiffStr, v1, v2, o1, o2);
  // Equal texts are settled here, since CommonStart returns 0 both for a difference at the first
  // unit and for none at all.
  if (v1 == v2) {
    o1.clear();
    o2.clear();
    return -1;
  }
  const std::vector<std::u16string> texts{ToUtf16(v1), ToUtf16(v2)};
  const size_t shortest = std::min(texts[0].size(), texts[1].size());
  // "res_01_a" and "res_02_a" first differ at index 5 and, from the back, at place 3, so two units
  // are cut from the end. The outputs are "1" and "2" and the result is 5. If one text begins with
  // the other, as "ab" and "abc", start is 0 and both come back whole.
  const size_t start = CommonStart(texts, shortest);
  const size_t commonEnd = CommonEnd(FirstDifferenceFromEnd(texts, shortest), start, texts);
  o1 = Cut(texts[0], start, commonEnd);
  o2 = Cut(texts[1], start, commonEnd);
  LogInfo(Format("GetDiffStr:{0},{1},{2},{3},{4}", v1, v2, o1, o2, start));
  return static_cast<int32_t>(start);
}

void UtilityTool::GetDiffStrs(const List<std::string>& l2, List<std::string>& ol2) {
  HOOK_STATIC(GetDiffStrs, l2, ol2);
  if (l2.Count() == 0) throw ArgumentError("GetDiffStrs needs at least one text");
  std::vector<std::u16string> texts;
  for (const std::string& text : l2) texts.push_back(ToUtf16(text));
  size_t shortest = texts[0].size();
  for (const std::u16string& text : texts) shortest = std::min(shortest, text.size());
  ol2 = List<std::string>();
  // With an empty text among them nothing can be common, so the texts are returned as they are.
  if (shortest == 0) {
    for (const std::string& text : l2) ol2.Add(text);
    return;
  }
  const size_t start = CommonStart(texts, shortest);
  const size_t commonEnd = CommonEnd(FirstDifferenceFromEnd(texts, shortest), start, texts);
  // Results keep the order of the input. Texts that are all equal, or a single text, come back
  // whole, because no difference is found and both cuts are 0; GetDiffStr empties its outputs in
  // that case.
  for (const std::u16string& text : texts) ol2.Add(Cut(text, start, commonEnd));
}

std::string UtilityTool::CopyPathTo(const Ref<Engine::SceneObject>& sel, const Ref<Engine::SceneObject>& root) {
  HOOK_STATIC(CopyPathTo, sel, root);
  std::vector<std::string> names;
  Ref<Engine::SceneObject> node = sel;
  // Climbs from sel and includes root in the path. If root is null or no ancestor of sel, the
  // climb ends at the top of the scene or at the step limit. A null sel gives an empty path.
  for (int32_t step = 0; node && step < kMaxPathSteps; ++step) {
    names.push_back(node->Name());
    if (root && node == root) break;
    node = node->GetParent();
  }
  std::string path;
  // Names were gathered from the bottom up, so they are joined in reverse: C below B below root A
  // gives "A/B/C".
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += *name;
  }
  return path;
}

meminfo::meminf meminfo::minf;

bool meminfo::getMemInfoAndroid() {
  HOOK_STATIC(getMemInfoAndroid);
  const std::optional<std::string> text = TryReadAllText(path);
  if (!text) return false;
  static const struct {
    const char* key;
    int32_t meminf::*field;
  } kFields[] = {
      {"memtotal", &meminf::memtotal},   {"memfree", &meminf::memfree},   {"active", &meminf::active},
      {"inactive", &meminf::inactive},   {"cached", &meminf::cached},     {"swapcached", &meminf::swapcached},
      {"swaptotal", &meminf::swaptotal}, {"swapfree", &meminf::swapfree}, {"memavailable", &meminf::memavailable},
  };
  for (const std::string& line : Split(*text, "\n")) {
    // A line such as "MemTotal: 2048 kB" becomes "memtotal:2048kb", which makes the key comparable
    // with the table below.
    const std::string compact = Replace(ToLower(line), " ", "");
    const size_t colon = compact.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view key(compact.data(), colon);
    for (const auto& field : kFields) {
      // The whole key must match, so "active(anon)" does not overwrite active. None of the listed
      // keys contains a digit, so the first number mVal finds is the value. A field whose line is
      // absent keeps what an earlier reading stored.
      if (key == field.key) minf.*field.field = mVal(compact);
    }
  }
  return true;
}

int32_t meminfo::mVal(const std::string& s) {
  HOOK_STATIC(mVal, s);
  static const Regex digits("\\d+");
  const RegexMatch match = digits.Match(s);
  if (!match.Success()) return 0;
  // A number too large for 32 bits gives 0, the same as a text without digits.
  return TryParse<int32_t>(match.Value()).value_or(0);
}

int32_t meminfo::getAvailableMem() {
  HOOK_STATIC(getAvailableMem);
  constexpr int32_t kKilobytesPerMebibyte = 1024;
  return minf.memavailable / kKilobytesPerMebibyte;
}

bool meminfo::getMemInfo(bool useCache) {
  HOOK_STATIC(getMemInfo, useCache);
  // Reads nothing: it reports whether the stored record holds at least one whole mebibyte of
  // available memory, which is false before the first successful reading.
  if (useCache) return getAvailableMem() != 0;
  return getMemInfoAndroid();
}

}  // namespace Orrin::Base

namespace Common {

float Vector2Extension::Cross(Engine::Vector2 self, Engine::Vector2 other) {
  HOOK_STATIC(Cross, self, other);
  const float first = self.x * other.y;
  const float second = self.y * other.x;
  // Positive when other lies counter-clockwise of self with y pointing up: (1, 0) and (0, 1) give
  // 1. IsInConvex depends on this sign.
  return first - second;
}

bool MathUtil::IsConvexCCW(const Orrin::List<Engine::Vector2>& convex) {
  HOOK_STATIC(IsConvexCCW, convex);
  const int32_t n = convex.Count();
  if (n < 3) return false;
  for (int32_t i = 0; i < n; ++i) {
    const Engine::Vector2 p = convex[i];
    const Engine::Vector2 next = convex[(i + 1) % n];
    const Engine::Vector2 prev = convex[(i + n - 1) % n];
    if (Vector2Extension::Cross(next - p, prev - p) > 0.0f) return true;
  }
  return false;
}

bool MathUtil::IsInConvex(Engine::Vector2 point, const Orrin::List<Engine::Vector2>& convex) {
  HOOK_STATIC(IsInConvex, point, convex);
  const int32_t n = convex.Count();
  if (n < 3) throw Orrin::ArgumentError("Convex length must be equal or greater than 3!");
  const Engine::Vector2 origin = convex[0];
  const Engine::Vector2 p = point - origin;
  const Engine::Vector2 a = convex[1] - origin;
  const Engine::Vector2 b = convex[n - 1] - origin;
  const bool ccw = Vector2Extension::Cross(a, b) > 0.0f;
  // Rejects points outside the angle at the first vertex, for either winding. The strict
  // comparisons make borders depend on the winding: a point on one of the two edges at the first
  // vertex passes this test in a counter-clockwise polygon and fails it in a clockwise one.
  if (ccw == (Vector2Extension::Cross(p, a) > 0.0f) || ccw == (Vector2Extension::Cross(p, b) < 0.0f)) return false;
  // The wedge of the fan from the first vertex that holds the point. When no k qualifies the point lies in the
  // last wedge; taking the first one there would let points beyond the far edge in.
  int32_t k = n - 1;
  // Binary search for the first vertex whose ray from the origin has passed the point. It needs
  // the vertices in angular order around the first, which a convex polygon gives. In the square
  // (0,0), (2,0), (2,2), (0,2), the point (1, 0.5) stops at k = 2, and the edge from vertex 1 to 2
  // then decides.
  for (int32_t lo = 2, hi = n - 1; lo <= hi;) {
    const int32_t mid = (lo + hi) / 2;
    if (ccw == (Vector2Extension::Cross(p, convex[mid] - origin) > 0.0f)) {
      k = mid;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return ccw == (Vector2Extension::Cross(point - convex[k - 1], convex[k] - convex[k - 1]) < 0.0f);
}

}  // namespace Common

EmbbedUI::EmbbedUI(std::string key) : key(std::move(key)) {}

std::string EmbbedUI::EscapePath(const std::string& name) {
  HOOK_STATIC(EscapePath, name);
  const size_t last = name.rfind('_');
  if (last == std::string::npos) return name;
  // The part after the last underscore is dropped and the other underscores become path steps:
  // "Panel_Title_text" gives "Panel/Title". A name without an underscore is used unchanged.
  return Orrin::Replace(name.substr(0, last), "_", "/");
}

void EmbbedUI::MakeEmbbedUI(const Orrin::Any& target, const Orrin::Ref<Engine::SceneObject>& parent) {
  HOOK_STATIC(MakeEmbbedUI, target, parent);
  using namespace Orrin;
  const Ref<Object> c = target.Kind() == AnyKind::Object ? target.AsObject() : nullptr;
  if (!parent || !c) return;
  std::vector<const FieldInfo*> marked;
  // Goes from the object's own class up through its bases, so inherited marked fields are filled
  // too, after those of the derived class.
  for (const ClassInfo* cls = &ClassOf(*c); cls; cls = cls->Base()) {
    for (const FieldInfo& field : cls->fields) {
      if (field.IsStatic() || !field.write) continue;
      for (const MarkInfo& mark : field.marks) {
        if (std::string_view(mark.key) == "EmbbedUI") marked.push_back(&field);
      }
    }
  }
  if (marked.empty()) return;
  // The parent first, then its descendants depth first, inactive ones included; collected once for every field.
  std::vector<Ref<Engine::SceneObject>> nodes;
  std::vector<Ref<Engine::SceneObject>> pending{parent};
  while (!pending.empty()) {
    Ref<Engine::SceneObject> node = pending.back();
    pending.pop_back();
    nodes.push_back(node);
    // Pushed in reverse so that the first child is popped first; with children A and B, the whole
    // subtree of A is listed before B.
    for (int32_t i = node->ChildCount(); i-- > 0;) pending.push_back(node->GetChild(i));
  }
  for (const FieldInfo* field : marked) {
    std::string path;
    for (const MarkInfo& mark : field->marks) {
      if (std::string_view(mark.key) == "EmbbedUI") path = mark.value;
    }
    // A path given in the mark wins; the field name is only the fallback.
    if (path.empty()) path = EscapePath(field->name);
    const Ref<Engine::SceneObject> found = TrackTransform(
        nodes, path,
        [](const std::string& relative, const Ref<Engine::SceneObject>& node) { return node->Find(relative); });
    const ClassInfo* wanted = field->type->Class();
    if (!found) {
      LogWarning(Format("object not found,from:{0} typeName:{1}, goName:{2},fielinfo:{3}", parent->Name(),
                        wanted ? wanted->name : "", path, field->name));
      // A missing object leaves the field as it was, and the remaining fields are still handled.
      continue;
    }
    Ref<Object> value;
    // A field of a scene object class takes the found object itself, and another class type asks
    // it for a component of that type. For a field whose type is no class, value stays null.
    if (wanted && wanted->IsA(Engine::SceneObject::StaticClass())) {
      value = found;
    } else if (wanted) {
      value = found->FindComponent(wanted);
    }
    // Written even when value is null, so here, unlike for a missing object, the field's earlier
    // content is replaced.
    field->write(Arg::ObjectRef(c.Get()), Arg::ObjectRef(value.Get()));
  }
}

namespace Orrin::Common {

void AnimEvent::SenAnimEvent(const std::string& msg) {
  HOOK(SenAnimEvent, msg);
  animEvent.Raise(msg);
}

}  // namespace Orrin::Common
