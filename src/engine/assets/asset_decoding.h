#pragma once
// Turning a bundle entry into its loaded object; shared by bundles and the built-in resources.

#include <span>
#include <string>

#include "core/ref.h"
#include "engine/assets/bundle_format.h"
#include "engine/scene/engine_object.h"

namespace Engine {

/// The name a loaded object takes from its entry: the last part of the entry's name ("sword" for "icons/sword").
std::string AssetName(std::string_view entryName);

/// The object an entry holds, named after it; null for scenes, which load through the scene loader. Throws
/// `FormatError` (a `ContentError` for the readable format) when the data is not what its kind promises. `source`
/// names the bundle in messages.
Ref<EngineObject> DecodeAsset(const BundleEntryView& entry, std::span<const uint8_t> data, const std::string& source);

}  // namespace Engine
