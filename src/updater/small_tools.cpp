#include "updater/small_tools.h"

#include <unicode/errorcode.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "base/log_help.h"
#include "base/string_ex.h"
#include "core/text.h"
#include "resources/asset_bundle_manager.h"

namespace Orrin::HotUpdate {

namespace {

/// `text` in Unicode normal form C, so that a name pasted in decomposed form matches the one the content uses; the
/// text as it is when it cannot be normalised.
std::string NormalFormC(const std::string& text) {
  icu::ErrorCode status;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (status.isFailure()) return text;
  const icu::UnicodeString normal = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (status.isFailure()) return text;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

}  // namespace

BConfig::BConfig() {
  cDic.Set("IsSMCombineOn", true);
  cDic.Set("IsOfflineOn", true);
}

Ref<BConfig> BConfig::GetInstance() {
  if (!_instance) _instance = New<BConfig>();
  return _instance;
}

bool BConfig::GetConfig(const std::string& name) {
  const bool* flag = cDic.TryGet(name);
  return flag && *flag;
}

bool BConfig::Get(const std::string& ind) { return GetConfig(ind); }

// The same line as the string helpers' print, which the rest of the client writes.
void ObjEx::Print(const Any& a, List<Any> str) { Base::StringEx::print(a, str); }

void ResTagItem::addList() {}

void ResTagItem::ClearAddList() { adds = List<Ref<Engine::Asset>>{}; }

void ResTagItem::ClearList() { list = List<std::string>{}; }

void ResTagItem::ExportTag() { Export(""); }

void ResTagItem::Export(const std::string&) {}

void ResTagItem::ExportClipBoard() {
  std::string text;
  for (const std::string& name : list) text += name + "\n";
  LogHelpBase::Setclipboard(text);
  ObjEx::Print(Any(), List<Any>{"已经添加到粘贴板"});
}

void ResTagItem::ImportClipBoard() {
  if (!list) list = List<std::string>{};
  for (const std::string& piece : Split(NormalFormC(LogHelpBase::Getclipboard()), " ")) list.Add(piece);
}

List<std::string> ResTag::GetTags() {
  List<std::string> names;
  if (tags) {
    for (const Ref<ResTagItem>& item : tags) names.Add(item ? item->tag : std::string());
  }
  return names;
}

std::string ResTag::ToJson(const Any& obj) { return Base::AssetBundleManager::ToJson(obj); }

Any ResTag::ToObj(const std::string& text) { return Base::AssetBundleManager::ToObj(text); }

}  // namespace Orrin::HotUpdate
