#pragma once
// Texts that mix words with small inline sprites and clickable links.
//
//   "Pay <quad name=coin size=20 width=1/> in the <a href=shop>shop</a>"
//
// A link becomes blue text with an underline, and a tap on it raises `onHrefClick` with its target. A quad tag keeps
// its place in the laid-out text, where the layout reserves a square for it; an image child with the named sprite
// from the `SpritePools` on the same object is placed over that square, and the square itself draws nothing.
//
// The text is laid out in visible-only mode: blanks, line breaks and markup yield no vertices and a quad tag one
// quad, four vertices per visible character in the order upper left, upper right, lower right, lower left. The link
// and image indices count in that mesh.

#include <cstdint>
#include <string>
#include <vector>

#include "core/list.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/canvas/event_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/canvas/ui_event.h"
#include "engine/math/rect.h"
#include "engine/scene/component.h"
#include "engine/text/text_generator.h"

namespace Orrin::UI {

/// The sprites that texts on this object may show inline.
class SpritePools : public Engine::Component {
  ORRIN_CLASS(SpritePools, Engine::Component);

 public:
  SpritePools() = default;

  List<Ref<Engine::Sprite>> m_SpriteList;

  /// The first sprite of that exact name, or null.
  Ref<Engine::Sprite> GetByName(const std::string& name);
  /// The sprite at `index`, or null outside the list.
  Ref<Engine::Sprite> GetByIndex(int32_t index);
};

/// One link of a text: its vertex range in the laid-out mesh, its target, and its areas, one per line it covers.
class HrefInfo : public Object {
  ORRIN_CLASS(HrefInfo, Object);

 public:
  HrefInfo() = default;

  int32_t startIndex = 0;
  int32_t endIndex = 0;
  std::string name;
  List<Engine::Rect> boxes;
};

/// The click event of a link, with its target.
class HrefClickEvent : public Engine::UiEventText {
  ORRIN_CLASS(HrefClickEvent, Engine::UiEventText);

 public:
  HrefClickEvent() = default;
};

/// The text with inline sprites and underlined links.
class LinkImageTextEx : public Engine::Text, public Engine::IPointerClickHandler {
  ORRIN_CLASS(LinkImageTextEx, Text);

 public:
  /// The underline's thickest, and its thickness as a share of the font size below that.
  static constexpr float kMaxUnderline = 3.0f;
  static constexpr float kUnderlineShare = 0.2f;

  LinkImageTextEx();

  /// The rewritten text that is laid out.
  std::string m_OutputText;
  /// The images shown, in tag order, and the index of the last vertex of each one's square.
  List<Ref<Engine::Image>> m_ImagesPool;
  List<int32_t> m_ImagesVertexIndex;
  /// Image objects taken off the text, waiting to be reused or destroyed at the next rebuild (last in, first out).
  List<Ref<Engine::SceneObject>> m_DirtyImagePool;
  List<Ref<HrefInfo>> m_HrefInfos;
  /// Lays out the underscore glyph that underlines are cut from; made on first use.
  Ref<Engine::TextGenerator> underlineTextGener;
  List<Engine::CanvasVertex> underLineMesh;
  Engine::TextSettings textSettings;
  Ref<HrefClickEvent> m_OnHrefClick;

  PROPERTY Ref<HrefClickEvent> GetonHrefClick();
  PROPERTY void SetonHrefClick(const Ref<HrefClickEvent>& value);

  /// Marks the mesh dirty and places the inline images again.
  void SetVerticesDirty() override;
  /// Rebuilds the output text and takes an image for each quad whose sprite is known.
  void UpdateQuadImage();
  /// Takes every shown image off the text, onto the dirty stack.
  void HideImage();
  /// An image object from the dirty stack, or a new one.
  Ref<Engine::SceneObject> GetOrCreateImage();
  /// Destroys the image objects that were not reused.
  void DestroyDirtyImage();
  /// Rewrites each link as blue text and records its vertex range.
  std::string GetOutputText(const std::string& outputText);
  /// What is left of a text once colour, bold and italic markup and blanks are taken out.
  std::string ReplaceRichText(const std::string& str);
  /// Adds one underline band along the bottom edge of `box`.
  void UpdateUnderlineQuad(Engine::Rect box, Ref<Engine::MeshBuilder> toFill);

  void OnPointerClick(const Ref<Engine::PointerEvent>& event) override;
  NO_HOOK bool IsMeshStale() const override;

 protected:
  HOST_ONLY void OnPopulateMesh(Engine::MeshBuilder& mesh) override;
  /// Whether this kind of text destroys surplus images and draws underlines.
  HOST_ONLY virtual bool Extended() const { return true; }
  /// Shows the image of one quad tag.
  HOST_ONLY virtual void ShowImage(const Ref<Engine::Sprite>& sprite, float size, int32_t lastVertex);
  /// After the rebuild: destroys the surplus images (only this kind does).
  HOST_ONLY virtual void AfterImages() { DestroyDirtyImage(); }

  /// Vertex counts of text in the laid-out mesh: a quad tag is one character and a size tag none.
  HOST_ONLY int32_t VisibleLength(const std::string& text);
  /// The link areas from the laid-out vertices (generator order).
  HOST_ONLY void FindBoxes(const std::vector<Engine::CanvasVertex>& vertices);

  Ref<Engine::TextGenerator> layout_;
  uint64_t layoutAtlasVersion_ = 0;
  /// Reentry guard: placing images must not mark the text dirty again.
  bool updatingImages_ = false;
};

/// The older text with inline images and links: its images come from the default image factory without a sprite,
/// are reused in order and disabled when surplus; it draws no underline.
class LinkImageText : public LinkImageTextEx {
  ORRIN_CLASS(LinkImageText, LinkImageTextEx);

 public:
  LinkImageText() = default;

 protected:
  HOST_ONLY bool Extended() const override { return false; }
  HOST_ONLY void ShowImage(const Ref<Engine::Sprite>& sprite, float size, int32_t lastVertex) override;
  HOST_ONLY void AfterImages() override;
};

}  // namespace Orrin::UI
