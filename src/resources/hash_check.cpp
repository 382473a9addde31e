/*
 * Keeps a catalogue of bundle rows in memory and converts it to and from JSON text and a binary
 * form. Single-field lookups go through Field, which turns a missing or short row into an empty
 * optional that each getter replaces with its own fallback. Update and Remove change the map and
 * raise the dirty flag in one hold of lock_, and ToJsonText writes the rows and can clear the flag
 * in one hold too. Both Parse overloads gather rows through StringsOf and AddRow, and return null
 * if any row is malformed.
 */
#include "resources/hash_check.h"

#include "base/file_ed.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"
#include "core/number.h"

namespace Orrin::Base {

namespace {

constexpr char kVersionFallback[] = "current";
// These names are the keys of both the JSON and the binary form, so changing one makes stored
// catalogues unreadable or loses the field.
constexpr char kMemberDirty[] = "isDirty";
constexpr char kMemberList[] = "list";
constexpr char kMemberAcc[] = "acc";

void WarnParse(std::string_view what) { LogWarning(Format("{0}|{1}", what, "hashCheck.Parse")); }

/// Row names become paths that are written and deleted, so a name must stay inside the bundle folder.
bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  // Each part between slashes of either kind is compared with "..": "ui/../x" is refused at its
  // second part, while "ui/..a" passes. After the last part, start becomes size + 1, which ends
  // the loop.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// A throw here makes Parse refuse the whole catalogue, unlike an unsafe row name, which costs only
// its own row.
List<std::string> StringsOf(const Json& array, std::string_view where) {
  if (!array.IsArray()) throw FormatError(Format("{0} is not an array", where));
  List<std::string> strings;
  for (const Json& item : array.Items()) {
    if (!item.IsString()) throw FormatError(Format("{0} holds a value that is not a string", where));
    strings.Add(item.AsString());
  }
  return strings;
}

/// The list of a serialised value: text items only.
List<std::string> StringsOf(const Any& value, std::string_view where) {
  List<std::string> strings;
  const auto items = List<Any>::FromObject(value.AsObject());
  for (const Any& item : items) {
    if (item.Kind() != AnyKind::Text) throw FormatError(Format("{0} holds a value that is not a text", where));
    strings.Add(item.AsText());
  }
  return strings;
}

/// Stores a parsed row, or drops it with a warning when its name would lead out of the bundle folder.
void AddRow(Map<std::string, List<std::string>>& rows, const std::string& name, List<std::string> row) {
  if (!IsSafeName(name)) {
    LogWarning(Format("hashCheck: row \"{0}\" leaves the bundle folder and is dropped", name));
    return;
  }
  rows.Set(name, std::move(row));
}

}  // namespace

hashCheck::hashCheck() = default;

bool hashCheck::GetIsDirty() {
  HOOK(GetIsDirty);
  return dirty_.load();
}

void hashCheck::SetIsDirty(bool value) {
  HOOK(SetIsDirty, value);
  dirty_.store(value);
}

Map<std::string, List<std::string>> hashCheck::GetList() {
  HOOK(GetList);
  Mutex::Guard hold(lock_);
  if (!list_) return nullptr;
  Map<std::string, List<std::string>> copy;
  for (const auto& [key, row] : list_) copy.Set(key, row);
  return copy;
}

// Leaves the dirty flag as it is; a caller that wants the new rows saved has to raise it.
void hashCheck::SetList(Map<std::string, List<std::string>> value) {
  HOOK(SetList, value);
  Mutex::Guard hold(lock_);
  list_ = std::move(value);
}

List<std::string> hashCheck::GetRow(const std::string& key) {
  Mutex::Guard hold(lock_);
  if (!list_) return nullptr;
  // The pointer leads into the map, so the row is copied out before the lock is released.
  const List<std::string>* row = list_.TryGet(key);
  return row ? *row : List<std::string>(nullptr);
}

std::vector<std::string> hashCheck::Names() {
  Mutex::Guard hold(lock_);
  std::vector<std::string> names;
  if (!list_) return names;
  names.reserve(static_cast<size_t>(list_.Count()));
  for (const auto& [key, row] : list_) names.push_back(key);
  return names;
}

std::optional<std::string> hashCheck::Field(const std::string& key, int index) {
  if (key.empty()) return std::nullopt;
  const List<std::string> row = GetRow(key);
  // A row of three texts has indexes 0 to 2, so asking for kCrc, which is 3, yields nothing and
  // GetCheckSum answers 0.
  if (!row || row.Count() <= index) return std::nullopt;
  return row[index];
}

std::string hashCheck::operator[](const std::string& key) {
  HOOK(operator[], key);
  return Field(key, kHash).value_or("");
}

std::string hashCheck::GetVer(const std::string& key) {
  HOOK(GetVer, key);
  // The fallback covers only a missing field; a version stored as an empty text comes back empty.
  return Field(key, kVersion).value_or(kVersionFallback);
}

int64_t hashCheck::GetCheckSum(const std::string& key) {
  HOOK(GetCheckSum, key);
  const auto text = Field(key, kCrc);
  // The result is 64 bits wide because an unsigned CRC-32 can exceed the int32_t limit: 2596069104
  // is above 2147483647.
  return text ? TryParse<int64_t>(*text).value_or(0) : 0;
}

int64_t hashCheck::GetEngineCrc(const std::string& key) {
  HOOK(GetEngineCrc, key);
  const auto text = Field(key, kEngineCrc);
  return text ? TryParse<int64_t>(*text).value_or(0) : 0;
}

int32_t hashCheck::GetSize(const std::string& key) {
  HOOK(GetSize, key);
  const auto text = Field(key, kSize);
  return text ? TryParse<int32_t>(*text).value_or(0) : 0;
}

bool hashCheck::CheckSame(const std::string& key, const List<std::string>& row) {
  HOOK(CheckSame, key, row);
  if (!row) return false;
  const List<std::string> stored = GetRow(key);
  if (!stored) return false;
  if (stored == row) return true;
  if (stored.Count() != row.Count()) return false;
  for (int i = 0; i < row.Count(); ++i) {
    if (stored[i] != row[i]) return false;
  }
  return true;
}

bool hashCheck::Update(const std::string& key, const List<std::string>& row) {
  HOOK(Update, key, row);
  if (key.empty() || !row) return false;
  Mutex::Guard hold(lock_);
  if (!list_) list_ = Map<std::string, List<std::string>>();
  list_.Set(key, row);
  // Raised while lock_ is still held. Otherwise ToJsonText with markClean could run between the
  // two steps, write the new row and clear the flag, and this line would then mark a saved
  // catalogue dirty.
  dirty_.store(true);
  return true;
}

bool hashCheck::Remove(const std::string& assetbundleName) {
  HOOK(Remove, assetbundleName);
  if (assetbundleName.empty()) return false;
  Mutex::Guard hold(lock_);
  if (list_) list_.Remove(assetbundleName);
  dirty_.store(true);
  return true;
}

std::string hashCheck::ToJson() {
  HOOK(ToJson);
  return ToJsonText(0);
}

std::string hashCheck::ToJsonText(int indent, bool markClean) {
  Mutex::Guard hold(lock_);
  Json root = Json::MakeObject();
  root.Set(kMemberDirty, dirty_.load());
  // The flag has already gone into the text, so a dirty catalogue is written with isDirty true and
  // only the one in memory turns clean.
  if (markClean) dirty_.store(false);
  Json& rows = root.Set(kMemberList, Json::MakeObject());
  if (list_) {
    for (const auto& [key, row] : list_) {
      Json& items = rows.Set(key, Json::MakeArray());
      // A null row is written as an empty array, so it comes back from Parse as a row without
      // fields.
      if (!row) continue;
      for (const std::string& field : row) items.Add(field);
    }
  }
  Json& accounts = root.Set(kMemberAcc, Json());
  if (acc) {
    accounts = Json::MakeArray();
    for (const std::string& item : acc) accounts.Add(item);
  }
  return indent > 0 ? root.Write(indent) : root.Write();
}

Ref<hashCheck> hashCheck::Parse(const std::string& text) {
  HOOK_STATIC(Parse, text);
  // An empty text gives null without the warning that malformed text logs.
  if (text.empty()) return nullptr;
  try {
    const Json root = Json::Parse(text);
    if (!root.IsObject()) throw FormatError("a catalogue is a JSON object");
    const Json* rows = root.Find(kMemberList);
    if (!rows || !rows->IsObject()) throw FormatError("a catalogue needs its \"list\" object");
    Map<std::string, List<std::string>> parsed;
    // StringsOf runs before AddRow tests the name, so a malformed row fails the catalogue even if
    // its name would have been dropped.
    for (const auto& [key, row] : rows->Members()) AddRow(parsed, key, StringsOf(row, key));
    Ref<hashCheck> catalogue = New<hashCheck>();
    if (const Json* dirty = root.Find(kMemberDirty)) catalogue->dirty_.store(dirty->AsBool());
    if (const Json* accounts = root.Find(kMemberAcc); accounts && !accounts->IsNull()) {
      catalogue->acc = StringsOf(*accounts, kMemberAcc);
    }
    catalogue->list_ = std::move(parsed);
    return catalogue;
  } catch (const Error& failure) {
    WarnParse(failure.what());
    return nullptr;
  }
}

Bytes hashCheck::ToBytes() {
  HOOK(ToBytes);
  Mutex::Guard hold(lock_);
  Map<std::string, Any> stored;
  stored.Set(kMemberDirty, dirty_.load());
  Map<std::string, Any> rows;
  if (list_) {
    for (const auto& [key, row] : list_) rows.Set(key, row);
  }
  stored.Set(kMemberList, rows);
  stored.Set(kMemberAcc, acc ? Any(acc) : Any());
  // Still under lock_, so no update can slip in between gathering the rows and writing them.
  return BinaryFormat::Serialize(stored);
}

Ref<hashCheck> hashCheck::Parse(const Bytes& bytes, int32_t index, int32_t size) {
  HOOK_STATIC(Parse, bytes, index, size);
  if (!bytes) return nullptr;
  try {
    const Any value = BinaryFormat::Deserialize(bytes, index, size);
    if (value.IsNull()) throw FormatError("the bytes hold no catalogue");
    const auto stored = Map<std::string, Any>::FromObject(value.AsObject());
    const Any* rows = stored.TryGet(kMemberList);
    if (!rows || rows->IsNull()) throw FormatError("a catalogue needs its list");
    Map<std::string, List<std::string>> parsed;
    for (const auto& [key, row] : Map<std::string, Any>::FromObject(rows->AsObject())) {
      AddRow(parsed, key, StringsOf(row, key));
    }
    Ref<hashCheck> catalogue = New<hashCheck>();
    // Without this member the flag keeps its initial false, and without acc that field stays null;
    // only the list is required.
    if (const Any* dirty = stored.TryGet(kMemberDirty)) catalogue->dirty_.store(dirty->AsBool());
    if (const Any* accounts = stored.TryGet(kMemberAcc); accounts && !accounts->IsNull()) {
      catalogue->acc = StringsOf(*accounts, kMemberAcc);
    }
    catalogue->list_ = std::move(parsed);
    return catalogue;
  } catch (const Error& failure) {
    WarnParse(failure.what());
    return nullptr;
  }
}

}  // namespace Orrin::Base
