#pragma once
// The settings that the script host reads (see engine/device/settings.h). Two of them are secrets: they are never
// logged or shown.

#include <string_view>

namespace Orrin::Script::SettingKeys {

/// The 18-character text whose MD5 text is the key of enciphered bundles; a secret.
inline constexpr std::string_view kBundleKey = "AssetBundleEncryptKey";
/// The 12-character passphrase whose MD5 text is the key of the scripts' text cipher; a secret.
inline constexpr std::string_view kCipherPassphrase = "script.passphrase";
/// The host name of the login service whose address tells the login area.
inline constexpr std::string_view kLoginHost = "login.host";
/// The login-server addresses by area: groups separated by ";", addresses within a group by blanks.
inline constexpr std::string_view kLoginAddresses = "login.addresses";
/// The key that unscrambles the data tables' descriptions, as the content tools scrambled them; 0 when unset.
inline constexpr std::string_view kTablesScriptKey = "tables.scriptKey";

}  // namespace Orrin::Script::SettingKeys
