/*
 * Photographs a battle slot into a render texture and, when asked, builds a plane that shows the
 * picture. `Snapshot` measures the slot's frame, answers from the cache by slot object if it can,
 * and otherwise allocates the texture, calls `Render` and then `MakeDisplayPlane`. `Render`
 * borrows the camera and the layers of the slot's objects for one shot. `MakeDisplayPlane` copies
 * the frame and gives the copy its own mesh, whose second texture coordinates `OrderOutline`
 * derives by walking the edges. Cached textures are held until `Clear`, which `OnDestroy` also
 * calls.
 */
#include "battle/presentation/node_snapshot_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/switches.h"
#include "battle/battle_actor_node.h"
#include "battle/presentation/card.h"
#include "core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/transform.h"

namespace Orrin::Battle {

namespace {

constexpr int32_t kDepthBits = 24;
constexpr int32_t kOutlineCorners = 4;
constexpr const char* kMeshSuffix = "_tmpMesh";
/// The second texture coordinates of the corners met in outline order.
constexpr Engine::Vector2 kCornerUvs[kOutlineCorners] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

/// Pixels for `units` world units, rounded up and kept within 1 and `most`.
int32_t Pixels(float units, float perUnit, int32_t most) {
  double pixels = std::ceil(static_cast<double>(units) * perUnit);
  // Written as a negated test so that NaN ends here too, along with zero and negative sizes. The
  // limit is applied in double, before the cast, so a huge size cannot overflow. At 100 pixels a
  // unit and a limit of 1024, 2.5 units give 250 and 12 units give 1024.
  if (!(pixels >= 1.0)) return 1;
  return static_cast<int32_t>(std::min<double>(pixels, std::max(most, 1)));
}

Ref<Engine::Mesh> FrameMesh(const Ref<Engine::SceneObject>& frame) {
  Ref<Engine::MeshFilter> filter = frame ? frame->FindComponent<Engine::MeshFilter>() : nullptr;
  return filter ? filter->mesh : nullptr;
}

template <class T>
List<T> Copied(const List<T>& list) {
  // Plain assignment would share the contents between both lists, so a new one is filled; a null
  // list becomes an empty one.
  List<T> copy;
  if (!list.IsNull()) copy.AddRange(list);
  return copy;
}

}  // namespace

// ---- the outline walk's records ----

void NodeSnapshotManager::EdgeLinkInfo::CalculateNextEdge() {
  HOOK(CalculateNextEdge);
  // An edge counted once belongs to one triangle and so lies on the outline, while a shared one
  // has a higher count and is passed over. The first such edge wins; with none, `nextEdgeId` stays
  // as it was.
  for (const Ref<EdgeInfo>& edge : edgeInfoSet)
    if (edge->count == 1) {
      nextEdgeId = edge->endVertexId;
      return;
    }
}

void NodeSnapshotManager::SnapshotState::AddGamgeObject(const Ref<Engine::SceneObject>& root) {
  HOOK(AddGamgeObject, root);
  if (!root || !root->IsActiveInHierarchy()) return;
  // An object reached from two roots keeps its first entry. Roots have to be added before
  // `SetLayers`, or the temporary layer would be recorded as the one to go back to.
  if (!layerSet.ContainsKey(root)) layerSet.Set(root, root->Layer());
  for (int32_t i = 0; i < root->ChildCount(); ++i) AddGamgeObject(root->GetChild(i));
}

void NodeSnapshotManager::SnapshotState::SetLayers(int32_t layer) {
  HOOK(SetLayers, layer);
  for (const auto& entry : layerSet)
    if (entry.key) entry.key->SetLayer(layer);
}

void NodeSnapshotManager::SnapshotState::Reset() {
  HOOK(Reset);
  for (const auto& entry : layerSet)
    if (entry.key) entry.key->SetLayer(entry.value);
  layerSet.Clear();
}

// ---- the manager ----

void NodeSnapshotManager::OnCreate() {
  HOOK(OnCreate);
  snapshot_layer = Engine::LayerMask::NameToLayer(snapshotLayer);
}

void NodeSnapshotManager::OnDestroy() {
  HOOK(OnDestroy);
  Clear();
}

Ref<NodeSnapshotManager::SnapshotInfo> NodeSnapshotManager::GetCachedSnapshot(
    const Ref<Engine::SceneObject>& sceneObject) {
  HOOK(GetCachedSnapshot, sceneObject);
  const Ref<SnapshotInfo>* found = sceneObject ? snapshotCached.TryGet(sceneObject) : nullptr;
  return found ? *found : nullptr;
}

Ref<NodeSnapshotManager::SnapshotInfo> NodeSnapshotManager::Snapshot(const Ref<BattleActorNode>& source,
                                                                     bool createDisplayPlane) {
  HOOK(Snapshot, source, createDisplayPlane);
  if (!Base::Config::EnableMoveAttackBehaviour) return nullptr;
  if (!snapshotCamera) {
    LogError("Snapshot 未正确配置摄像机");
    return nullptr;
  }
  if (!source) throw NullReferenceError("NodeSnapshotManager.Snapshot: the node is null");
  Ref<Engine::SceneObject> slot = source->Owner();
  Ref<Engine::MeshRenderer> frame = source->Frame ? source->Frame->FindComponent<Engine::MeshRenderer>() : nullptr;
  if (!frame) {
    LogError("Snapshot: " + slot->Name() + " has no frame to photograph");
    return nullptr;
  }
  Engine::Box bounds = frame->WorldBounds();
  Engine::Vector3 center = bounds.center;
  Engine::Vector3 size = bounds.extents * 2.0f;
  // Looked up by slot, so a hit returns the first call's record with its texture size and plane;
  // `createDisplayPlane` counts only when the record is made.
  if (Ref<SnapshotInfo> cached = GetCachedSnapshot(slot)) {
    // A pooled layout outlives its battle: the slot may hold another hero now.
    if (cached->photographed.Lock() != source->card) Render(source, *cached, center, size);
    return cached;
  }
  auto info = New<SnapshotInfo>();
  info->srcSceneObject = slot;
  info->renderTexture = Engine::RenderTexture::GetTemporary(
      Pixels(size.x, unit2pixelScale, MaxTextureSize), Pixels(size.y, unit2pixelScale, MaxTextureSize), kDepthBits);
  Render(source, *info, center, size);
  if (createDisplayPlane) MakeDisplayPlane(source, *info, center, size);
  snapshotCached.Set(slot, info);
  return info;
}

void NodeSnapshotManager::Render(const Ref<BattleActorNode>& source, SnapshotInfo& info, Engine::Vector3 center,
                                 Engine::Vector3 size) {
  info.photographed = source->card;
  Ref<Engine::Transform> eye = snapshotCamera->GetTransform();
  eye->SetPosition(center + cameraPosOffset);
  eye->SetRotation(Engine::Quaternion::Identity());
  snapshotCamera->orthographic = true;
  // Half the height, as an orthographic camera expects: a frame 3 units tall gives 1.5.
  snapshotCamera->orthographicSize = size.y / 2.0f;
  // The view is the frame's bounds exactly, also when the texture's sides were limited apart.
  if (size.y > 0.0f) snapshotCamera->aspect = size.x / size.y;
  snapshotCamera->targetTexture = info.renderTexture;
  auto state = New<SnapshotState>();
  state->AddGamgeObject(source->Owner());
  state->AddGamgeObject(source->Mask);
  if (snapshot_layer >= 0) state->SetLayers(snapshot_layer);
  snapshotCamera->Render();
  snapshotCamera->targetTexture = nullptr;
  state->Reset();
}

void NodeSnapshotManager::MakeDisplayPlane(const Ref<BattleActorNode>& source, SnapshotInfo& info,
                                           Engine::Vector3 center, Engine::Vector3 size) {
  Ref<Engine::Transform> slot = source->GetTransform();
  Ref<Engine::SceneObject> plane = Engine::SceneObject::Copy(source->Frame, Owner());
  Ref<Engine::Transform> placed = plane->GetTransform();
  // The plane hangs under the manager, so the slot's local scale and rotation are copied as they
  // are and only the position is set in world space. All three must be in place before
  // `LocalToWorld` is read below.
  placed->SetLocalScale(slot->LocalScale());
  placed->SetLocalRotation(slot->LocalRotation());
  placed->SetPosition(slot->Position() + displayPosOffset);
  plane->SetActive(false);
  info.displaySceneObject = plane;
  info.localPosition = slot->LocalPosition();
  info.localRotation = slot->LocalRotation();
  info.localScale = slot->LocalScale();
  info.position = placed->Position();
  info.rotation = placed->Rotation();

  Ref<Engine::Mesh> original = FrameMesh(source->Frame);
  // Cloned because the coordinates written below would otherwise change the frame's own mesh.
  Ref<Engine::Mesh> mesh = original ? CloneMesh(original, Engine::Vector3::Zero()) : New<Engine::Mesh>();
  mesh->SetName(source->Frame->Name() + kMeshSuffix);
  plane->FindComponent<Engine::MeshFilter>()->mesh = mesh;
  info.mesh = mesh;

  Engine::Matrix4 toWorld = placed->LocalToWorld();
  List<Engine::Vector2> normalized;
  // Turns each vertex's world x and y into its place in the picture, 0 to 1 on both axes. With a
  // frame 2 wide centred at x = 5 the range is 4 to 6, and a vertex at 4.5 gets 0.25.
  for (const Engine::Vector3& vertex : mesh->vertices) {
    Engine::Vector3 world = toWorld.MultiplyPoint3x4(vertex);
    normalized.Add({Clamp01(world.x, center.x - size.x / 2, center.x + size.x / 2),
                    Clamp01(world.y, center.y - size.y / 2, center.y + size.y / 2)});
  }
  info.normalizedPos = normalized;
  mesh->uv = Copied(normalized);
  info.boundSize = size;
  info.nodeCenter = center;
  info.vertices = Copied(mesh->vertices);

  // Mesh space from here on, unlike the world-space `boundSize` and `nodeCenter`. A centre of 0
  // with half sizes of 1 and 1.5 puts the top left corner at (-1, 1.5).
  Engine::Box local = mesh->Bounds();
  Engine::Vector3 c = local.center;
  Engine::Vector3 half = local.extents;
  info.meshCenter = c;
  info.meshBoundSize = half * 2.0f;
  info.tlPos = {c.x - half.x, c.y + half.y, c.z};
  info.trPos = {c.x + half.x, c.y + half.y, c.z};
  info.blPos = {c.x - half.x, c.y - half.y, c.z};
  info.brPos = {c.x + half.x, c.y - half.y, c.z};
  if (mesh->vertices.Count() == kOutlineCorners) OrderOutline(mesh);
  mesh->MarkChanged();

  if (displayMaterail)
    if (auto renderer = plane->FindComponent<Engine::MeshRenderer>()) {
      renderer->SetSharedMaterial(displayMaterail);
      renderer->GetMaterial()->SetRenderTexture(Engine::ShaderProperty::kMainTexture, info.renderTexture);
    }
}

void NodeSnapshotManager::OrderOutline(const Ref<Engine::Mesh>& mesh) {
  edgeLinkSet.Clear();
  tmpVerticesSet.Clear();
  List<int32_t> triangles = mesh->GetTriangles();
  for (int32_t i = 0; i + 2 < triangles.Count(); i += 3) {
    AddEdge(triangles[i], triangles[i + 1], edgeLinkSet);
    AddEdge(triangles[i + 1], triangles[i + 2], edgeLinkSet);
    // Taken from first to last, not as a closing edge: edges are counted by direction, and this
    // way the diagonal of triangles 0,1,2 and 0,2,3 runs 0 to 2 in both and reaches a count of 2.
    AddEdge(triangles[i], triangles[i + 2], edgeLinkSet);
  }
  for (const auto& entry : edgeLinkSet) entry.value->CalculateNextEdge();
  if (triangles.Count() > 0) {
    int32_t current = triangles[0];
    tmpVerticesSet.Add(current);
    // For those two triangles the walk goes 0, 1, 2, 3 and ends because no edge starts at 3. The
    // step limit keeps a closed outline from going round for ever.
    for (int32_t step = 0; step < kOutlineCorners; ++step) {
      const Ref<EdgeLinkInfo>* link = edgeLinkSet.TryGet(current);
      if (!link) break;
      int32_t next = (*link)->nextEdgeId;
      if (!AddGeometryVertex(next, tmpVerticesSet)) {
        LogWarning(std::to_string(current) + " 边的相邻顶点计算失败");
        break;
      }
      current = next;
      if (current < 0) break;
    }
  }
  List<Engine::Vector2> corners;
  for (int32_t i = 0; i < mesh->vertices.Count(); ++i)
    corners.Add(i < kOutlineCorners ? kCornerUvs[i] : Engine::Vector2());
  // Corners get the coordinates of their place in the walk; if it did not collect exactly four,
  // the ones set above by vertex index stay.
  if (tmpVerticesSet.Count() == kOutlineCorners)
    for (int32_t k = 0; k < kOutlineCorners; ++k) {
      int32_t vertex = tmpVerticesSet[k];
      if (vertex >= 0 && vertex < kOutlineCorners) corners[vertex] = kCornerUvs[k];
    }
  mesh->uv2 = corners;
}

void NodeSnapshotManager::Clear() {
  HOOK(Clear);
  for (const auto& entry : snapshotCached) {
    if (!entry.value) continue;
    // Textures came from `GetTemporary` and have to go back the same way. A `SnapshotInfo` still
    // held elsewhere must not be drawn after this, as its mesh is emptied too.
    Engine::RenderTexture::ReleaseTemporary(entry.value->renderTexture);
    if (entry.value->mesh) entry.value->mesh->Clear();
  }
  snapshotCached.Clear();
}

Ref<Engine::Mesh> NodeSnapshotManager::CloneMesh(const Ref<Engine::Mesh>& mesh, Engine::Vector3 offset) {
  HOOK_STATIC(CloneMesh, mesh, offset);
  if (!mesh) throw NullReferenceError("NodeSnapshotManager.CloneMesh: the mesh is null");
  auto copy = New<Engine::Mesh>();
  for (const Engine::Vector3& vertex : mesh->vertices) copy->vertices.Add(vertex + offset);
  copy->SetTriangles(mesh->GetTriangles());
  copy->uv = Copied(mesh->uv);
  copy->normals = Copied(mesh->normals);
  copy->colors = Copied(mesh->colors);
  copy->tangents = Copied(mesh->tangents);
  return copy;
}

float NodeSnapshotManager::Clamp01(float value, float min, float max) {
  HOOK(Clamp01, value, min, max);
  if (!(max != min)) return 0.0f;  // a flat side: every point is at its start
  return std::clamp((value - min) / (max - min), 0.0f, 1.0f);
}

// `set` is passed by value yet still refers to the caller's map, so the edges land in
// `edgeLinkSet`. The edge 2 to 0 counts apart from 0 to 2.
void NodeSnapshotManager::AddEdge(int32_t start, int32_t end, Map<int32_t, Ref<EdgeLinkInfo>> set) {
  HOOK(AddEdge, start, end, set);
  if (!set.ContainsKey(start)) set.Set(start, New<EdgeLinkInfo>());
  Ref<EdgeLinkInfo> link = set.Get(start);
  for (const Ref<EdgeInfo>& edge : link->edgeInfoSet)
    if (edge->endVertexId == end) {
      ++edge->count;
      return;
    }
  auto edge = New<EdgeInfo>();
  edge->endVertexId = end;
  edge->count = 1;
  link->edgeInfoSet.Add(edge);
}

bool NodeSnapshotManager::AddGeometryVertex(int32_t vertex, List<int32_t> list) {
  HOOK(AddGeometryVertex, vertex, list);
  if (vertex < 0) return false;
  // A vertex already listed still counts as success, so coming back to the start is not reported
  // as a failure.
  if (!list.Contains(vertex)) list.Add(vertex);
  return true;
}

}  // namespace Orrin::Battle
