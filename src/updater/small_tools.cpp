#include "updater/small_tools.h"

#include "base/log_help.h"
#include "base/string_ex.h"
#include "core/text.h"
#include "resources/asset_bundle_manager.h"

namespace Orrin::HotUpdate {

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
  for (const std::string& piece : Split(LogHelpBase::Getclipboard(), " ")) list.Add(piece);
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
