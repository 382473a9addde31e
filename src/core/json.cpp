/*
 * Turns JSON text into a tree of tagged values, lets callers read and change that tree, and writes
 * it back as text. Each value pairs a type tag with a union, and the tag decides which union field
 * may be read or freed; strings, arrays and objects live on the heap and belong to one value.
 * Parsing runs the nlohmann SAX parser, whose events fill the tree directly, so no library
 * document is built in between. Lenient reads fall back to shared empty values, strict ones throw,
 * and changes first pass a check that turns null into the needed container. Writing walks the tree
 * recursively through the public read methods.
 */
#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/errors.h"
#include "core/text.h"

namespace Orrin {

struct Json::ArrayData {
  std::vector<Json> items;
};

// Members hold the order and own the keys; the index maps each key to its position. Every change
// that moves a key or shifts a position must update the index before the next lookup. Moving a
// Json passes on only the pointer to this struct, so the views survive that.
struct Json::ObjectData {
  std::vector<Member> members;
  std::unordered_map<std::string_view, size_t> index;  // views into `members`' keys

  const Json* Find(std::string_view key) const {
    const auto found = index.find(key);
    return found == index.end() ? nullptr : &members[found->second].second;
  }
  Json& Set(std::string_view key, Json value) {
    // A known key gets its new value in place, so its position and its index entry stay right and
    // no key is ever stored twice.
    if (const auto found = index.find(key); found != index.end()) {
      return members[found->second].second = std::move(value);
    }
    // Has to be read before the append, since afterwards the capacity no longer tells whether the
    // vector reallocated.
    const bool moves = members.size() == members.capacity();
    members.emplace_back(std::string(key), std::move(value));
    if (moves) {
      Reindex();  // the keys' buffers may have moved (short strings live inside the member)
    } else {
      // Without a reallocation the older keys stayed put, so adding the one new entry is enough.
      // The view must come from the stored key, not from the caller's argument, which may not live
      // as long.
      index.emplace(members.back().first, members.size() - 1);
    }
    return members.back().second;
  }
  bool Remove(std::string_view key) {
    const auto found = index.find(key);
    if (found == index.end()) return false;
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(found->second));
    // Later members have slid down by one: after removing position 1 of 4, the old positions 2 and
    // 3 are 1 and 2. Both the views and the numbers are stale, so the whole index is rebuilt,
    // which makes removal linear in the object's size.
    Reindex();
    return true;
  }
  void Reindex() {
    index.clear();
    index.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
  }
};

namespace {

// One shared null that lenient lookups can return by reference, so chained lookups keep working
// after a miss.
const Json& NullValue() {
  static const Json null;
  return null;
}

const std::vector<Json>& NoItems() {
  static const std::vector<Json> none;
  return none;
}

const std::vector<Json::Member>& NoMembers() {
  static const std::vector<Json::Member> none;
  return none;
}

// The names carry their article because they are set into error messages, as in "cannot add an
// item to a string".
const char* TypeName(Json::Type type) {
  switch (type) {
    case Json::Type::Null: return "null";
    case Json::Type::Bool: return "a boolean";
    case Json::Type::Integer: return "an integer";
    case Json::Type::Double: return "a double";
    case Json::Type::String: return "a string";
    case Json::Type::Array: return "an array";
    case Json::Type::Object: return "an object";
  }
  return "?";
}

void WriteString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Stays empty for well-formed text, which is then written without a copy. Otherwise it holds the
  // repaired text and must outlive the loop, because the view is pointed at it.
  const std::string valid = IsValidUtf8(text) ? std::string() : ToValidUtf8(text);
  if (!valid.empty()) text = valid;
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, at
// most 24 characters, so the buffer suffices. 2.0 comes out as "2" and gets ".0" added, while
// 1e300 comes out as "1e+300" and is left alone.
void WriteDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  const std::string_view text(buffer, end - buffer);
  out += text;
  // Keep it a double when read back.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void WriteValue(std::string& out, const Json& value, int indent, int depth) {
  // Does nothing in compact mode, so the container cases below serve both layouts. With indent 2,
  // level 3 starts a line with 6 spaces.
  const auto newline = [&](int level) {
    if (indent <= 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent) * level, ' ');
  };
  switch (value.GetType()) {
    case Json::Type::Null: out += "null"; return;
    case Json::Type::Bool: out += value.AsBool() ? "true" : "false"; return;
    case Json::Type::Integer: out += std::to_string(value.AsInteger()); return;
    case Json::Type::Double: WriteDouble(out, value.AsDouble()); return;
    case Json::Type::String: WriteString(out, value.AsString()); return;
    case Json::Type::Array: {
      out += '[';
      bool first = true;
      for (const Json& item : value.Items()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        WriteValue(out, item, indent, depth + 1);
      }
      // Only a container that had items puts its closing bracket on a new line; an empty one is
      // written as [] or {}.
      if (!first) newline(depth);
      out += ']';
      return;
    }
    case Json::Type::Object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.Members()) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        WriteString(out, key);
        out += indent > 0 ? ": " : ":";
        WriteValue(out, member, indent, depth + 1);
      }
      if (!first) newline(depth);
      out += '}';
      return;
    }
  }
}

}  // namespace

/// Builds a document from the parser's events, with a stack of open containers instead of recursion.
class Json::Builder {
 public:
  using Library = nlohmann::json;

  Builder(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  Json Take() { return std::move(root_); }

  bool null() { return Put(Json()); }
  bool boolean(bool value) { return Put(Json(value)); }
  bool number_integer(Library::number_integer_t value) { return Put(Json(value)); }
  bool number_unsigned(Library::number_unsigned_t value) { return Put(Json(value)); }
  bool number_float(Library::number_float_t value, const Library::string_t&) { return Put(Json(value)); }
  bool string(Library::string_t& value) { return Put(Json(std::move(value))); }
  bool binary(Library::binary_t&) { return false; }  // JSON text has none
  bool start_object(size_t) { return Open(MakeObject()); }
  // One pending key is enough, even with nesting: the value that follows, container or not, is
  // placed under it before a nested key can overwrite it.
  bool key(Library::string_t& value) {
    key_ = std::move(value);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(size_t) { return Open(MakeArray()); }
  bool end_array() { return Close(); }
  // Never returns, as Fail throws. A false result from the parser therefore comes from a handler
  // that refused an event, not from a syntax error.
  bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error) {
    // The library's message starts with its own tag and position; keep what follows them.
    std::string_view why = error.what();
    if (const size_t colon = why.find(": "); colon != std::string_view::npos) why.remove_prefix(colon + 2);
    Fail(position, why);
  }

  [[noreturn]] void Fail(size_t position, std::string_view why) const {
    // Clamped so that the reported byte and column stay within the text.
    position = std::min(position, text_.size());
    const std::string_view before = text_.substr(0, position);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    const size_t column = position - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    throw FormatError("bad JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
                      std::to_string(position) + "): " + ToValidUtf8(why));
  }

  bool tooDeep = false;

 private:
  /// Places a finished value in the open container, or makes it the document.
  Json& Place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return root_;
    }
    Json& container = *open_.back();
    if (container.IsArray()) return container.Add(std::move(value));
    return container.Set(key_, std::move(value));
  }
  bool Put(Json value) {
    Place(std::move(value));
    return true;
  }
  bool Open(Json container) {
    // Counts the containers already open, so with a limit of 2 the text [[1]] passes and [[[1]]]
    // is refused at its third bracket. Scalars do not count; a limit of 0 still admits a lone
    // number.
    if (static_cast<int>(open_.size()) >= maxDepth_) {
      tooDeep = true;
      return false;
    }
    // The empty container goes into its parent first and the stack points at it there, so its
    // contents are added in their final place and closing it only pops the pointer.
    open_.push_back(&Place(std::move(container)));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  std::string_view text_;
  int maxDepth_;
  Json root_;
  // Pointers stay valid: only the innermost open container grows, and it holds no open container.
  std::vector<Json*> open_;
  std::string key_;
};

Json::Json(bool value) noexcept : type_(Type::Bool) { value_.boolean = value; }
Json::Json(double value) noexcept : type_(Type::Double) { value_.real = value; }
Json::Json(std::string value) : type_(Type::String) { value_.string = new std::string(std::move(value)); }

Json::Json(const Json& other) : type_(other.type_) {
  switch (type_) {
    case Type::String: value_.string = new std::string(*other.value_.string); break;
    case Type::Array: value_.array = new ArrayData(*other.value_.array); break;
    case Type::Object:
      // Only the members are copied. The other object's index holds views into its own keys, so
      // the copy must build a fresh one over the new strings.
      value_.object = new ObjectData{other.value_.object->members, {}};
      value_.object->Reindex();
      break;
    default: value_ = other.value_;
  }
}

// Takes the union as it is and marks the source null, so only this value will free the storage.
Json::Json(Json&& other) noexcept : type_(std::exchange(other.type_, Type::Null)), value_(other.value_) {}

Json& Json::operator=(const Json& other) {
  // Copies in full before the old contents are released, so a value can be assigned from one of
  // its own descendants, and a failed copy leaves it unchanged.
  if (this != &other) *this = Json(other);
  return *this;
}

Json& Json::operator=(Json&& other) noexcept {
  if (this != &other) {
    Reset();
    type_ = std::exchange(other.type_, Type::Null);
    value_ = other.value_;
  }
  return *this;
}

Json::~Json() { Reset(); }

void Json::Reset() noexcept {
  switch (type_) {
    case Type::String: delete value_.string; break;
    case Type::Array: delete value_.array; break;
    case Type::Object: delete value_.object; break;
    default: break;
  }
  // Forgets the freed pointer, so that a second call or the destructor finds nothing to delete.
  type_ = Type::Null;
}

Json Json::MakeArray() {
  Json json;
  json.type_ = Type::Array;
  json.value_.array = new ArrayData;
  return json;
}

Json Json::MakeObject() {
  Json json;
  json.type_ = Type::Object;
  json.value_.object = new ObjectData;
  return json;
}

Json Json::Parse(std::string_view text, int maxDepth) {
  Builder builder(text, maxDepth);
  const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  if (!parsed) {
    // The flag tells a refused depth apart from other refusals, which are reported at the end of
    // the text.
    if (builder.tooDeep) throw FormatError("bad JSON: nested deeper than " + std::to_string(maxDepth) + " levels");
    builder.Fail(text.size(), "not JSON");
  }
  return builder.Take();
}

std::string Json::Write() const { return Write(0); }

std::string Json::Write(int indent) const {
  std::string out;
  WriteValue(out, *this, indent, 0);
  return out;
}

bool Json::AsBool(bool fallback) const { return type_ == Type::Bool ? value_.boolean : fallback; }

// 3.0 reads as 3, while 3.5 gives the fallback. NaN fails the comparison with its own truncation;
// an infinity passes that but fails the range test. The range takes in -2^63 but not 2^63, so the
// cast cannot overflow.
int64_t Json::AsInteger(int64_t fallback) const {
  if (type_ == Type::Integer) return value_.integer;
  // 2^63 is exact as a double; anything below it in magnitude that is integral fits.
  constexpr double kLimit = 9223372036854775808.0;
  if (type_ == Type::Double && std::trunc(value_.real) == value_.real && value_.real >= -kLimit &&
      value_.real < kLimit) {
    return static_cast<int64_t>(value_.real);
  }
  return fallback;
}

double Json::AsDouble(double fallback) const {
  if (type_ == Type::Double) return value_.real;
  if (type_ == Type::Integer) return static_cast<double>(value_.integer);
  return fallback;
}

std::string Json::AsString(std::string_view fallback) const {
  return type_ == Type::String ? *value_.string : std::string(fallback);
}

size_t Json::Size() const {
  if (type_ == Type::Array) return value_.array->items.size();
  if (type_ == Type::Object) return value_.object->members.size();
  return 0;
}

const Json& Json::operator[](size_t index) const {
  const std::vector<Json>& items = Items();
  // Items() is empty for anything but an array, so this one bounds check also covers a value of
  // the wrong type.
  return index < items.size() ? items[index] : NullValue();
}

const Json& Json::operator[](std::string_view key) const {
  const Json* found = Find(key);
  return found ? *found : NullValue();
}

// Casting const away is sound because the other overload only looks the item up and changes
// nothing.
const Json& Json::At(size_t index) const { return const_cast<Json*>(this)->At(index); }

Json& Json::At(size_t index) {
  if (type_ != Type::Array) throw StateError(std::string("an item of ") + TypeName(type_) + " was asked for");
  std::vector<Json>& items = value_.array->items;
  if (index >= items.size()) {
    throw RangeError("item " + std::to_string(index) + " of an array of " + std::to_string(items.size()));
  }
  return items[index];
}

const Json& Json::At(std::string_view key) const { return const_cast<Json*>(this)->At(key); }

Json& Json::At(std::string_view key) {
  if (type_ != Type::Object) {
    throw StateError(std::string("member \"") + std::string(key) + "\" of " + TypeName(type_) + " was asked for");
  }
  Json* found = Find(key);
  if (!found) throw RangeError("no member \"" + std::string(key) + "\"");
  return *found;
}

const Json* Json::Find(std::string_view key) const {
  return type_ == Type::Object ? value_.object->Find(key) : nullptr;
}

Json* Json::Find(std::string_view key) { return const_cast<Json*>(std::as_const(*this).Find(key)); }

std::vector<Json>& Json::MutableItems() {
  // Only null turns into an array; any other type throws below and keeps its contents.
  if (type_ == Type::Null) *this = MakeArray();
  if (type_ != Type::Array) throw StateError(std::string("cannot add an item to ") + TypeName(type_));
  return value_.array->items;
}

Json::ObjectData& Json::MutableObject() {
  if (type_ == Type::Null) *this = MakeObject();
  if (type_ != Type::Object) throw StateError(std::string("cannot set a member of ") + TypeName(type_));
  return *value_.object;
}

// The returned reference holds until the array next grows, since that may move its items.
Json& Json::Add(Json value) { return MutableItems().emplace_back(std::move(value)); }

Json& Json::Set(std::string_view key, Json value) { return MutableObject().Set(key, std::move(value)); }

bool Json::Remove(std::string_view key) { return type_ == Type::Object && value_.object->Remove(key); }

const std::vector<Json>& Json::Items() const { return type_ == Type::Array ? value_.array->items : NoItems(); }

const std::vector<Json::Member>& Json::Members() const {
  return type_ == Type::Object ? value_.object->members : NoMembers();
}

bool Json::operator==(const Json& other) const {
  if (IsNumber() && other.IsNumber()) {
    // Two integers are compared as integers, because as doubles 9007199254740993 and
    // 9007199254740992 would be equal. A mixed pair goes through doubles, so 1 equals 1.0.
    if (type_ == Type::Integer && other.type_ == Type::Integer) return value_.integer == other.value_.integer;
    return AsDouble() == other.AsDouble();
  }
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::Null: return true;
    case Type::Bool: return value_.boolean == other.value_.boolean;
    case Type::String: return *value_.string == *other.value_.string;
    case Type::Array: return value_.array->items == other.value_.array->items;
    case Type::Object: {
      // Keys are unique within an object, so with equal counts, finding every member of one in the
      // other proves that neither has extras.
      if (Size() != other.Size()) return false;
      for (const auto& [key, member] : Members()) {
        const Json* theirs = other.Find(key);
        if (!theirs || !(*theirs == member)) return false;
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace Orrin
