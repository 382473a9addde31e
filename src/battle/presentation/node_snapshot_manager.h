#pragma once
// NodeSnapshotManager: photographs an actor slot, artwork and frame, into a render texture once, and builds the
// display plane on which a move attack flies that picture towards its target: an inactive copy of the slot's frame
// whose mesh samples the picture and whose corners are numbered around its outline. One snapshot per slot, cached.

#include <cstdint>
#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Battle {

class BattleActorNode;
class Card;

class NodeSnapshotManager : public Engine::Component {
  ORRIN_CLASS(NodeSnapshotManager, Component);

 public:
  /// One slot's picture and the geometry its display plane was made with.
  class SnapshotInfo : public Object {
    ORRIN_CLASS(SnapshotInfo, Object);

   public:
    SnapshotInfo() = default;

    Ref<Engine::SceneObject> srcSceneObject;
    /// The display plane, or null when none was asked for.
    Ref<Engine::SceneObject> displaySceneObject;
    Ref<Engine::RenderTexture> renderTexture;
    /// The display plane's own mesh.
    Ref<Engine::Mesh> mesh;
    /// The slot's local transform when photographed.
    Engine::Vector3 localPosition;
    Engine::Quaternion localRotation;
    Engine::Vector3 localScale;
    /// The display plane's world pose as placed.
    Engine::Vector3 position;
    Engine::Quaternion rotation;
    /// Per mesh vertex: where it lies in the picture, 0 to 1 on each axis, v = 1 at the top.
    List<Engine::Vector2> normalizedPos;
    /// Size and centre of the frame's world bounds.
    Engine::Vector3 boundSize;
    Engine::Vector3 nodeCenter;
    /// The display mesh's vertices as made.
    List<Engine::Vector3> vertices;
    /// Centre and size of the display mesh's local bounds, and its corners at the centre's depth.
    Engine::Vector3 meshCenter;
    Engine::Vector3 meshBoundSize;
    Engine::Vector3 tlPos;
    Engine::Vector3 trPos;
    Engine::Vector3 blPos;
    Engine::Vector3 brPos;
    /// The card the picture shows; another card on the slot is photographed again.
    HOST_ONLY NOT_STORED Weak<Card> photographed;
  };

  /// A directed edge of the outline walk and how often triangles named it.
  class EdgeInfo : public Object {
    ORRIN_CLASS(EdgeInfo, Object);

   public:
    EdgeInfo() = default;
    int32_t endVertexId = 0;
    int32_t count = 0;
  };

  /// The edges that leave one vertex, in the order first met.
  class EdgeLinkInfo : public Object {
    ORRIN_CLASS(EdgeLinkInfo, Object);

   public:
    EdgeLinkInfo() = default;
    List<Ref<EdgeInfo>> edgeInfoSet;
    /// The vertex an outline edge leads to; -1 until computed or when there is none.
    int32_t nextEdgeId = -1;

    /// Takes the end of the first edge met exactly once: an outer edge of the mesh.
    void CalculateNextEdge();
  };

  /// The layers to put back after a render.
  class SnapshotState : public Object {
    ORRIN_CLASS(SnapshotState, Object);

   public:
    SnapshotState() = default;
    Map<Ref<Engine::SceneObject>, int32_t> layerSet;

    /// Records every object in the active hierarchy of `root` with its layer, once.
    void AddGamgeObject(const Ref<Engine::SceneObject>& root);
    /// Moves every recorded object to `layer`.
    void SetLayers(int32_t layer);
    /// Gives every recorded object its layer back.
    void Reset();
  };

  static constexpr int32_t kDefaultMaxTextureSize = 512;
  static constexpr float kDefaultUnitToPixels = 100.0f;

  NodeSnapshotManager() = default;

  /// The render layer the snapshot camera sees.
  std::string snapshotLayer = "Snapshot";
  /// The largest width and height of a snapshot, in pixels; each side is limited on its own.
  int32_t MaxTextureSize = kDefaultMaxTextureSize;
  /// Pixels per world unit.
  float unit2pixelScale = kDefaultUnitToPixels;
  /// The camera's position relative to the frame's centre.
  Engine::Vector3 cameraPosOffset{0.0f, 0.0f, -10.0f};
  /// The display plane's position relative to the slot's.
  Engine::Vector3 displayPosOffset{0.0f, 0.0f, -5.0f};
  /// The display plane's material; null keeps the frame's own.
  Ref<Engine::Material> displayMaterail;
  Ref<Engine::Camera> snapshotCamera;
  NOT_STORED Map<Ref<Engine::SceneObject>, Ref<SnapshotInfo>> snapshotCached;
  /// Scratch of the outline walk.
  NOT_STORED Map<int32_t, Ref<EdgeLinkInfo>> edgeLinkSet;
  NOT_STORED List<int32_t> tmpVerticesSet;

  /// The slot's snapshot, made on first use (with a display plane when asked); null while move attacks are
  /// switched off or without a camera.
  Ref<SnapshotInfo> Snapshot(const Ref<BattleActorNode>& source, bool createDisplayPlane);
  Ref<SnapshotInfo> GetCachedSnapshot(const Ref<Engine::SceneObject>& sceneObject);
  /// Releases every picture, empties every display mesh and forgets all snapshots; the planes stay.
  void Clear();

  /// A new mesh with `mesh`'s vertices moved by `offset` and its triangles, coordinates, normals, colours and
  /// tangents.
  static Ref<Engine::Mesh> CloneMesh(const Ref<Engine::Mesh>& mesh, Engine::Vector3 offset);
  /// (value - min) / (max - min), limited to 0..1.
  float Clamp01(float value, float min, float max);
  /// Counts the directed edge (start, end) in `set`.
  void AddEdge(int32_t start, int32_t end, Map<int32_t, Ref<EdgeLinkInfo>> set);
  /// Appends `vertex` to `list` unless it is there already; false for a negative vertex.
  bool AddGeometryVertex(int32_t vertex, List<int32_t> list);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  /// Renders the slot (and its mask) alone into the info's texture.
  HOST_ONLY void Render(const Ref<BattleActorNode>& source, SnapshotInfo& info, Engine::Vector3 center,
                        Engine::Vector3 size);
  HOST_ONLY void MakeDisplayPlane(const Ref<BattleActorNode>& source, SnapshotInfo& info, Engine::Vector3 center,
                                  Engine::Vector3 size);
  /// Numbers the corners of a 4-vertex mesh around its outline in its second texture coordinates.
  HOST_ONLY void OrderOutline(const Ref<Engine::Mesh>& mesh);

  /// The layer number of `snapshotLayer`.
  int32_t snapshot_layer = -1;
};

}  // namespace Orrin::Battle
