#pragma once
// CBehaviourTreeManager: the behaviour-tree workspace of one field. Trees and the meta file are read through
// the field's file manager from "Data/AI"; the agents it makes belong to this workspace alone, so fields may be
// created and stepped in any interleaving.

#include "ai/battle_interface.h"
#include "ai/entity_controller.h"
#include "ai/tree/workspace.h"
#include "core/ref.h"

namespace AIService {

class CBehaviourTreeManager {
 public:
  static constexpr const char* kTreeFolder = "Data/AI";
  static constexpr const char* kMetaFile = "BattleAI.meta";

  CBehaviourTreeManager();
  ~CBehaviourTreeManager();

  /// Makes the workspace for the field and registers the agent class. True.
  bool Create(const Orrin::Ref<BattleInterface::IBattleField>& oBattleField);
  /// A new agent of this workspace; null before Create or after Close.
  Orrin::Ref<CEntityController> CreateAgent(const Orrin::Ref<BattleInterface::IEntity>& oEntity);
  /// Counts a frame. The trees step only with `bUpdateTreeFlag`; the service leaves that to each AI part.
  void OnUpdate(bool bUpdateTreeFlag);
  /// Releases the workspace's trees and registrations. Agents keep the trees they run.
  void Close();

  /// The workspace; null before Create and after Close.
  const Orrin::Ref<BehaviourTree::Workspace>& GetWorkspace() const { return m_oWorkspace; }

 private:
  Orrin::Ref<BehaviourTree::Workspace> m_oWorkspace;
};

}  // namespace AIService
