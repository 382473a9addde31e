// Utility: device and platform queries.

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstring>
#include <memory>

#include "core/errors.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/device/device.h"
#include "engine/device/settings.h"
#include "engine/scene/runtime.h"
#include "script/setting_keys.h"
#include "script/utility.h"

namespace Orrin::Script {

namespace {

constexpr const char* kNoMacAddress = "nomacaddress";
constexpr size_t kApiDigits = 2;

/// The first address of `host` as text; `IoError` when the look-up fails or finds nothing.
std::string FirstAddress(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0) throw IoError(host + ": " + gai_strerror(result));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> answer(found, &freeaddrinfo);
  if (!found) throw IoError(host + ": no address");
  char text[NI_MAXHOST] = {};
  if (getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    throw IoError(host + ": the address cannot be written");
  return text;
}

}  // namespace

List<List<std::string>> Utility::GetIPLIST() {
  HOOK_STATIC(GetIPLIST);
  List<List<std::string>> groups;
  for (const std::string& group : Split(Engine::Settings::GetString(SettingKeys::kLoginAddresses), ";")) {
    List<std::string> addresses;
    for (const std::string& address : Split(group, " "))
      if (!address.empty()) addresses.Add(address);
    groups.Add(addresses);
  }
  return groups;
}

int32_t Utility::GetCPUCount() {
  HOOK_STATIC(GetCPUCount);
  return Engine::Device::ProcessorCount();
}

std::string Utility::GetCPUType() {
  HOOK_STATIC(GetCPUType);
  return Engine::Device::ProcessorType();
}

int32_t Utility::GetSystemMemory() {
  HOOK_STATIC(GetSystemMemory);
  return Engine::Device::SystemMemoryMegabytes();
}

std::string Utility::GetDeviceModel() {
  HOOK_STATIC(GetDeviceModel);
  return Engine::Device::Model();
}

std::string Utility::GetOperatingSystem() {
  HOOK_STATIC(GetOperatingSystem);
  return Engine::Device::OperatingSystem();
}

double Utility::GetBatteryLevel() {
  HOOK_STATIC(GetBatteryLevel);
  return Engine::Device::BatteryLevel();
}

double Utility::GetBatteryStatus() {
  HOOK_STATIC(GetBatteryStatus);
  return static_cast<double>(Engine::Device::GetBatteryStatus());
}

int32_t Utility::getSystemVersion() {
  HOOK_STATIC(getSystemVersion);
  const std::string system = GetOperatingSystem();
  if (!Contains(system, "Android")) return 0;
  const size_t found = system.find("API-");
  if (found == std::string::npos) return 0;
  const size_t start = found + 4;
  if (system.size() - start < kApiDigits)
    throw RangeError("getSystemVersion: fewer than two characters after \"API-\" in \"" + system + "\"");
  const std::optional<int32_t> level = TryParse<int32_t>(system.substr(start, kApiDigits));
  return level.value_or(0);
}

std::string Utility::GetMacAddress() {
  HOOK_STATIC(GetMacAddress);
  return kNoMacAddress;
}

bool Utility::IsInEditor() {
  HOOK_STATIC(IsInEditor);
  return false;
}

int32_t Utility::GetKeyboardHeight() {
  HOOK_STATIC(GetKeyboardHeight);
  return 0;
}

bool Utility::IsSystemLanguage(int32_t language) {
  HOOK_STATIC(IsSystemLanguage, language);
  return language == static_cast<int32_t>(Engine::Device::Language());
}

std::string Utility::GetTimezoneStr() {
  HOOK_STATIC(GetTimezoneStr);
  return Engine::Device::TimeZone();
}

int32_t Utility::GetRegion() {
  HOOK_STATIC(GetRegion);
  const std::string code = Engine::Device::RegionCode();
  for (int32_t i = 0; i < NationZipCodes.Count(); ++i)
    if (Contains(NationZipCodes[i], code)) return i + 1;
  return 1;
}

std::string Utility::getIP(const std::string& host) {
  HOOK_STATIC(getIP, host);
  return FirstAddress(Replace(Replace(host, "http://", ""), "https://", ""));
}

std::string Utility::GetHostAddresses(const std::string& host) {
  HOOK_STATIC(GetHostAddresses, host);
  try {
    return FirstAddress(host);
  } catch (const std::exception& failure) {
    LogWarning(failure.what());
    return {};
  }
}

int32_t Utility::GetAreaScope() {
  HOOK_STATIC(GetAreaScope);
  const std::string address = getIP(Engine::Settings::GetString(SettingKeys::kLoginHost));
  const List<List<std::string>> groups = GetIPLIST();
  for (int32_t group = 0; group < groups.Count(); ++group)
    for (const std::string& listed : groups[group])
      if (listed == address) return group;
  return -1;
}

void Utility::CopyTextToClipboard(const std::string& text) {
  HOOK_STATIC(CopyTextToClipboard, text);
  Engine::Device::SetClipboard(text);
}

std::string Utility::GetTextFromClipboard() {
  HOOK_STATIC(GetTextFromClipboard);
  return Engine::Device::GetClipboard();
}

void Utility::QuitGame() {
  HOOK_STATIC(QuitGame);
  Engine::Runtime::Quit();
}

}  // namespace Orrin::Script
