/*
 * Checks which shader a look-up by name returns while a warm-up component is alive, and before and
 * after. The component becomes the shared instance when it starts in the first frame; from then on
 * its own shaders are searched before the engine's. Destroying it clears the instance, and the
 * engine's shader is found again.
 */
#include "ui/render/shader_collection_warm_up.h"

#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"

namespace Orrin::Render {
namespace {

using namespace Engine;

TEST(ShaderCollectionWarmUp, KeptShadersWinOverTheEnginesAndTheLookUpFallsBack) {
  Time::SetClock(std::make_unique<SteppedClock>(0.1));
  const Ref<Shader> engineGray = Shader::Find("Unlit/Gray");
  ASSERT_TRUE(engineGray);
  EXPECT_EQ(ShaderCollectionWarmUp::Find("Unlit/Gray"), engineGray);  // no live instance yet

  auto object = New<SceneObject>("warm-up");
  auto warmUp = object->AddComponent<ShaderCollectionWarmUp>();
  const auto keptGray = New<Shader>("Unlit/Gray", std::map<std::string, std::variant<float, Color, Vector4>>{});
  // An empty slot ahead of the real shader: the search has to step over it. Names are compared
  // with their case.
  warmUp->m_Shaders.Add(nullptr);
  warmUp->m_Shaders.Add(keptGray);
  auto collection = New<ShaderVariantCollection>();
  collection->shaderNames.Add("UI/Default");
  warmUp->m_ShaderVariantCollections.Add(collection);
  Runtime::RunFrame();  // start: becomes the instance and warms up

  EXPECT_EQ(ShaderCollectionWarmUp::instance, warmUp);
  EXPECT_EQ(ShaderCollectionWarmUp::Find("Unlit/Gray"), keptGray);
  EXPECT_EQ(ShaderCollectionWarmUp::Find("UI/Default"), Shader::Find("UI/Default"));
  EXPECT_FALSE(ShaderCollectionWarmUp::Find("unlit/gray"));

  int called = 0;
  // The callback runs before Warmup returns, even though the start has already warmed up.
  warmUp->Warmup(Callback<void()>([&] { ++called; }));
  EXPECT_EQ(called, 1);

  EngineObject::DestroyNow(object);
  EXPECT_FALSE(ShaderCollectionWarmUp::instance);
  EXPECT_EQ(ShaderCollectionWarmUp::Find("Unlit/Gray"), engineGray);
}

}  // namespace
}  // namespace Orrin::Render
