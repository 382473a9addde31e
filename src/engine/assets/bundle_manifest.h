#pragma once
// BundleManifest: what a build of bundles says about itself; the first asset of the manifest bundle.

#include <string>
#include <string_view>
#include <vector>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/assets/hash128.h"

namespace Engine {

/// Every bundle of a build with its content hash, its variant and the bundles it needs directly. A variant is
/// the part of a bundle's name after its first "." ("hud.hd"); bundles of one base name are variants of each other.
///
/// The stored form is JSON:
///   {"bundles": [{"name": "hud.hd", "hash": "<32 hex digits>", "dependencies": ["fonts"]}, ...]}
class BundleManifest : public Asset {
  ORRIN_CLASS(BundleManifest, Asset);

 public:
  BundleManifest() = default;

  /// Reads the stored form; throws `FormatError` naming the fault.
  static Ref<BundleManifest> Parse(std::string_view json);
  /// The stored form, members in a fixed order.
  std::string Write() const;

  /// Adds or replaces a bundle's entry.
  void SetBundle(const std::string& name, Hash128 hash, const List<std::string>& dependencies);

  /// The bundles in the order they are listed.
  List<std::string> AllBundles() const;
  /// Those whose name has a variant.
  List<std::string> BundlesWithVariant() const;
  /// The bundles `name` needs directly.
  List<std::string> DirectDependencies(std::string_view name) const;
  /// Everything `name` needs, directly or through others, each once, those it names first; `name` itself never,
  /// even when the bundles depend on each other in a circle.
  List<std::string> AllDependencies(std::string_view name) const;
  /// The zero hash for an unknown bundle.
  Hash128 GetBundleHash(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    Hash128 hash;
    std::vector<std::string> dependencies;
  };
  HOST_ONLY const Entry* Find(std::string_view name) const;

  HOST_ONLY std::vector<Entry> entries_;
};

}  // namespace Engine
