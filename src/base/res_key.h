#pragma once
// ResKey: the read-only key store, a data asset named "bconfig" among the built-in resources. It also carries the
// stride of `CalContent`, the byte inversion that protects some bundles ("worker").

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/bytes.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"

namespace Orrin::Common {

class ResKey : public Engine::DataAsset {
  ORRIN_CLASS(ResKey, DataAsset);

 public:
  /// The name the store is loaded by.
  static constexpr const char* kResourceName = "bconfig";

  /// One stored entry; textual values are UTF-8.
  class KeyValuePair : public Object {
    ORRIN_CLASS(KeyValuePair, Object);

   public:
    std::string key;
    Bytes value{nullptr};
  };

  /// The store, loaded on first use and again once the loaded one is gone; null, with a log line, when the package
  /// has none.
  PROPERTY static Ref<ResKey> GetInstance();

  /// The first entry of exactly `key`, as text (cached); null when there is none.
  std::optional<std::string> Get(const std::string& key);
  /// The raw value of the first entry of `key`, not a copy; null when there is none.
  Bytes GetBytes(const std::string& key);
  /// True exactly when the value is "1".
  bool GetB(const std::string& key);
  /// The value as an integer; 0 when it is missing or no integer.
  int32_t GetInt(const std::string& key);
  /// Inverts the bytes at 0, `offset`, 2 `offset`, ... below `len`; nothing for an `offset` of 0 or less. Applied
  /// twice it restores the data.
  static void CalContent(Bytes content, int32_t len, int32_t offset);

  List<Ref<KeyValuePair>> keys;

 private:
  std::unordered_map<std::string, std::string> configs;
};

}  // namespace Orrin::Common
