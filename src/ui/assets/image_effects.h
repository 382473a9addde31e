#pragma once
// Small effects on images and renderers: stepping an image through a list of sprites, a flip book that turns its
// pages until told to stop on the last, a gray material switch, and a select pose that eases in and out.

#include <cstdint>

#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/image.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace Orrin::UI {

/// Shows the sprite of a list that a running count, moved by `Change`, points at.
class SpriteChange : public Engine::Component {
  ORRIN_CLASS(SpriteChange, Engine::Component);

 public:
  SpriteChange() = default;

  List<Ref<Engine::Sprite>> spriteList;
  int32_t offset = 0;
  Ref<Engine::Image> m_Image;
  int32_t m_SpriteListLength = 0;
  int32_t m_Current = 0;

  /// Moves the count by `i` and shows its sprite; the list wraps both ways.
  void Change(int32_t i);

  void OnStart() override;

 private:
  HOST_ONLY void Show(int32_t index);
};

/// A book whose page turns from one material to the next until `Stop`, then ends on the last page.
class FlipBookController : public Engine::Component {
  ORRIN_CLASS(FlipBookController, Engine::Component);

 public:
  using FlipBookEventHandler = Callback<void()>;
  enum class FlippingState : int32_t { Flipping = 0, WaitForLast = 1, Lastpage = 2 };

  /// The delayed call that reports the end.
  static constexpr const char* kCallBack = "CallBack";

  FlipBookController() = default;

  List<Ref<Engine::Material>> page_material;
  /// The turning page and the page underneath.
  Ref<Engine::SkinnedMeshRenderer> mesh;
  Ref<Engine::MeshRenderer> di_mesh;
  /// Shown while the book flips.
  Ref<Engine::Image> image;
  /// Turns still made after `Stop` before the last page.
  int32_t minLoop = 0;
  int32_t di_index = 0;
  int32_t loopCount = 0;
  FlipBookEventHandler onFlipEnd;
  FlippingState state = FlippingState::Flipping;
  /// Kept for the content.
  Ref<Engine::Material> cover_material;

  void Stop(FlipBookEventHandler handler);
  void FlipToNext();
  void OnFlip();
  void OnFlipLast();
  void CallBack();

  void OnEnable() override;

 private:
  HOST_ONLY void SetPage(const Ref<Engine::Renderer>& renderer, int32_t index);
  HOST_ONLY void EndSoon();
};

/// Switches an image or a renderer on its object to a gray material and back.
class ImageGray : public Engine::Component {
  ORRIN_CLASS(ImageGray, Engine::Component);

 public:
  ImageGray() = default;

  Ref<Engine::Material> grayMaterial;
  Ref<Engine::Material> normalMaterial;

  void SetEnable(bool enable);
  bool SetMeshGrayEnable(bool enable);
  bool SetSkinnedMeshGrayEnable(bool enable);
  bool SetRendererGrayEnable(bool enable);
  void SetSpriteGrayEnable(bool enable);

 private:
  Ref<Engine::Image> m_Image;
  Ref<Engine::MeshRenderer> m_MeshRenderer;
  Ref<Engine::SkinnedMeshRenderer> m_SkinnedMeshRenderer;
  Ref<Engine::Renderer> m_Renderer;
};

/// Eases its object between its rest pose and a selected pose, offset in place and scaled.
class ImageSelectAnimation : public Engine::Component {
  ORRIN_CLASS(ImageSelectAnimation, Engine::Component);

 public:
  enum class Phase : int32_t { NONE = 0, SELECT = 1, UNSELECT = 2 };

  ImageSelectAnimation() = default;

  float m_FadeDuration = 0.1f;
  Ref<Engine::RoutineHandle> m_Tween;
  Phase m_Phase = Phase::NONE;

  void Select();
  void UnSelect();
  void SelectImmediately();
  void UnSelectImmediately();
  NO_HOOK Engine::Routine DoStateTransition(Engine::Vector3 fromPos, Engine::Vector3 toPos, Engine::Vector3 fromScale,
                                            Engine::Vector3 toScale);

  void OnStart() override;

 private:
  HOST_ONLY Engine::Vector3 SelectedPosition() const;
  HOST_ONLY Engine::Vector3 SelectedScale() const;

  Engine::Vector3 m_OriginalPos;
  Engine::Vector3 m_OriginalScale = Engine::Vector3::One();
  Engine::Vector3 m_PosOffset;
  Engine::Vector3 m_ScaleFactor = Engine::Vector3::One();
};

}  // namespace Orrin::UI
