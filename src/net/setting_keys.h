#pragma once
// The settings that the network layer reads (see engine/device/settings.h).

#include <string_view>

namespace Orrin::Base::SettingKeys {

/// The longest message the game server may send, in bytes; 16 MiB when unset (see `MaxMessageLength`).
inline constexpr std::string_view kMaxMessageBytes = "net.maxMessageBytes";

}  // namespace Orrin::Base::SettingKeys
