#include "base/res_key.h"

#include <mutex>

#include "core/log.h"
#include "core/number.h"
#include "engine/assets/resources.h"

namespace Orrin::Common {

namespace {

std::mutex instanceLock;

}  // namespace

Ref<ResKey> ResKey::GetInstance() {
  HOOK_STATIC(GetInstance);
  static Ref<ResKey> instance;
  std::lock_guard hold(instanceLock);
  if (!instance) {
    instance = Cast<ResKey>(Engine::Resources::Load(kResourceName, &StaticClass()));
    if (!instance) LogError("the key store \"bconfig\" is not among the built-in resources");
  }
  return instance;
}

std::optional<std::string> ResKey::Get(const std::string& key) {
  HOOK(Get, key);
  if (const auto cached = configs.find(key); cached != configs.end()) return cached->second;
  for (const Ref<KeyValuePair>& entry : keys) {
    if (entry && entry->key == key) {
      std::string text = entry->value ? entry->value.ToString() : std::string();
      configs.emplace(key, text);
      return text;
    }
  }
  return std::nullopt;
}

Bytes ResKey::GetBytes(const std::string& key) {
  HOOK(GetBytes, key);
  for (const Ref<KeyValuePair>& entry : keys) {
    if (entry && entry->key == key) return entry->value;
  }
  return nullptr;
}

bool ResKey::GetB(const std::string& key) {
  HOOK(GetB, key);
  return Get(key) == "1";
}

int32_t ResKey::GetInt(const std::string& key) {
  HOOK(GetInt, key);
  const std::optional<std::string> text = Get(key);
  return text ? TryParse<int32_t>(*text).value_or(0) : 0;
}

void ResKey::CalContent(Bytes content, int32_t len, int32_t offset) {
  HOOK_STATIC(CalContent, content, len, offset);
  if (offset <= 0 || !content) return;
  const size_t end = std::min(content.Size(), static_cast<size_t>(std::max(len, 0)));
  for (size_t i = 0; i < end; i += static_cast<size_t>(offset)) content[i] = static_cast<uint8_t>(~content[i]);
}

}  // namespace Orrin::Common
