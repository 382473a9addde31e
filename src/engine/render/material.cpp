/*
 * Holds the table of built-in shaders and the materials that give values to their properties. The
 * table is built on first use and searched by name under a mutex; a shader there is a name with
 * default values. A material reads a property from its own values first, then from its shader's
 * defaults, then from a fixed fallback. Its setters raise a version number, so caches built from a
 * material can tell that it changed.
 */
#include "engine/render/material.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "core/log.h"
#include "engine/render/graphics.h"

namespace Engine {

namespace {

using Defaults = std::map<std::string, std::variant<float, Color, Vector4>>;

constexpr float kStencilMaskAll = 255.0f;
constexpr float kColorMaskAll = 15.0f;

/// What every built-in shader reads: the tint, the stencil state that masks use, and the grey switch.
Defaults CommonDefaults() {
  using namespace ShaderProperty;
  // The keys also decide what `HasProperty` answers for a shader. Textures cannot be defaults, so
  // "_MainTex" is absent here and a material reports it only once one has been set.
  return {
      {kColor, Color::White()},
      {kStencil, 0.0f},
      {kStencilComp, static_cast<float>(CompareFunction::Always)},
      {kStencilOp, static_cast<float>(StencilOp::Keep)},
      {kStencilReadMask, kStencilMaskAll},
      {kStencilWriteMask, kStencilMaskAll},
      {kColorMask, kColorMaskAll},
      {kGrayness, 0.0f},
  };
}

// Entries in `more` win over those in `defaults`: "Unlit/Gray" turns the common "_Grayness" of 0
// into 1 this way.
Defaults With(Defaults defaults, Defaults more) {
  for (auto& [name, value] : more) defaults[name] = value;
  return defaults;
}

std::map<std::string, Ref<Shader>>& Shaders() {
  // The lambda runs once, on the first call. Later lookups of a name give the same shader object,
  // so its warmed-up mark holds for every material that uses it.
  static std::map<std::string, Ref<Shader>> shaders = [] {
    using namespace ShaderProperty;
    std::map<std::string, Ref<Shader>> made;
    auto add = [&](const char* name, Defaults defaults) { made[name] = New<Shader>(name, std::move(defaults)); };
    add("UI/Default", CommonDefaults());
    add("Sprites/Default", CommonDefaults());
    add("Unlit/Texture", CommonDefaults());
    // Always grey, whatever "_Grayness" says.
    add("Unlit/Gray", With(CommonDefaults(), {{kGrayness, 1.0f}}));
    add("UI/Blink", With(CommonDefaults(), {{kBlinkColor, Color(1, 1, 1, 0)}, {kBlinkSpeed, 1.0f}}));
    add("UI/Dissolve", With(CommonDefaults(), {{kDissolve, 0.0f}, {kDissolveEdgeColor, Color(1, 0.5f, 0, 1)}}));
    add("Sprites/Dissolve", With(CommonDefaults(), {{kDissolve, 0.0f}, {kDissolveEdgeColor, Color(1, 0.5f, 0, 1)}}));
    // Actor artwork: grey and dissolve switched by keywords, masked by stencil.
    add("Sprites/Actor", With(CommonDefaults(), {{kEnableGray, 0.0f},
                                                 {kUseDissolve, 0.0f},
                                                 {kSliceAmount, 0.0f},
                                                 {kBurnSeed, Vector4::Zero()},
                                                 {kDissolveEdgeColor, Color(1, 0.5f, 0, 1)}}));
    return made;
  }();
  return shaders;
}

std::mutex& ShaderMutex() {
  static std::mutex mutex;
  return mutex;
}

constexpr const char* kFallbackShader = "UI/Default";

}  // namespace

Shader::Shader(std::string name, std::map<std::string, std::variant<float, Color, Vector4>> defaults)
    : name_(std::move(name)), defaults_(std::move(defaults)) {}

Ref<Shader> Shader::Find(const std::string& name) {
  std::lock_guard lock(ShaderMutex());
  auto found = Shaders().find(name);
  return found == Shaders().end() ? nullptr : found->second;
}

void Shader::WarmUp(const List<std::string>& names) {
  // Every built-in shader is one program, compiled when drawing starts; warming up checks the names and marks
  // the shaders ready once that program exists.
  std::vector<Ref<Shader>> shaders;
  if (names.Count() == 0) {
    // The lock ends with this block, before the loop below calls `Find`, which takes the same
    // non-recursive mutex.
    std::lock_guard lock(ShaderMutex());
    for (const auto& [name, shader] : Shaders()) shaders.push_back(shader);
  }
  for (const std::string& name : names) {
    if (Ref<Shader> shader = Find(name)) {
      shaders.push_back(shader);
    } else {
      LogWarning("Shader warm-up: no shader named \"" + name + "\"");
    }
  }
  if (Graphics::IsStarted())
    for (const Ref<Shader>& shader : shaders) shader->MarkWarmedUp();
}

bool Shader::HasProperty(const std::string& name) const { return defaults_.count(name) != 0; }

// A missing name and a value of another type both read as 0; `HasProperty` tells an absent entry
// from a stored 0.
float PropertyBlock::GetFloat(const std::string& name) const {
  auto found = values_.find(name);
  if (found == values_.end()) return 0.0f;
  if (auto* value = std::get_if<float>(&found->second)) return *value;
  return 0.0f;
}

Color PropertyBlock::GetColor(const std::string& name) const {
  auto found = values_.find(name);
  if (found == values_.end()) return Color::White();
  if (auto* value = std::get_if<Color>(&found->second)) return *value;
  return Color::White();
}

Material::Material(const std::string& shaderName) {
  shader_ = Shader::Find(shaderName);
  if (!shader_) {
    LogWarning("Material: no shader named \"" + shaderName + "\"; using " + kFallbackShader);
    shader_ = Shader::Find(kFallbackShader);
  }
  SetName(shaderName);
}

// A null shader becomes the fallback, which the table always contains, so the name can be read
// from `shader_` right away.
Material::Material(const Ref<Shader>& shader) : shader_(shader ? shader : Shader::Find(kFallbackShader)) {
  SetName(shader_->Name());
}

// `other` must not be null. The version is not copied: the new material starts at 0 and counts its
// own writes.
Material::Material(const Ref<Material>& other)
    : renderQueue(other->renderQueue),
      shader_(other->shader_),
      values_(other->values_),
      keywords_(other->keywords_),
      tags_(other->tags_) {
  SetName(other->Name());
}

void Material::SetShader(const Ref<Shader>& shader) {
  if (!shader) throw ArgumentError("Material.SetShader: the shader is null");
  shader_ = shader;
  ++version_;
}

bool Material::HasProperty(const std::string& name) const {
  return values_.count(name) != 0 || (shader_ && shader_->HasProperty(name));
}

template <class T>
T Material::Read(const std::string& name, T fallback) const {
  // A value held under this name ends the search even when its type differs: after
  // `SetFloat("_Color", 1)`, `GetColor("_Color")` gives the fallback white, not the shader's
  // default.
  if (auto found = values_.find(name); found != values_.end()) {
    if (auto* value = std::get_if<T>(&found->second)) return *value;
    return fallback;
  }
  // The variant of shader defaults has no texture alternatives, so `std::get_if` for them would
  // not compile; the branch is dropped for those types.
  if constexpr (!std::is_same_v<T, Ref<Texture>> && !std::is_same_v<T, Ref<RenderTexture>>) {
    if (shader_) {
      auto defaults = shader_->Defaults().find(name);
      if (defaults != shader_->Defaults().end())
        if (auto* value = std::get_if<T>(&defaults->second)) return *value;
    }
  }
  return fallback;
}

void Material::Write(const std::string& name, Value value) {
  // One name holds one value of one type, so setting a render texture replaces the texture of that
  // name, and the other way round.
  values_[name] = std::move(value);
  ++version_;
}

void Material::SetFloat(const std::string& name, float value) { Write(name, value); }
float Material::GetFloat(const std::string& name) const { return Read<float>(name, 0.0f); }

int32_t Material::GetInt(const std::string& name) const {
  // `std::round` takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  float value = std::round(GetFloat(name));
  // Saturate rather than overflow on content that stores huge numbers.
  if (!(value > -2147483648.0f)) return INT32_MIN;
  // 2147483647 has no exact float and becomes 2147483648, so this catches every larger value the
  // cast cannot hold. The test above is negated so that NaN also ends there, as INT32_MIN.
  if (value >= 2147483647.0f) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void Material::SetColor(const std::string& name, Color value) { Write(name, value); }
Color Material::GetColor(const std::string& name) const { return Read<Color>(name, Color::White()); }
void Material::SetVector(const std::string& name, Vector4 value) { Write(name, value); }
Vector4 Material::GetVector(const std::string& name) const { return Read<Vector4>(name, Vector4::Zero()); }
void Material::SetTexture(const std::string& name, const Ref<Texture>& texture) { Write(name, texture); }
Ref<Texture> Material::GetTexture(const std::string& name) const { return Read<Ref<Texture>>(name, nullptr); }
void Material::SetRenderTexture(const std::string& name, const Ref<RenderTexture>& texture) { Write(name, texture); }
Ref<RenderTexture> Material::GetRenderTexture(const std::string& name) const {
  return Read<Ref<RenderTexture>>(name, nullptr);
}

Ref<Asset> Material::MainTextureAsset() const {
  // At most one of the two is set, since both would use the same slot in `values_`.
  if (Ref<RenderTexture> target = GetRenderTexture(ShaderProperty::kMainTexture)) return target;
  return GetMainTexture();
}

void Material::EnableKeyword(const std::string& keyword) {
  if (keywords_.insert(keyword).second) ++version_;
}

void Material::DisableKeyword(const std::string& keyword) {
  if (keywords_.erase(keyword)) ++version_;
}

List<std::string> Material::Keywords() const {
  List<std::string> keywords;
  for (const std::string& keyword : keywords_) keywords.Add(keyword);
  return keywords;
}

std::string Material::GetTag(const std::string& tag, const std::string& fallback) const {
  auto found = tags_.find(tag);
  return found == tags_.end() ? fallback : found->second;
}

void Material::SetOverrideTag(const std::string& tag, const std::string& value) {
  tags_[tag] = value;
  ++version_;
}

// Replaces rather than merges: a value only this material had is gone afterwards. The version goes
// up from its own count, not `other`'s, so a cache holding the old number sees a change.
void Material::CopyPropertiesFrom(const Ref<Material>& other) {
  values_ = other->values_;
  keywords_ = other->keywords_;
  tags_ = other->tags_;
  renderQueue = other->renderQueue;
  ++version_;
}

}  // namespace Engine
