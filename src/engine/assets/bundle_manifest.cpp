/*
 * Keeps a list of bundle entries and turns it to and from JSON text. Reading checks the shape of
 * the text and refuses empty and repeated names, so the lookup by name that the queries share has
 * one answer. Entries stay in list order, which is also the order of the written text and of the
 * name lists handed out. Dependencies are kept as plain names and looked up at query time, so an
 * entry may name a bundle that comes later or is not listed.
 */
#include "engine/assets/bundle_manifest.h"

#include <unordered_set>

#include "core/errors.h"
#include "core/json.h"

namespace Engine {

namespace {

// The reference points into `object`, so the document must outlive it. A missing member and one of
// another type give the same error, such as: bundles[2] needs "hash" of the right type.
const Json& Required(const Json& object, std::string_view key, Json::Type type, const std::string& where) {
  const Json* value = object.Find(key);
  if (!value || value->GetType() != type)
    throw FormatError("bundle manifest: " + where + " needs \"" + std::string(key) + "\" of the right type");
  return *value;
}

}  // namespace

Ref<BundleManifest> BundleManifest::Parse(std::string_view json) {
  Json document = Json::Parse(json);
  if (!document.IsObject()) throw FormatError("bundle manifest: not a JSON object");
  Ref<BundleManifest> manifest = New<BundleManifest>();
  const Json& bundles = Required(document, "bundles", Json::Type::Array, "the manifest");
  for (size_t i = 0; i < bundles.Size(); ++i) {
    std::string where = "bundles[" + std::to_string(i) + "]";
    const Json& item = bundles[i];
    if (!item.IsObject()) throw FormatError("bundle manifest: " + where + " is not an object");
    Entry entry;
    entry.name = Required(item, "name", Json::Type::String, where).AsString();
    // `entry` is not in the list yet, so a match here means an earlier bundle has the name.
    if (entry.name.empty() || manifest->Find(entry.name))
      throw FormatError("bundle manifest: " + where + " has an empty or repeated name");
    entry.hash = Hash128::Parse(Required(item, "hash", Json::Type::String, where).AsString());
    if (const Json* dependencies = item.Find("dependencies")) {
      if (!dependencies->IsArray()) throw FormatError("bundle manifest: " + where + ".dependencies is not a list");
      for (const Json& dependency : dependencies->Items()) {
        if (!dependency.IsString()) throw FormatError("bundle manifest: " + where + ".dependencies holds a non-text");
        entry.dependencies.push_back(dependency.AsString());
      }
    }
    manifest->entries_.push_back(std::move(entry));
  }
  return manifest;
}

std::string BundleManifest::Write() const {
  Json bundles = Json::MakeArray();
  for (const Entry& entry : entries_) {
    Json item = Json::MakeObject();
    item.Set("name", entry.name);
    item.Set("hash", entry.hash.ToString());
    Json dependencies = Json::MakeArray();
    for (const std::string& dependency : entry.dependencies) dependencies.Add(dependency);
    item.Set("dependencies", std::move(dependencies));
    bundles.Add(std::move(item));
  }
  Json document = Json::MakeObject();
  document.Set("bundles", std::move(bundles));
  return document.Write(1);
}

void BundleManifest::SetBundle(const std::string& name, Hash128 hash, const List<std::string>& dependencies) {
  Entry entry{name, hash, {}};
  for (const std::string& dependency : dependencies) entry.dependencies.push_back(dependency);
  // A known bundle is replaced where it stands and keeps its place in the order; a new one goes to
  // the end.
  for (Entry& known : entries_) {
    if (known.name == name) {
      known = std::move(entry);
      return;
    }
  }
  entries_.push_back(std::move(entry));
}

const BundleManifest::Entry* BundleManifest::Find(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (entry.name == name) return &entry;
  return nullptr;
}

List<std::string> BundleManifest::AllBundles() const {
  List<std::string> names;
  for (const Entry& entry : entries_) names.Add(entry.name);
  return names;
}

List<std::string> BundleManifest::BundlesWithVariant() const {
  List<std::string> names;
  for (const Entry& entry : entries_)
    if (entry.name.find('.') != std::string::npos) names.Add(entry.name);
  return names;
}

List<std::string> BundleManifest::DirectDependencies(std::string_view name) const {
  List<std::string> names;
  if (const Entry* entry = Find(name))
    for (const std::string& dependency : entry->dependencies) names.Add(dependency);
  return names;
}

List<std::string> BundleManifest::AllDependencies(std::string_view name) const {
  // Breadth first, so that what a bundle names itself comes before what those need in turn.
  List<std::string> found;
  // Starting with `name` keeps it out of the result in a circle. With a needing b and c, and b
  // needing d and a, the queue runs a, b, c, d and the result is b, c, d.
  std::unordered_set<std::string> seen{std::string(name)};
  std::vector<std::string> queue{std::string(name)};
  for (size_t next = 0; next < queue.size(); ++next) {
    const Entry* entry = Find(queue[next]);
    // A name without an entry leads no further: an unknown `name` gives an empty list, an unlisted
    // dependency stays in the result.
    if (!entry) continue;
    for (const std::string& dependency : entry->dependencies) {
      if (!seen.insert(dependency).second) continue;
      found.Add(dependency);
      queue.push_back(dependency);
    }
  }
  return found;
}

Hash128 BundleManifest::GetBundleHash(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry ? entry->hash : Hash128();
}

}  // namespace Engine
