#include "pack/pack.h"

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/content_loader.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"

namespace Orrin::Pack {

namespace {

using Engine::AssetKind;
using Engine::BundleEntry;

constexpr const char* kPlatform = "Android";
constexpr const char* kManifestAsset = "AssetBundleManifest";
constexpr const char* kBundleSettings = "bundle.json";
constexpr const char* kSpriteNote = ".sprite";
constexpr const char* kSceneOrder = "order.txt";
constexpr const char* kKeySetting = "AssetBundleEncryptKey";
constexpr size_t kKeySettingLength = 18;
constexpr const char* kStartPicture = "updatehero1.png";
constexpr const char* kEncipheredSets[] = {"luascript", "configs", "art/characters"};
constexpr const char* kEncipheredSuffix = ".zip";
constexpr size_t kIvStart = 8;
constexpr size_t kIvLength = 16;

[[noreturn]] void Fail(const std::string& file, const std::string& what) { throw FormatError(file + ": " + what); }

std::vector<uint8_t> Read(const std::string& path) {
  Bytes bytes = ReadAllBytes(path);
  return {bytes.Data(), bytes.Data() + bytes.Size()};
}

std::string Md5Hex(std::span<const uint8_t> bytes) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0xF];
  }
  return text;
}

std::string Md5Hex(std::string_view text) {
  return Md5Hex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool IsEnciphered(std::string_view name) {
  return std::any_of(std::begin(kEncipheredSets), std::end(kEncipheredSets),
                     [&](const char* set) { return EndsWith(name, set); });
}

/// A file's path below `folder`, with "/" between its parts.
std::string Relative(const std::string& folder, const std::string& path) { return path.substr(folder.size() + 1); }

/// The asset name a file gets: its path without its last extension.
std::string AssetNameOf(const std::string& relative) {
  std::string_view extension = Extension(relative);
  return relative.substr(0, relative.size() - extension.size());
}

/// Collects the bundles that references in readable content point to: "bundle:name" in "asset" and "template".
void CollectDependencies(const Json& value, std::set<std::string>& bundles) {
  if (value.IsObject()) {
    for (const auto& [key, member] : value.Members()) {
      if ((key == "asset" || key == "template") && member.IsString()) {
        std::string reference = member.AsString();
        size_t separator = reference.find(':');
        if (separator != std::string::npos && separator > 0) bundles.insert(reference.substr(0, separator));
      }
      CollectDependencies(member, bundles);
    }
  } else if (value.IsArray()) {
    for (const Json& item : value.Items()) CollectDependencies(item, bundles);
  }
}

/// The entries of one folder of content, in the order of their names; `dependencies` gathers what they refer to.
std::vector<BundleEntry> ReadEntries(const std::string& folder, std::set<std::string>& dependencies,
                                     bool scenesAllowed) {
  std::vector<BundleEntry> entries;
  std::set<std::string> names;
  for (const std::string& path : ListFiles(folder, "*", SearchDepth::AllFolders)) {
    std::string relative = Relative(folder, path);
    std::string_view extension = Extension(relative);
    if (relative == kBundleSettings || EndsWith(relative, kSpriteNote)) continue;
    BundleEntry entry;
    entry.data = Read(path);
    entry.name = AssetNameOf(relative);
    if (extension == Engine::kTemplateExtension || extension == ".asset" || extension == ".scene") {
      entry.kind = extension == ".scene" ? AssetKind::Scene : AssetKind::Content;
      if (entry.kind == AssetKind::Scene) {
        if (!scenesAllowed) Fail(path, "scenes belong in scenes/ or in a bundle");
        entry.name = relative;
      }
      try {
        CollectDependencies(
            Json::Parse(std::string_view(reinterpret_cast<const char*>(entry.data.data()), entry.data.size())),
            dependencies);
      } catch (const FormatError& error) {
        Fail(path, std::string("not readable content: ") + error.what());
      }
    } else if (extension == ".png") {
      std::string note = path + kSpriteNote;
      entry.kind = FileExists(note) ? AssetKind::Sprite : AssetKind::Texture;
      if (entry.kind == AssetKind::Sprite) entry.note = ReadAllText(note);
    } else if (extension == ".wav" || extension == ".ogg" || extension == ".mp3") {
      entry.kind = AssetKind::Sound;
      entry.note = std::string(extension.substr(1));
    } else if (extension == ".ttf" || extension == ".otf") {
      entry.kind = AssetKind::Font;
    } else {
      entry.kind = AssetKind::Text;
    }
    if (!names.insert(entry.name).second) Fail(path, "another file already gives the asset \"" + entry.name + "\"");
    entries.push_back(std::move(entry));
  }
  return entries;
}

/// One bundle of the build.
struct Built {
  std::string name;  // as the manifest lists it
  std::string file;  // as catalogues list it: enciphered sets with ".zip"
  bool packaged = true;
  std::vector<std::string> dependencies;
  std::vector<uint8_t> plain;
  std::vector<uint8_t> served;  // enciphered where the name says so
  uint32_t bundleCrc = 0;
};

/// "worker" of the key store resource: the stride by which packaged bundles are inverted.
int StrideOf(const std::string& resources) {
  std::vector<std::string> stores = ListFiles(resources, "bconfig.*");
  if (stores.empty()) return 0;
  Json store = Json::Parse(ReadAllText(stores.front()));
  // The key store lists records of a key and a value; the stride is the value of "worker".
  std::vector<const Json*> pending{&store};
  while (!pending.empty()) {
    const Json* value = pending.back();
    pending.pop_back();
    if (value->IsObject() && (*value)["key"].AsString() == "worker") {
      const Json& stride = (*value)["value"];
      std::string text = stride.IsString() ? stride.AsString() : std::to_string(stride.AsInteger());
      try {
        return std::stoi(text);
      } catch (const std::exception&) {
        Fail(stores.front(), "the \"worker\" stride is not a number");
      }
    }
    if (value->IsObject())
      for (const auto& member : value->Members()) pending.push_back(&member.second);
    if (value->IsArray())
      for (const Json& item : value->Items()) pending.push_back(&item);
  }
  return 0;
}

/// The number in a files URL ending in "/resource/<number>/files.txt".
std::string CatalogueNumber(const Json& update, const std::string& file) {
  std::string url = update["files_url"].AsString();
  std::vector<std::string> parts = Split(url, "/");
  if (parts.size() < 3 || parts.back() != "files.txt" || parts[parts.size() - 3] != "resource" ||
      parts[parts.size() - 2].empty() || parts[parts.size() - 2].find_first_not_of("0123456789") != std::string::npos)
    Fail(file, "\"files_url\" must end in /resource/<number>/files.txt");
  return parts[parts.size() - 2];
}

/// The rows of the newest catalogue an earlier pack left in the mirror.
Json PreviousRows(const std::string& mirror) {
  std::string folder = JoinPath(mirror, "resource");
  if (!DirectoryExists(folder)) return Json::MakeObject();
  long best = -1;
  Json rows = Json::MakeObject();
  for (const std::string& catalogue : ListFiles(folder, "files.txt", SearchDepth::AllFolders)) {
    std::string number(FileName(ParentPath(catalogue)));
    long value =
        number.find_first_not_of("0123456789") == std::string::npos && !number.empty() ? std::stol(number) : -1;
    if (value <= best) continue;
    best = value;
    rows = Json::Parse(ReadAllText(catalogue))["list"];
  }
  return rows.IsObject() ? rows : Json::MakeObject();
}

Json CatalogueOf(const Json& rows) {
  Json catalogue = Json::MakeObject();
  catalogue.Set("isDirty", false);
  catalogue.Set("list", rows);
  catalogue.Set("acc", nullptr);
  return catalogue;
}

void Write(const std::string& path, std::span<const uint8_t> bytes) {
  CreateDirectories(ParentPath(path));
  WriteFileAtomically(path, bytes);
}

void Write(const std::string& path, std::string_view text) {
  CreateDirectories(ParentPath(path));
  WriteFileAtomically(path, text);
}

}  // namespace

std::string CipherKey(std::string_view keySetting) { return Md5Hex(keySetting); }

std::string CipherIv(std::string_view bundleName) { return Md5Hex(bundleName).substr(kIvStart, kIvLength); }

std::vector<uint8_t> Encipher(const std::vector<uint8_t>& plain, const std::string& key, const std::string& iv) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context || key.size() != 32 || iv.size() != kIvLength) throw ArgumentError("AES-256-CBC needs a 32-byte key");
  std::vector<uint8_t> out(plain.size() + kIvLength);
  int written = 0;
  int last = 0;
  if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const uint8_t*>(key.data()),
                         reinterpret_cast<const uint8_t*>(iv.data())) != 1 ||
      EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1)
    throw IoError("AES encryption failed");
  out.resize(static_cast<size_t>(written + last));
  return out;
}

void Invert(std::vector<uint8_t>& bytes, int stride) {
  if (stride <= 0) return;
  for (size_t i = 0; i < bytes.size(); i += static_cast<size_t>(stride)) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

Report PackContent(const std::string& source, const std::string& out) {
  std::string settingsPath = JoinPath(source, "settings.json");
  std::string updatePath = JoinPath(source, "update.json");
  if (!FileExists(settingsPath)) Fail(settingsPath, "missing");
  if (!FileExists(updatePath)) Fail(updatePath, "missing");
  std::string settingsText = ReadAllText(settingsPath);
  Json settings = Json::Parse(settingsText);
  std::string updateText = ReadAllText(updatePath);
  Json update = Json::Parse(updateText);
  for (const char* key : {"version", "update_url", "files_url", "resource_url"})
    if (!update.Contains(key)) Fail(updatePath, std::string("needs \"") + key + "\"");
  std::string number = CatalogueNumber(update, updatePath);

  std::string package = JoinPath(out, "package");
  std::string mirror = JoinPath(out, "mirror");
  std::string streaming = JoinPath(package, "streaming/AssetBundles", kPlatform);

  // The package: settings, built-in resources, scenes in build order.
  Write(JoinPath(package, "settings.json"), settingsText);
  std::set<std::string> ignored;
  std::string resources = JoinPath(source, "resources");
  std::vector<BundleEntry> builtin =
      DirectoryExists(resources) ? ReadEntries(resources, ignored, false) : std::vector<BundleEntry>();
  Write(JoinPath(package, Engine::Resources::kFileName), Engine::WriteBundle(Engine::Resources::kBundleName, builtin));
  std::vector<BundleEntry> scenes;
  std::string sceneFolder = JoinPath(source, "scenes");
  if (DirectoryExists(sceneFolder)) {
    std::string order = JoinPath(sceneFolder, kSceneOrder);
    if (!FileExists(order)) Fail(order, "missing: it lists the scenes in build order");
    for (const std::string& line : Split(ReadAllText(order), "\n")) {
      std::string name = Trim(line);
      if (name.empty()) continue;
      std::string path = JoinPath(sceneFolder, name + ".scene");
      if (!FileExists(path)) Fail(order, "names the scene \"" + name + "\", but " + path + " is missing");
      scenes.push_back({name + ".scene", AssetKind::Scene, "", Read(path)});
    }
  }
  Write(JoinPath(package, Engine::SceneLoader::kFileName), Engine::WriteBundle("scenes", scenes));
  if (FileExists(JoinPath(source, kStartPicture)))
    Write(JoinPath(package, "streaming", kStartPicture), Read(JoinPath(source, kStartPicture)));

  // The bundles: every folder under bundles/ that holds a bundle.json.
  std::vector<Built> built;
  std::string bundleFolder = JoinPath(source, "bundles");
  std::vector<std::string> markers = DirectoryExists(bundleFolder)
                                         ? ListFiles(bundleFolder, kBundleSettings, SearchDepth::AllFolders)
                                         : std::vector<std::string>();
  std::sort(markers.begin(), markers.end());
  for (const std::string& marker : markers) {
    std::string folder(ParentPath(marker));
    Built bundle;
    bundle.name = Relative(bundleFolder, folder);
    Json options = Json::Parse(ReadAllText(marker));
    bundle.packaged = options["packaged"].AsBool(true);
    if (const Json* variant = options.Find("variant")) bundle.name += "." + variant->AsString();
    if (bundle.name == kPlatform) Fail(marker, Format("\"{0}\" is the manifest's bundle", kPlatform));
    std::set<std::string> dependencies;
    bundle.plain = Engine::WriteBundle(bundle.name, ReadEntries(folder, dependencies, true));
    dependencies.erase(bundle.name);
    dependencies.erase(Engine::Resources::kBundleName);
    bundle.dependencies.assign(dependencies.begin(), dependencies.end());
    built.push_back(std::move(bundle));
  }
  for (const Built& bundle : built)
    for (const std::string& dependency : bundle.dependencies)
      if (std::none_of(built.begin(), built.end(), [&](const Built& other) { return other.name == dependency; }))
        Fail(JoinPath(bundleFolder, bundle.name), "refers to the bundle \"" + dependency + "\", which does not exist");

  std::string key;
  bool anyEnciphered = std::any_of(built.begin(), built.end(), [](const Built& b) { return IsEnciphered(b.name); });
  if (anyEnciphered) {
    std::string setting = settings[kKeySetting].AsString();
    if (setting.size() != kKeySettingLength)
      Fail(settingsPath, std::string("\"") + kKeySetting + "\" must be the 18-character key of enciphered bundles");
    key = CipherKey(setting);
  }
  for (Built& bundle : built) {
    bundle.bundleCrc = Engine::ParseBundle(bundle.plain, 0).crc;
    bundle.file = bundle.name;
    bundle.served = bundle.plain;
    if (IsEnciphered(bundle.name)) {
      bundle.file += kEncipheredSuffix;
      bundle.served = Encipher(bundle.plain, key, CipherIv(bundle.name));
    }
  }

  // The manifest comes last, as it lists what the others became.
  std::string manifestText;
  {
    Json list = Json::MakeArray();
    for (const Built& bundle : built) {
      Json item = Json::MakeObject();
      item.Set("name", bundle.name);
      item.Set("hash", Md5Hex(bundle.served));
      Json dependencies = Json::MakeArray();
      for (const std::string& dependency : bundle.dependencies) dependencies.Add(dependency);
      item.Set("dependencies", std::move(dependencies));
      list.Add(std::move(item));
    }
    Json document = Json::MakeObject();
    document.Set("bundles", std::move(list));
    manifestText = document.Write(1);
  }
  Built manifest;
  manifest.name = manifest.file = kPlatform;
  manifest.plain = Engine::WriteBundle(
      kPlatform,
      std::vector{BundleEntry{kManifestAsset, AssetKind::Manifest, "", {manifestText.begin(), manifestText.end()}}});
  manifest.served = manifest.plain;
  manifest.bundleCrc = Engine::ParseBundle(manifest.plain, 0).crc;
  built.insert(built.begin(), std::move(manifest));

  // Catalogue rows: a bundle whose bytes are unchanged keeps its row, a changed one gets the next file version.
  Json previous = PreviousRows(mirror);
  Json rows = Json::MakeObject();
  Json packagedRows = Json::MakeObject();
  Report report;
  int stride = DirectoryExists(resources) ? StrideOf(resources) : 0;
  std::vector<const Built*> ordered;
  for (const Built& bundle : built) ordered.push_back(&bundle);
  std::sort(ordered.begin(), ordered.end(), [](const Built* a, const Built* b) { return a->file < b->file; });
  for (const Built* bundle : ordered) {
    std::string hash = Md5Hex(bundle->served);
    const Json& old = previous[bundle->file];
    Json row;
    if (old.IsArray() && old.Size() == 5 && old[1].AsString() == hash) {
      row = old;
    } else {
      long version = 0;
      if (old.IsArray()) {
        try {
          version = std::stol(old[0].AsString());
        } catch (const std::exception&) {
        }
      }
      row = Json::MakeArray();
      row.Add(std::to_string(version + 1));
      row.Add(hash);
      row.Add(std::to_string(bundle->served.size()));
      row.Add(std::to_string(Engine::Crc32(bundle->served)));
      row.Add(std::to_string(bundle->bundleCrc));
      report.changed.push_back(bundle->file);
    }
    report.bundles.push_back(bundle->file);
    Write(JoinPath(mirror, "res", kPlatform, row[0].AsString(), bundle->file), bundle->served);
    if (bundle->packaged) {
      std::vector<uint8_t> inverted = bundle->served;
      Invert(inverted, stride);
      Write(JoinPath(streaming, bundle->file), inverted);
      packagedRows.Set(bundle->file, row);
    }
    rows.Set(bundle->file, std::move(row));
  }

  Write(JoinPath(mirror, "cfg/update.json"), updateText);
  Write(JoinPath(mirror, "resource", number, "files.txt"), CatalogueOf(rows).Write());
  Write(JoinPath(streaming, "update.json"), updateText);
  Write(JoinPath(streaming, "files.txt"), CatalogueOf(packagedRows).Write());
  return report;
}

}  // namespace Orrin::Pack
