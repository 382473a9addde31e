#pragma once
// The first scene's small tools: a fixed table of feature flags, a stamped print line, and the resource tagging
// tool whose real work is done in the editor. `Injection`, `AABB`, `ReadOnlyAttribute` and
// `com.kovex.BaseComponent` carry no behaviour; scenes and content name them.

#include <string>

#include "core/any.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/scene/component.h"

namespace Engine {
class SceneObject;
}

namespace Orrin::HotUpdate {

/// Two feature flags, fixed: "IsSMCombineOn" and "IsOfflineOn", both on.
class BConfig : public Object {
  ORRIN_CLASS(BConfig, Object);

 public:
  BConfig();

  PROPERTY static Ref<BConfig> GetInstance();
  /// The flag; false for a name that is not in the table.
  bool GetConfig(const std::string& name);
  /// The same as `GetConfig`, as an indexer.
  bool Get(const std::string& ind);

  Map<std::string, bool> cDic{};

 private:
  static inline Ref<BConfig> _instance;
};

class ObjEx : public Object {
  ORRIN_CLASS(ObjEx, Object);

 public:
  /// Logs "{game seconds}:{the elements of str joined by tabs}", "null" for an empty element; `a` is not used.
  static void Print(const Any& a, VARIADIC List<Any> str);
};

/// One tag of `ResTag`: the assets it adds and the names it lists.
class ResTagItem : public Object {
  ORRIN_CLASS(ResTagItem, Object);

 public:
  ResTagItem() = default;

  /// Does nothing outside the editor.
  void addList();
  void ClearAddList();
  void ClearList();
  /// `Export` with an empty path.
  void ExportTag();
  /// Writes nothing outside the editor.
  void Export(const std::string& path);
  /// Puts the names of `list`, each followed by a line break, on the clipboard.
  void ExportClipBoard();
  /// Appends the clipboard's text, split at every blank (empty pieces too), to `list`.
  void ImportClipBoard();

  std::string tag;
  List<Ref<Engine::Asset>> adds{};
  List<std::string> list{};
  List<std::string> clist{};
};

/// Tags resources for the editor's export.
class ResTag : public Engine::Component {
  ORRIN_CLASS(ResTag, Component);

 public:
  ResTag() = default;

  /// The `tag` of each item, in list order.
  List<std::string> GetTags();
  static std::string ToJson(const Any& obj);
  static Any ToObj(const std::string& text);

  std::string cTag = "mini";
  List<Ref<ResTagItem>> tags{};
  std::string parseList;
  Ref<Engine::Asset> parsefile;
};

/// A named scene object, for scenes that hand objects to scripts.
class Injection : public Object {
  ORRIN_CLASS(Injection, Object);

 public:
  Injection() = default;

  std::string name;
  Ref<Engine::SceneObject> value;
};

class AABB : public Engine::Component {
  ORRIN_CLASS(AABB, Component);

 public:
  AABB() = default;
};

/// Marks a field that the editor shows without letting it be changed.
class ReadOnlyAttribute : public Object {
  ORRIN_CLASS(ReadOnlyAttribute, Object);

 public:
  ReadOnlyAttribute() = default;
};

}  // namespace Orrin::HotUpdate

namespace com::kovex {

class BaseComponent : public Engine::Component {
  ORRIN_CLASS(BaseComponent, Component);

 public:
  BaseComponent() = default;
};

}  // namespace com::kovex
