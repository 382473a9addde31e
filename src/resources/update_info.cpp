/*
 * Turns the text of update.json into a typed object and holds its values. `FromJson` parses the
 * text, walks the members of the root object and sends each known one through a converter for its
 * kind: integer, text, or a list of either. The converters accept integers written as text and
 * numbers standing for text, and report what still does not fit through `Misfit`. The accessors
 * read and write the stored values as they are, without checks or substitution.
 */
#include "resources/update_info.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/json.h"
#include "core/number.h"

namespace Orrin::Base {

namespace {

// Declared as not returning, so the converters can end in it without a result. With `version` and
// `an integer` the message reads: update.json: "version" is not an integer.
[[noreturn]] void Misfit(std::string_view key, std::string_view wanted) {
  throw FormatError(Format("update.json: \"{0}\" is not {1}", key, wanted));
}

/// A whole number, also written as a decimal text.
int64_t IntegerOf(const Json& value, std::string_view key) {
  if (value.IsInteger()) return value.AsInteger();
  // INT64_MIN is passed as the fallback, so getting it back is taken to mean that the number has
  // no integer value, and it ends in `Misfit`.
  if (value.IsNumber() && value.AsInteger(INT64_MIN) != INT64_MIN) return value.AsInteger();
  if (value.IsString()) {
    // The text "42" gives 42, while "v42" falls through to `Misfit`. Null matches none of the
    // branches and is refused too.
    if (auto parsed = TryParse<int64_t>(value.AsString())) return *parsed;
  }
  Misfit(key, "an integer");
}

/// A text; null stays null and a number reads as its text.
std::optional<std::string> TextOf(const Json& value, std::string_view key) {
  if (value.IsNull()) return std::nullopt;
  if (value.IsString()) return value.AsString();
  if (value.IsNumber()) return value.Write();
  Misfit(key, "a text");
}

// A null member gives a null list, but null is no valid item: [3, "4"] gives 3 and 4, while [3,
// null] throws and fails the whole document.
List<int64_t> IntegersOf(const Json& value, std::string_view key) {
  if (value.IsNull()) return nullptr;
  if (!value.IsArray()) Misfit(key, "an array");
  List<int64_t> items;
  for (const Json& item : value.Items()) items.Add(IntegerOf(item, key));
  return items;
}

List<std::string> TextsOf(const Json& value, std::string_view key) {
  if (value.IsNull()) return nullptr;
  if (!value.IsArray()) Misfit(key, "an array");
  List<std::string> items;
  for (const Json& item : value.Items()) {
    auto text = TextOf(item, key);
    // `TextOf` lets null through for the single members; a list of plain strings has no place for
    // it, so ["a", null] is refused.
    if (!text) Misfit(key, "an array of texts");
    items.Add(std::move(*text));
  }
  return items;
}

}  // namespace

Ref<UpdateInfo> UpdateInfo::FromJson(const std::string& text) {
  HOOK_STATIC(FromJson, text);
  const Json root = Json::Parse(text);
  // An array or a bare number is valid JSON but has no members to read.
  if (!root.IsObject()) throw FormatError("update.json is not a JSON object");
  // A converter that throws leaves before the return, so a caller gets a fully read object or
  // none.
  Ref<UpdateInfo> info = New<UpdateInfo>();
  for (const auto& [key, value] : root.Members()) {
    // Names are matched exactly, and an unknown one falls through the whole chain. A null text or
    // list ends up like a missing member, but a null number throws. Should a name come up twice,
    // the later value stands.
    if (key == "version")
      info->version_ = IntegerOf(value, key);
    else if (key == "update_url")
      info->updateUrl_ = TextOf(value, key);
    else if (key == "patch_url")
      info->patchUrl_ = TextOf(value, key);
    else if (key == "server_info_url")
      info->serverInfoUrl_ = TextOf(value, key);
    else if (key == "downdload_url")
      info->downdloadUrl_ = TextOf(value, key);
    else if (key == "downdload_url_china")
      info->downdloadUrlChina_ = TextOf(value, key);
    else if (key == "files_url")
      info->filesUrl_ = TextOf(value, key);
    else if (key == "review_files_url")
      info->reviewFilesUrl_ = TextOf(value, key);
    else if (key == "resource_url")
      info->resourceUrl_ = TextOf(value, key);
    else if (key == "reinstall_versions")
      info->reinstallVersions_ = IntegersOf(value, key);
    else if (key == "update_urls")
      info->updateUrls_ = TextsOf(value, key);
    else if (key == "must_reinstall_versions")
      info->mustReinstallVersions_ = TextsOf(value, key);
    else if (key == "reviewing_version")
      info->reviewingVersion_ = IntegerOf(value, key);
    else if (key == "reviewing_server_info_url")
      info->reviewingServerInfoUrl_ = TextOf(value, key);
  }
  return info;
}

int64_t UpdateInfo::GetVersion() {
  HOOK(GetVersion);
  return version_;
}

void UpdateInfo::SetVersion(int64_t value) {
  HOOK(SetVersion, value);
  version_ = value;
}

// Placeholders come back unreplaced; filling them in is left to the caller.
std::optional<std::string> UpdateInfo::GetUpdateUrl() {
  HOOK(GetUpdateUrl);
  return updateUrl_;
}

void UpdateInfo::SetUpdateUrl(const std::optional<std::string>& value) {
  HOOK(SetUpdateUrl, value);
  updateUrl_ = value;
}

std::optional<std::string> UpdateInfo::GetPatchUrl() {
  HOOK(GetPatchUrl);
  return patchUrl_;
}

void UpdateInfo::SetPatchUrl(const std::optional<std::string>& value) {
  HOOK(SetPatchUrl, value);
  patchUrl_ = value;
}

std::optional<std::string> UpdateInfo::GetServerInfoUrl() {
  HOOK(GetServerInfoUrl);
  return serverInfoUrl_;
}

void UpdateInfo::SetServerInfoUrl(const std::optional<std::string>& value) {
  HOOK(SetServerInfoUrl, value);
  serverInfoUrl_ = value;
}

std::optional<std::string> UpdateInfo::GetDowndloadUrl() {
  HOOK(GetDowndloadUrl);
  return downdloadUrl_;
}

void UpdateInfo::SetDowndloadUrl(const std::optional<std::string>& value) {
  HOOK(SetDowndloadUrl, value);
  downdloadUrl_ = value;
}

std::optional<std::string> UpdateInfo::GetDowndloadUrlChina() {
  HOOK(GetDowndloadUrlChina);
  return downdloadUrlChina_;
}

void UpdateInfo::SetDowndloadUrlChina(const std::optional<std::string>& value) {
  HOOK(SetDowndloadUrlChina, value);
  downdloadUrlChina_ = value;
}

// Does not look at the review state: the caller chooses between this and `GetReviewFilesUrl`, just
// as it does between the two server lists.
std::optional<std::string> UpdateInfo::GetFilesUrl() {
  HOOK(GetFilesUrl);
  return filesUrl_;
}

void UpdateInfo::SetFilesUrl(const std::optional<std::string>& value) {
  HOOK(SetFilesUrl, value);
  filesUrl_ = value;
}

std::optional<std::string> UpdateInfo::GetReviewFilesUrl() {
  HOOK(GetReviewFilesUrl);
  return reviewFilesUrl_;
}

void UpdateInfo::SetReviewFilesUrl(const std::optional<std::string>& value) {
  HOOK(SetReviewFilesUrl, value);
  reviewFilesUrl_ = value;
}

// Neither `FromJson` nor the setter checks for the closing "/", so file names join correctly only
// if the document supplies it.
std::optional<std::string> UpdateInfo::GetResourceUrl() {
  HOOK(GetResourceUrl);
  return resourceUrl_;
}

void UpdateInfo::SetResourceUrl(const std::optional<std::string>& value) {
  HOOK(SetResourceUrl, value);
  resourceUrl_ = value;
}

// Null, not empty, when the document leaves the member out or sets it to null.
List<int64_t> UpdateInfo::GetReinstallVersions() {
  HOOK(GetReinstallVersions);
  return reinstallVersions_;
}

void UpdateInfo::SetReinstallVersions(const List<int64_t>& value) {
  HOOK(SetReinstallVersions, value);
  reinstallVersions_ = value;
}

// Kept apart from the single address of `GetUpdateUrl`, which is not added to this list. Its
// length is not checked either, so code that wants the first two entries must count them first.
List<std::string> UpdateInfo::GetUpdate_Urls() {
  HOOK(GetUpdate_Urls);
  return updateUrls_;
}

void UpdateInfo::SetUpdate_Urls(const List<std::string>& value) {
  HOOK(SetUpdate_Urls, value);
  updateUrls_ = value;
}

// Texts, unlike the numbers of `GetReinstallVersions`: an entry written as 12 is stored as "12",
// so comparisons have to be made as text.
List<std::string> UpdateInfo::GetMustReinstallVersions() {
  HOOK(GetMustReinstallVersions);
  return mustReinstallVersions_;
}

void UpdateInfo::SetMustReinstallVersions(const List<std::string>& value) {
  HOOK(SetMustReinstallVersions, value);
  mustReinstallVersions_ = value;
}

// A document without the member leaves 0; the -1 for no build has to be written there or set
// through `SetReviewingVersion`.
int64_t UpdateInfo::GetReviewingVersion() {
  HOOK(GetReviewingVersion);
  return reviewingVersion_;
}

void UpdateInfo::SetReviewingVersion(int64_t value) {
  HOOK(SetReviewingVersion, value);
  reviewingVersion_ = value;
}

std::optional<std::string> UpdateInfo::GetReviewingServerInfoUrl() {
  HOOK(GetReviewingServerInfoUrl);
  return reviewingServerInfoUrl_;
}

void UpdateInfo::SetReviewingServerInfoUrl(const std::optional<std::string>& value) {
  HOOK(SetReviewingServerInfoUrl, value);
  reviewingServerInfoUrl_ = value;
}

}  // namespace Orrin::Base
