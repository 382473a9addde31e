#pragma once
// The head-up display over one actor slot: HP bar with a trail, MP bar, optional shield (SP) bar, level label,
// buff icons, and two pooled effects (MP full, HP low). Value bars jump; the trail, MP and SP bars move towards
// their targets once per frame at a speed proportional to their full length, in scaled time.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "battle/presentation/battle_hud_data.h"
#include "battle/presentation/battle_hud_style.h"
#include "core/list.h"
#include "core/map.h"
#include "core/ref.h"
#include "core/reflect.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

class BattleHudManager;

class BattleHud : public Engine::Component {
  ORRIN_CLASS(BattleHud, Engine::Component);

 public:
  using Direction = BattleHudStyle::Direction;

  /// When a graphic marked for blinking shows.
  enum class ShowModel : int32_t {
    Unknown = 0,
    Always = 1,
    Trigger = 2,  // only while blinking
  };

  /// A graphic that blinks while HP is low, with its remembered default material and its own blink copy.
  struct GraphicShowType {
    ORRIN_VALUE(GraphicShowType);

    ShowModel showModel = ShowModel::Unknown;
    Ref<Engine::Graphic> graphic;
    Ref<Engine::Material> defMaterial;
    Ref<Engine::Material> material;
  };

  /// One buff icon and how many times its buff was added.
  struct BuffSlot {
    ORRIN_VALUE(BuffSlot);

    Ref<Engine::SceneObject> icon;
    int32_t count = 0;
  };

  /// Drives the shield image in fill mode, where it shares the HP bar's parent and shows HP and shield as one
  /// stacked value: under the HP bar from the left while the sum fits, over it from the right once it overflows.
  class ImageFillHelp : public Object {
    ORRIN_CLASS(ImageFillHelp, Object);

   public:
    explicit ImageFillHelp(const Ref<Engine::Image>& image = nullptr) : image(image) {}

    /// Above this sum the shield shows full.
    float animateMaxLimit = 2.0f;
    /// The HP part of the sum: what the shield covers when it overflows.
    float horizontalChangeOriginLimit = 1.0f;
    float fillTarget = 0.0f;
    float curFillAmount = 0.0f;
    /// The fill last written.
    float fillAmount = 0.0f;
    /// Full lengths per second.
    float animateSpeed = 1.0f;
    Ref<Engine::Image> image;

    void SetFillTarget(float target);
    void SetHorizontalChangeOriginLimit(float limit);
    /// One frame's step towards the target.
    void UpdateFill();
    float UpdateFillAmount(float current, float target, float delta);
  };

  BattleHud() = default;

  /// Found among the parents when the HUD is created; it registers there.
  Ref<BattleHudManager> manager;
  /// A HUD without a record is hidden.
  Ref<BattleHudData> data;
  /// `Default` uses the style's direction.
  Direction directionOverride = Direction::Default;
  /// The target length of each bar: a width or height in canvas units, or a fill fraction.
  float hp_size = 0.0f;
  float mp_size = 0.0f;
  float sp_size = 0.0f;
  /// What the HUD shows, apart from the record: per-hit changes move these alone.
  double hp = 0.0;
  float mp = 0.0f;
  float sp = 0.0f;
  /// Where the two effects attach.
  Ref<Engine::Transform> root;
  /// HP background (the full length), trail and bar.
  Ref<Engine::Image> hp_bg;
  Ref<Engine::Image> hp_di;
  Ref<Engine::Image> hp_bar;
  Ref<Engine::Image> mp_bg;
  Ref<Engine::Image> mp_bar;
  /// The shield bar may be absent, and then no shield is drawn.
  Ref<Engine::Image> sp_bg;
  Ref<Engine::Image> sp_bar;
  Ref<Engine::Text> level;
  Ref<Engine::Transform> buffList;
  /// Buff icons by buff id; made on the first `AddBuff`.
  Map<int32_t, BuffSlot> buffs = nullptr;
  Ref<Engine::SceneObject> effect;
  Ref<Engine::SceneObject> hpWarningEffect;
  bool isHpBlinking = false;
  /// Authored: the graphics that blink while HP is low.
  List<GraphicShowType> hpBlinkGraphics;
  /// The remembered materials of each graphic that has blinked.
  Map<Ref<Engine::Graphic>, GraphicShowType> hpBlinkDefSetting;
  NOT_STORED Ref<ImageFillHelp> spFillHelp;

  /// The override, else the style's direction.
  PROPERTY Direction direction();

  void SetData(const Ref<BattleHudData>& record);
  bool HasData();

  /// Redraws everything from the record.
  virtual void ResetHud();
  void ResetHudHorizontal();
  void ResetHudVertical();
  void ResetHudFill();

  /// A hit: the bar jumps, the trail follows. Only `deltaHp` is read here.
  virtual void AnimateHp(int32_t deltaHp, uint32_t from, uint32_t caster, int32_t dmg);
  virtual void AnimateMp(int32_t deltaMp);
  virtual void AnimateSp(int32_t deltaSp);
  /// Absolute changes, which also change the record.
  void ModifyHp(uint32_t caster, double _hp);
  void ModifyMaxHp(uint32_t caster, double _maxhp);

  void AddBuff(int32_t id, const std::string& icon);
  void RemoveBuff(int32_t id);
  void ClearAllBuff();
  /// Sets the icon's sprite when `icon` is given, and its count label, shown only above 1.
  void UpdateBuffGo(const Ref<Engine::SceneObject>& go, const std::optional<std::string>& icon, int32_t count);
  void UpdateLevel(int32_t value);
  void UpdateFaction(const std::string& faction);

  void RefreshMpEffect();
  void RefreshHpEffect();
  void RefreshHPWarningEffect();
  void RefreshHPWarningBlink();
  /// The shield bar shows while there is a shield, its background while there is none.
  void UpdateSpActive();
  void UpdateSpFill();

  void AnimateFill(const Ref<Engine::Image>& image, float target);
  void AnimateWidth(const Ref<Engine::RectTransform>& rect, float full, float target);
  void AnimateHeight(const Ref<Engine::RectTransform>& rect, float full, float target);
  static float MoveTowards(float current, float target, float delta);
  void SetWidth(const Ref<Engine::RectTransform>& rect, float target);
  void SetHeight(const Ref<Engine::RectTransform>& rect, float target);
  static double Clamp(double value, double min, double max);

  /// Every active graphic on or under the HUD.
  void SetBarColor(Engine::Color color);
  /// Only the alpha of every active graphic on or under the HUD.
  void SetAlpha(float alpha);
  /// Gives back pooled icons and effects and the graphics' default materials.
  void Clear();
  virtual void SetScale(Engine::Vector3 scale);

  void OnCreate() override;
  /// The per-frame step: the trail, MP and SP bars move towards their targets.
  void OnUpdate() override;

 private:
  /// The blink materials this HUD copied, which are its own to destroy; an authored one may be shared.
  HOST_ONLY std::set<const Engine::Material*> ownBlinkMaterials_;
};

}  // namespace Orrin::Battle
