#include "engine/assets/content_loader.h"

namespace Engine {

ContentError::ContentError(std::string file, std::string place, std::string expected)
    : FormatError(file + ": " + (place.empty() ? std::string("the top") : place) + ": expected " + expected),
      file_(std::move(file)),
      place_(std::move(place)),
      expected_(std::move(expected)) {}

Ref<EngineObject> ContentLoader::Load(std::string_view text, const std::string& file) {
  throw ContentError(file, "", "content this build can read");
}

}  // namespace Engine
