/*
 * Answers questions about the machine from small system files, C library calls and environment
 * variables, read afresh on each call, with a fallback where a source is absent. Settings are
 * asked before the system for language and memory size. The clipboard and URL opener go through
 * one shared DesktopServices object, which is made on first use if none was installed and is
 * guarded by its own lock.
 */
#include "engine/device/device.h"

#include <openssl/evp.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/files.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/device/settings.h"
#include "engine/input/input.h"
#include "engine/web/url.h"

namespace Engine {
namespace {

constexpr int64_t kBytesPerMegabyte = 1024 * 1024;

/// Keeps the clipboard inside the process and only logs the URLs it is asked to open.
class InProcessServices final : public DesktopServices {
 public:
  std::string GetClipboard() override {
    std::lock_guard guard(lock_);
    return text_;
  }
  void SetClipboard(const std::string& text) override {
    std::lock_guard guard(lock_);
    text_ = text;
  }
  void OpenUrl(const std::string& url) override { LogWarning("no desktop to open \"" + Url::Shown(url) + "\" with"); }

 private:
  // Guards text_ by itself; the lock in Services covers only the choice of back end and is
  // released before a clipboard call runs.
  std::mutex lock_;
  std::string text_;
};

struct Services {
  std::mutex lock;
  // Null until a back end is installed or first asked for.
  std::shared_ptr<DesktopServices> installed;
};

Services& SharedServices() {
  static Services services;
  return services;
}

/// The first line of a small system file, trimmed; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return {};
  return Trim(line);
}

/// The value of `key` in a file of "key: value" or "key=value" lines.
std::string ValueIn(const std::string& path, std::string_view key, char separator) {
  std::ifstream file(path);
  std::string line;
  // A file that cannot be opened fails the first read, so the result is empty, the same as for a
  // missing key.
  while (std::getline(file, line)) {
    // Splits at the first separator only, so a value may contain further ones.
    const size_t at = line.find(separator);
    if (at == std::string::npos || Trim(line.substr(0, at)) != key) continue;
    // The first matching line wins. The outer Trim takes the quotes that os-release puts around
    // values: PRETTY_NAME="Debian" gives Debian.
    return Trim(Trim(line.substr(at + 1)), "\"");
  }
  return {};
}

std::string Md5Hex(std::string_view text) {
  // Sized for the largest digest OpenSSL can produce; length then says how many bytes MD5 filled,
  // which is 16 and so gives 32 digits.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0xA7 is written "a7".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

/// The first battery the kernel lists, if any.
std::optional<std::string> BatteryFolder() {
  // With the error code passed, a missing folder gives an empty loop instead of an exception, as
  // on a machine or container without power supplies.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/power_supply", error)) {
    if (FirstLine(entry.path().string() + "/type") == "Battery") return entry.path().string();
  }
  return std::nullopt;
}

struct LanguageName {
  std::string_view name;
  std::string_view code;
  SystemLanguage language;
};

// LanguageFromName searches this table twice, by name and later by code. The last two entries have
// no code because "zh" belongs to Chinese and the region decides between them; by name they are
// found like the others.
constexpr LanguageName kLanguages[] = {
    {"Afrikaans", "af", SystemLanguage::Afrikaans},
    {"Arabic", "ar", SystemLanguage::Arabic},
    {"Basque", "eu", SystemLanguage::Basque},
    {"Belarusian", "be", SystemLanguage::Belarusian},
    {"Bulgarian", "bg", SystemLanguage::Bulgarian},
    {"Catalan", "ca", SystemLanguage::Catalan},
    {"Chinese", "zh", SystemLanguage::Chinese},
    {"Czech", "cs", SystemLanguage::Czech},
    {"Danish", "da", SystemLanguage::Danish},
    {"Dutch", "nl", SystemLanguage::Dutch},
    {"English", "en", SystemLanguage::English},
    {"Estonian", "et", SystemLanguage::Estonian},
    {"Faroese", "fo", SystemLanguage::Faroese},
    {"Finnish", "fi", SystemLanguage::Finnish},
    {"French", "fr", SystemLanguage::French},
    {"German", "de", SystemLanguage::German},
    {"Greek", "el", SystemLanguage::Greek},
    {"Hebrew", "he", SystemLanguage::Hebrew},
    {"Hungarian", "hu", SystemLanguage::Hungarian},
    {"Icelandic", "is", SystemLanguage::Icelandic},
    {"Indonesian", "id", SystemLanguage::Indonesian},
    {"Italian", "it", SystemLanguage::Italian},
    {"Japanese", "ja", SystemLanguage::Japanese},
    {"Korean", "ko", SystemLanguage::Korean},
    {"Latvian", "lv", SystemLanguage::Latvian},
    {"Lithuanian", "lt", SystemLanguage::Lithuanian},
    {"Norwegian", "no", SystemLanguage::Norwegian},
    {"Polish", "pl", SystemLanguage::Polish},
    {"Portuguese", "pt", SystemLanguage::Portuguese},
    {"Romanian", "ro", SystemLanguage::Romanian},
    {"Russian", "ru", SystemLanguage::Russian},
    {"SerboCroatian", "sh", SystemLanguage::SerboCroatian},
    {"Slovak", "sk", SystemLanguage::Slovak},
    {"Slovenian", "sl", SystemLanguage::Slovenian},
    {"Spanish", "es", SystemLanguage::Spanish},
    {"Swedish", "sv", SystemLanguage::Swedish},
    {"Thai", "th", SystemLanguage::Thai},
    {"Turkish", "tr", SystemLanguage::Turkish},
    {"Ukrainian", "uk", SystemLanguage::Ukrainian},
    {"Vietnamese", "vi", SystemLanguage::Vietnamese},
    {"ChineseSimplified", "", SystemLanguage::ChineseSimplified},
    {"ChineseTraditional", "", SystemLanguage::ChineseTraditional},
};

/// The locale the environment names, in the order the C library reads it.
std::string LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset, and the next one is tried.
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

std::string Device::Model() {
  std::string model = FirstLine("/sys/devices/virtual/dmi/id/product_name");
  return model.empty() ? "PC" : model;
}

std::string Device::Name() {
  std::array<char, 256> name{};
  // One byte less than the array is offered, so the last stays zero and a name cut short is still
  // terminated.
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

std::string Device::OperatingSystem() {
  utsname system{};
  std::string text = "Linux";
  if (uname(&system) == 0) text = std::string(system.sysname) + " " + system.release;
  const std::string distribution = ValueIn("/etc/os-release", "PRETTY_NAME", '=');
  if (!distribution.empty()) text += " (" + distribution + ")";
  return text;
}

std::string Device::UniqueIdentifier() {
  // The host name comes last because it can be changed. Altering this order or the hash would give
  // known machines a new identifier.
  std::string machine = FirstLine("/etc/machine-id");
  if (machine.empty()) machine = FirstLine("/var/lib/dbus/machine-id");
  if (machine.empty()) machine = Name();
  // Hashed, so that the system's own identifier is not handed to servers as it stands.
  return Md5Hex(machine);
}

// The library may return 0 when it cannot tell, so callers that divide by the count or size a pool
// with it get at least 1.
int32_t Device::ProcessorCount() { return static_cast<int32_t>(std::max(1U, std::thread::hardware_concurrency())); }

std::string Device::ProcessorType() {
  std::string model = ValueIn("/proc/cpuinfo", "model name", ':');
  return model.empty() ? "unknown" : model;
}

int32_t Device::SystemMemoryMegabytes() {
  if (const std::optional<std::string> set = Settings::Get(SettingKeys::kMemory)) {
    // A setting that is not a whole number is passed over and the real size is reported.
    if (const auto megabytes = TryParse<int32_t>(*set)) return *megabytes;
  }
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes and is widened before the product: 2097152 units of
  // 4096 bytes make 8192 megabytes.
  const int64_t total = static_cast<int64_t>(info.totalram) * info.mem_unit / kBytesPerMegabyte;
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

float Device::BatteryLevel() {
  const std::optional<std::string> battery = BatteryFolder();
  if (!battery) return -1.0f;
  // The kernel gives whole percent, so 87 becomes 0.87. An unreadable file yields an empty text,
  // which does not parse and ends as -1, like having no battery.
  const auto percent = TryParse<int32_t>(FirstLine(*battery + "/capacity"));
  return percent ? static_cast<float>(*percent) / 100.0f : -1.0f;
}

BatteryStatus Device::GetBatteryStatus() {
  const std::optional<std::string> battery = BatteryFolder();
  if (!battery) return BatteryStatus::Unknown;
  const std::string status = FirstLine(*battery + "/status");
  // These are the kernel's own words, compared exactly; another text, or an unreadable file, ends
  // as Unknown.
  if (status == "Charging") return BatteryStatus::Charging;
  if (status == "Discharging") return BatteryStatus::Discharging;
  if (status == "Not charging") return BatteryStatus::NotCharging;
  if (status == "Full") return BatteryStatus::Full;
  return BatteryStatus::Unknown;
}

// Tries full names before cutting anything off, then reads the text as a tag. "zh_CN.UTF-8" loses
// ".UTF-8", splits into "zh" and "CN", and gives ChineseSimplified.
SystemLanguage Device::LanguageFromName(std::string_view name) {
  std::string text = Trim(name);
  for (const LanguageName& entry : kLanguages)
    if (EqualsIgnoreCase(text, entry.name)) return entry.language;
  // A locale or language tag: "zh_CN.UTF-8", "zh-TW", "en".
  if (const size_t dot = text.find_first_of(".@"); dot != std::string::npos) text.resize(dot);
  // Language tags use "-" and locales "_"; with one separator a single split serves both.
  std::replace(text.begin(), text.end(), '-', '_');
  const std::vector<std::string> parts = Split(text, "_");
  if (parts.empty()) return SystemLanguage::Unknown;
  const std::string code = ToLower(parts[0]);
  // Only the part right after the language is looked at: "zh-Hant-HK" is traditional by "HANT". A
  // bare "zh" skips this block and finds plain Chinese in the table.
  if (code == "zh" && parts.size() > 1) {
    const std::string region = ToUpper(parts[1]);
    const bool traditional = region == "TW" || region == "HK" || region == "MO" || region == "HANT";
    return traditional ? SystemLanguage::ChineseTraditional : SystemLanguage::ChineseSimplified;
  }
  // Bokmål and Nynorsk have codes of their own, while the table knows only "no".
  if (code == "nb" || code == "nn") return SystemLanguage::Norwegian;
  // Serbian, Croatian and Bosnian share one engine language, which the table lists only under
  // "sh".
  if (code == "sr" || code == "hr" || code == "bs") return SystemLanguage::SerboCroatian;
  for (const LanguageName& entry : kLanguages)
    if (!entry.code.empty() && code == entry.code) return entry.language;
  return SystemLanguage::Unknown;
}

SystemLanguage Device::Language() {
  // A setting that is present decides alone: one naming no known language gives Unknown, without a
  // look at the locale.
  if (const std::optional<std::string> set = Settings::Get(SettingKeys::kLanguage)) return LanguageFromName(*set);
  const std::string locale = LocaleName();
  // The C and POSIX locales say nothing about a language; the desktop's default is English.
  if (locale.empty() || locale == "C" || StartsWith(locale, "C.") || locale == "POSIX") return SystemLanguage::English;
  return LanguageFromName(locale);
}

std::string Device::RegionCode() {
  std::string locale = LocaleName();
  // The encoding or modifier has to go first, or "de_DE@euro" would give "DE@EURO".
  if (const size_t dot = locale.find_first_of(".@"); dot != std::string::npos) locale.resize(dot);
  const size_t underscore = locale.find('_');
  return underscore == std::string::npos ? std::string() : ToUpper(locale.substr(underscore + 1));
}

std::string Device::TimeZone() {
  // TZ may be written with a leading colon, as in ":Europe/Paris"; the colon is not part of the
  // name.
  if (const char* zone = std::getenv("TZ"); zone && *zone) return *zone == ':' ? zone + 1 : zone;
  std::string zone = FirstLine("/etc/timezone");
  if (!zone.empty()) return zone;
  std::error_code error;
  // On many systems this is a link such as "/usr/share/zoneinfo/Europe/Paris", and the name is
  // what follows the 9 characters of "zoneinfo/". A plain file makes read_symlink fail, which
  // leads to "UTC".
  const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", error);
  if (!error) {
    const std::string text = link.string();
    if (const size_t at = text.find("zoneinfo/"); at != std::string::npos) return text.substr(at + 9);
  }
  return "UTC";
}

ScreenOrientation Device::Orientation() {
  // A square window counts as landscape.
  return Input::ScreenWidth() >= Input::ScreenHeight() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

Rect Device::SafeArea() {
  return Rect(0, 0, static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight()));
}

std::string Device::GetClipboard() { return GetDesktopServices()->GetClipboard(); }
void Device::SetClipboard(const std::string& text) { GetDesktopServices()->SetClipboard(text); }

void Device::SetDesktopServices(std::shared_ptr<DesktopServices> services) {
  Services& shared = SharedServices();
  std::lock_guard guard(shared.lock);
  // Callers that already hold the former back end keep it alive through their own pointer until
  // they finish.
  shared.installed = std::move(services);
}

std::shared_ptr<DesktopServices> Device::GetDesktopServices() {
  Services& shared = SharedServices();
  std::lock_guard guard(shared.lock);
  // Made under the lock, so that two first callers share one object and therefore one clipboard.
  if (!shared.installed) shared.installed = std::make_shared<InProcessServices>();
  return shared.installed;
}

}  // namespace Engine
