/*
 * Answers typed lookups from one parsed JSON object and keeps a separate list of deep links. The
 * first Instance call reads and parses the resource; later lookups search the result and convert
 * what they find by its JSON type. The default stands in for a missing key alone, so a key holding
 * null counts as present.
 */
#include "platform/game_config.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/sync.h"
#include "core/text.h"
#include "engine/assets/asset.h"
#include "engine/assets/resources.h"

namespace Orrin::Platform {
namespace {

constexpr const char* kGameConfigResource = "game_config";

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string GameConfig::ReadResource(const std::string& name) {
  auto text = Cast<Engine::TextAsset>(Engine::Resources::Load(name, &Engine::TextAsset::StaticClass()));
  if (!text) throw IoError("the package has no text resource \"" + name + "\"");
  return text->Text();
}

GameConfig::GameConfig() {
  // Without the resource every lookup answers its default.
  try {
    // Only IoError is caught below; an exception of another type, such as one from parsing, leaves
    // the constructor.
    gameConfig = Json::Parse(ReadResource(kGameConfigResource));
  } catch (const IoError&) {
    gameConfig = Json::MakeObject();
  }
}

Ref<GameConfig> GameConfig::Instance() {
  static Mutex lock;
  // Allocated once and not deleted, so the reference stays usable while other statics are torn
  // down at exit.
  static Ref<GameConfig>* instance = new Ref<GameConfig>;
  Mutex::Guard hold(lock);
  // Building under the lock keeps two threads from each making an instance. If the constructor
  // throws, the reference stays null and the next call tries again.
  if (!*instance) *instance = New<GameConfig>();
  return *instance;
}

std::optional<std::string> GameConfig::TryGetString(const std::string& key,
                                                    const std::optional<std::string>& defaultValue) {
  const Json* value = gameConfig.Find(key);
  if (!value) return defaultValue;
  switch (value->GetType()) {
    case Json::Type::Null: return "";
    case Json::Type::String: return value->AsString();
    case Json::Type::Bool: return value->AsBool() ? "True" : "False";
    case Json::Type::Integer: return std::to_string(value->AsInteger());
    case Json::Type::Double: return ToText(value->AsDouble());
    // Arrays and objects end here and come back as JSON text.
    default: return value->Write();
  }
}

bool GameConfig::TryGetBool(const std::string& key, bool defaultValue) {
  const Json* value = gameConfig.Find(key);
  if (!value) return defaultValue;
  switch (value->GetType()) {
    case Json::Type::Null: return false;
    case Json::Type::Bool: return value->AsBool();
    case Json::Type::Integer: return value->AsInteger() != 0;
    case Json::Type::Double: return value->AsDouble() != 0;
    case Json::Type::String: {
      // " TRUE " becomes "true" and passes, while the text "1" throws, although the number 1
      // counts as true.
      const std::string text = LowerAscii(Trim(value->AsString()));
      if (text == "true") return true;
      if (text == "false") return false;
      throw FormatError("\"" + value->AsString() + "\" under \"" + key + "\" is no bool");
    }
    default: throw FormatError("the value under \"" + key + "\" is no bool");
  }
}

namespace {
List<std::string>& deeplinkSet() {
  static List<std::string>* links = new List<std::string>;
  return *links;
}
}  // namespace

void DeepLink::AddDeepLink(const std::string& deeplink) { deeplinkSet().Add(deeplink); }

List<std::string> DeepLink::GetDeepLink() { return deeplinkSet(); }

}  // namespace Orrin::Platform
