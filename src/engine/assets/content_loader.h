#pragma once
// The readable content format: templates, scenes and reflected objects (data assets and the like) written as JSON.

#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/ref.h"
#include "engine/scene/engine_object.h"

namespace Engine {

/// A mistake in content: the file, the place in it, and what was expected there.
class ContentError : public FormatError {
 public:
  ContentError(std::string file, std::string place, std::string expected);

  const std::string& File() const { return file_; }
  /// Where in the file: a path of member names and indices ("template.children[2].components[0].fields.speed").
  const std::string& Place() const { return place_; }
  const std::string& Expected() const { return expected_; }

 private:
  std::string file_;
  std::string place_;
  std::string expected_;
};

class ContentLoader {
 public:
  /// The object that the content text describes; `file` names it in errors. Throws `ContentError`.
  static Ref<EngineObject> Load(std::string_view text, const std::string& file);
};

}  // namespace Engine
