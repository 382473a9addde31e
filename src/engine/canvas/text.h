#pragma once
// Text: a string drawn in its rectangle by the text generator, with a preferred size for layout.

#include <string>

#include "engine/canvas/graphic.h"
#include "engine/canvas/layout.h"
#include "engine/text/text_generator.h"

namespace Engine {

class Text : public MaskableGraphic, public ILayoutElement {
  ORRIN_CLASS(Text, MaskableGraphic);

 public:
  Text();

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  Ref<Font> GetFont() const { return settings_.font; }
  void SetFont(const Ref<Font>& font);
  float GetFontSize() const { return settings_.fontSize; }
  void SetFontSize(float size);
  FontStyle GetFontStyle() const { return settings_.fontStyle; }
  void SetFontStyle(FontStyle style);
  float GetLineSpacing() const { return settings_.lineSpacing; }
  void SetLineSpacing(float spacing);
  bool GetRichText() const { return settings_.richText; }
  void SetRichText(bool rich);
  TextAnchor GetAlignment() const { return settings_.anchor; }
  void SetAlignment(TextAnchor anchor);
  HorizontalOverflow GetHorizontalOverflow() const { return settings_.horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalOverflow overflow);
  VerticalOverflow GetVerticalOverflow() const { return settings_.verticalOverflow; }
  void SetVerticalOverflow(VerticalOverflow overflow);

  /// The generator's settings for a rectangle of `extents`, as this text lays itself out.
  TextSettings GenerationSettings(Vector2 extents) const;
  /// The generator of the last mesh build.
  Ref<TextGenerator> CachedGenerator() const { return generator_; }

  float PreferredWidth() override;
  float PreferredHeight() override;
  Ref<Asset> MainTexture() const override;
  void SetVerticesDirty() override;
  bool IsMeshStale() const override;

 protected:
  void OnPopulateMesh(MeshBuilder& mesh) override;

 private:
  /// The text changed in a way that may change its size.
  void Changed();

  STORED std::string text_;
  STORED TextSettings settings_;
  Ref<TextGenerator> generator_;
  uint64_t atlasVersion_ = 0;
};

}  // namespace Engine
