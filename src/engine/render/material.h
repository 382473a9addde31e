#pragma once
// Shaders and materials: what a renderer draws with.
//
// A shader is found by name ("UI/Default", "Sprites/Default", "Unlit/Gray", ...) and says which properties it
// reads; a material names its shader and holds values for them, by name and type. Renderers share materials
// unless one asks for its own copy (see engine/render/renderer.h). Nothing here needs a drawing context: the
// drawing service reads the values when it draws.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/render_texture.h"

namespace Engine {

/// Stencil comparisons, in the numbering that materials store in "_StencilComp".
enum class CompareFunction : int32_t {
  Disabled = 0,
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};

/// What a stencil write does, in the numbering that materials store in "_StencilOp".
enum class StencilOp : int32_t {
  Keep = 0,
  Zero = 1,
  Replace = 2,
  IncrementSaturate = 3,
  DecrementSaturate = 4,
  Invert = 5,
  IncrementWrap = 6,
  DecrementWrap = 7,
};

/// The names of the properties the built-in shaders read.
namespace ShaderProperty {
inline constexpr const char* kMainTexture = "_MainTex";
inline constexpr const char* kColor = "_Color";
inline constexpr const char* kStencil = "_Stencil";
inline constexpr const char* kStencilComp = "_StencilComp";
inline constexpr const char* kStencilOp = "_StencilOp";
inline constexpr const char* kStencilReadMask = "_StencilReadMask";
inline constexpr const char* kStencilWriteMask = "_StencilWriteMask";
inline constexpr const char* kColorMask = "_ColorMask";
/// 0 draws in colour, 1 in grey, and values between mix the two.
inline constexpr const char* kGrayness = "_Grayness";
/// Pixels whose noise value lies below this threshold (0 to 1) are cut away.
inline constexpr const char* kDissolve = "_Dissolve";
// A shader that reads a feature's switch property draws that feature only while the feature's keyword is on: grey
// from "_Grayness" under "GRAY_ON", dissolve from "_SliceAmount" (its noise moved by "_BurnSeed") under
// "DISSOLVE_ON". Enabling a feature sets both the switch and the keyword.
inline constexpr const char* kEnableGray = "_EnableGray";
inline constexpr const char* kGrayKeyword = "GRAY_ON";
inline constexpr const char* kUseDissolve = "_UseDissolve";
inline constexpr const char* kDissolveKeyword = "DISSOLVE_ON";
inline constexpr const char* kSliceAmount = "_SliceAmount";
inline constexpr const char* kBurnSeed = "_BurnSeed";
inline constexpr const char* kDissolveEdgeColor = "_DissolveEdgeColor";
/// The UI blink: a colour added to the pixels, pulsing at `_BlinkSpeed` cycles per second.
inline constexpr const char* kBlinkColor = "_BlinkColor";
inline constexpr const char* kBlinkSpeed = "_BlinkSpeed";
}  // namespace ShaderProperty

/// A drawing program known by name, with the properties it reads and their defaults.
class Shader : public Object {
  ORRIN_CLASS(Shader, Object);

 public:
  /// The shader of that name, or null when there is none.
  static Ref<Shader> Find(const std::string& name);
  /// Prepares the programs of the named shaders (all when the list is empty) so that their first use does not
  /// stall a frame. Unknown names are logged; without a drawing context nothing is marked ready.
  static void WarmUp(const List<std::string>& names);
  /// True once a drawing context has compiled this shader's program.
  bool IsWarmedUp() const { return warmedUp_; }

  const std::string& Name() const { return name_; }
  /// True when the shader reads a property of that name.
  bool HasProperty(const std::string& name) const;

  HOST_ONLY Shader(std::string name, std::map<std::string, std::variant<float, Color, Vector4>> defaults);
  HOST_ONLY const std::map<std::string, std::variant<float, Color, Vector4>>& Defaults() const { return defaults_; }
  HOST_ONLY void MarkWarmedUp() { warmedUp_ = true; }

 private:
  std::string name_;
  std::map<std::string, std::variant<float, Color, Vector4>> defaults_;
  bool warmedUp_ = false;
};

/// Per-renderer values that override its material's without copying it; drawing reads the block's value first.
class PropertyBlock : public Object {
  ORRIN_CLASS(PropertyBlock, Object);

 public:
  PropertyBlock() = default;
  void SetFloat(const std::string& name, float value) { values_[name] = value; }
  void SetColor(const std::string& name, Color value) { values_[name] = value; }
  void SetVector(const std::string& name, Vector4 value) { values_[name] = value; }
  void SetTexture(const std::string& name, const Ref<Texture>& value) { values_[name] = value; }
  float GetFloat(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  bool HasProperty(const std::string& name) const { return values_.count(name) != 0; }
  bool IsEmpty() const { return values_.empty(); }
  void Clear() { values_.clear(); }

  using Value = std::variant<float, Color, Vector4, Ref<Texture>, Ref<RenderTexture>>;
  HOST_ONLY const std::map<std::string, Value>& Values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
};

/// A shader with values for its properties, keywords that switch its features, and tags.
///
/// Integers are stored as floats, as the drawing programs read them; `GetInt` rounds. Reading a property that
/// neither the material nor its shader has gives zero (white for colours) and is not an error, since content
/// often sets properties that only some shaders read.
class Material : public Asset {
  ORRIN_CLASS(Material, Asset);

 public:
  /// A material of the named shader; an unknown name falls back to "UI/Default" with a warning.
  explicit Material(const std::string& shaderName = "UI/Default");
  explicit Material(const Ref<Shader>& shader);
  /// A copy of `other`'s shader, values, keywords, tags and queue.
  explicit Material(const Ref<Material>& other);

  Ref<Shader> GetShader() const { return shader_; }
  void SetShader(const Ref<Shader>& shader);

  /// True when the material holds a value of that name or its shader reads one.
  bool HasProperty(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetInt(const std::string& name, int32_t value) { SetFloat(name, static_cast<float>(value)); }
  int32_t GetInt(const std::string& name) const;
  void SetColor(const std::string& name, Color value);
  Color GetColor(const std::string& name) const;
  void SetVector(const std::string& name, Vector4 value);
  Vector4 GetVector(const std::string& name) const;
  void SetTexture(const std::string& name, const Ref<Texture>& texture);
  Ref<Texture> GetTexture(const std::string& name) const;
  /// A texture that a camera draws into, under a texture's name: the texture of that name reads as null meanwhile.
  void SetRenderTexture(const std::string& name, const Ref<RenderTexture>& texture);
  Ref<RenderTexture> GetRenderTexture(const std::string& name) const;

  /// "_Color" and "_MainTex".
  Color GetMainColor() const { return GetColor(ShaderProperty::kColor); }
  void SetMainColor(Color color) { SetColor(ShaderProperty::kColor, color); }
  Ref<Texture> GetMainTexture() const { return GetTexture(ShaderProperty::kMainTexture); }
  void SetMainTexture(const Ref<Texture>& texture) { SetTexture(ShaderProperty::kMainTexture, texture); }
  /// What drawing samples for "_MainTex": the texture or the render texture set under that name.
  HOST_ONLY Ref<Asset> MainTextureAsset() const;

  void EnableKeyword(const std::string& keyword);
  void DisableKeyword(const std::string& keyword);
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
  List<std::string> Keywords() const;

  /// A tag of the material ("RenderType", ...): its own value, or `fallback` when it has none.
  std::string GetTag(const std::string& tag, const std::string& fallback = "") const;
  void SetOverrideTag(const std::string& tag, const std::string& value);

  /// Draw order among materials: lower draws first. 3000 and up counts as transparent.
  int32_t renderQueue = 3000;

  /// Takes over every value, keyword and tag of `other`, keeping this material's shader.
  void CopyPropertiesFrom(const Ref<Material>& other);

  /// Changes on every write, so caches of derived materials know when to refresh.
  HOST_ONLY uint64_t Version() const { return version_; }
  using Value = PropertyBlock::Value;
  HOST_ONLY const std::map<std::string, Value>& Values() const { return values_; }

 private:
  template <class T>
  T Read(const std::string& name, T fallback) const;
  void Write(const std::string& name, Value value);

  Ref<Shader> shader_;
  std::map<std::string, Value> values_;
  std::set<std::string> keywords_;
  std::map<std::string, std::string> tags_;
  uint64_t version_ = 0;
};

}  // namespace Engine
