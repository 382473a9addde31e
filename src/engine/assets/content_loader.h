#pragma once
// The readable content format: templates, scenes and reflected objects (data assets and the like) in JSON, read
// through the class registry, so that any reflected class's stored fields are filled by name.
//
//   {"template": {"name": "Slot", "id": "root",
//                 "components": [{"class": "Orrin.UI.Slot", "fields": {"icon": {"ref": "icon"}, "size": 2}}],
//                 "children": [{"name": "Icon", "id": "icon"},
//                              {"template": "#badge", "name": "Badge", "overrides": [...]}]},
//    "templates": {"badge": {...}}}
//   {"class": "Orrin.Common.ResKey", "fields": {"keys": [{"key": "worker", "value": "3"}]}}
//   {"roots": [{...}, {...}]}                       a scene; see engine/assets/scenes.h
//
// docs/content.md describes every form a value takes. Mistakes raise `ContentError` with the file, the place and
// what was expected there.

#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/ref.h"
#include "engine/scene/engine_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace Engine {

/// The file extension of a template in a content folder. Code that names a template by its source path (a bundle
/// named after the template it holds) spells the path with it.
inline constexpr std::string_view kTemplateExtension = ".template";

/// A mistake in content: the file, the place in it, and what was expected there.
class ContentError : public FormatError {
 public:
  ContentError(std::string file, std::string place, std::string expected);

  const std::string& File() const { return file_; }
  /// Where in the file: member names and indices from the top ("template.children[2].components[0].fields.speed").
  const std::string& Place() const { return place_; }
  const std::string& Expected() const { return expected_; }

 private:
  std::string file_;
  std::string place_;
  std::string expected_;
};

class ContentLoader {
 public:
  /// The template or object that the content text describes. `file` names it in errors; `bundle` is the bundle it
  /// came from, where references without a bundle name look (bundle names have slashes of their own, so the file's
  /// name cannot tell). Without a bundle every reference must name one. A template is a scene object kept outside
  /// every scene, inactive there, whose copies (`SceneObject::Copy`) are what the game uses. Throws `ContentError`.
  static Ref<EngineObject> Load(std::string_view text, const std::string& file, const std::string& bundle = {});
  /// Builds the roots of a scene description into `scene`, which must be the active scene. Throws `ContentError`;
  /// what was built before the mistake stays.
  static void BuildScene(std::string_view text, const std::string& file, const std::string& bundle,
                         const Ref<Scene>& scene);
};

}  // namespace Engine
