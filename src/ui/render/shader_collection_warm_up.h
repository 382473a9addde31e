#pragma once
// Shader warm-up at start, and shader look-ups by name that prefer the shaders the content keeps loaded.
//
//   local gray = Host.Orrin.Render.ShaderCollectionWarmUp.Find("Unlit/Gray")

#include <string>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace Orrin::Render {

/// A list of shaders whose programs are prepared together, stored with the content.
class ShaderVariantCollection : public Engine::DataAsset {
  ORRIN_CLASS(ShaderVariantCollection, Engine::DataAsset);

 public:
  ShaderVariantCollection() = default;

  /// The names of the shaders it prepares.
  List<std::string> shaderNames;

  /// Prepares the programs of its shaders; an empty collection prepares nothing.
  void WarmUp();
};

/// The one live instance warms up its collections at start and answers `Find`.
class ShaderCollectionWarmUp : public Engine::Component {
  ORRIN_CLASS(ShaderCollectionWarmUp, Engine::Component);

 public:
  ShaderCollectionWarmUp() = default;

  List<Ref<ShaderVariantCollection>> m_ShaderVariantCollections;
  /// Shaders kept loaded; `Find` looks here first.
  List<Ref<Engine::Shader>> m_Shaders;
  /// Shader names kept with the content; nothing here reads them.
  List<std::string> m_ExtraShaderNames;
  /// The live instance, set at start and cleared when it is destroyed.
  static Ref<ShaderCollectionWarmUp> instance;

  /// Warms up every collection in order, then calls `callback` when one is given.
  void Warmup(Callback<void()> callback);
  /// The first kept shader of that exact name, else the engine's shader of that name, else null.
  static Ref<Engine::Shader> Find(const std::string& shader);

  void OnStart() override;
  void OnDestroy() override;
};

}  // namespace Orrin::Render
