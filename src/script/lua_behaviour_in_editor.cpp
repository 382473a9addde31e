/*
 * Runs tool scripts through `SetUp`, which makes a machine and an environment table, runs
 * `luaScript` in it and keeps the functions that the component's own callbacks call later. Both
 * `OnEnable` and `ExeScript` go through it, so executing a script replaces the environment and
 * functions held until then. The list of machines and the time of the last housekeeping are shared
 * by all components of this class.
 */
#include "script/lua_behaviour_in_editor.h"

#include <memory>
#include <vector>

#include "bridge/lua_machine.h"
#include "core/files.h"
#include "core/log.h"
#include "core/regex.h"
#include "engine/device/application.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

using namespace Orrin;

namespace {

constexpr const char* kProtoFolder = "/../../../Src/Proto/Message";
constexpr const char* kMicroServicePattern = R"((MicroService_\S+).*=)";

/// The machines made so far. Each enabling makes a new one; the old ones stay, since a script of theirs may be the
/// caller that asked for the new one.
std::vector<std::unique_ptr<Bridge::LuaMachine>>& Machines() {
  // Allocated and not deleted, so the machines are still there for Lua references released during
  // program exit.
  static auto* machines = new std::vector<std::unique_ptr<Bridge::LuaMachine>>();
  return *machines;
}

// Each machine sits behind its own pointer, so the returned reference stays valid when the list
// grows.
Bridge::LuaMachine& NewMachine() {
  Machines().push_back(std::make_unique<Bridge::LuaMachine>());
  return *Machines().back();
}

/// The first "<module>.txt" under the module folder and its subfolders.
std::optional<std::string> FindModule(const std::string& module) {
  if (!DirectoryExists(LuaBehaviourInEditor::kModuleFolder)) return std::nullopt;
  const std::vector<std::string> found =
      ListFiles(LuaBehaviourInEditor::kModuleFolder, module + ".txt", SearchDepth::AllFolders);
  if (found.empty()) return std::nullopt;
  return ReadAllText(found.front());
}

void CallIfSet(const Bridge::LuaRef& function) {
  if (function.IsFunction()) function.Call();
}

}  // namespace

void LuaBehaviourInEditor::SetUp() {
  Bridge::LuaMachine& machine = NewMachine();
  scriptEnv = machine.NewTable();
  Bridge::LuaRef meta = machine.NewTable();
  // Reads that miss the environment fall through to the globals, while the script's global writes
  // stay in `scriptEnv`, where its functions are looked up below.
  meta.Set("__index", machine.Globals());
  machine.Globals().Get("setmetatable").Call(scriptEnv, meta);
  chunk = luaScript ? luaScript->Name() : "LuaBehaviour";
  scriptEnv.Set("self", Ref<LuaBehaviourInEditor>(this));
  if (useType == UseType::NETGENERATOR) {
    scriptEnv.Set("clientPath", Engine::Application::PackagePath() + "/../");
    scriptEnv.Set("rootPath", rootPath);
    scriptEnv.Set("microServiceType", microServiceType);
  }
  for (const Ref<Injection>& injection : injections)
    if (injection) scriptEnv.Set(injection->name, injection->value);
  // Added before the text runs, so that modules it asks for at its top level can be found.
  for (int32_t i = 0; i < loaders.Count(); ++i) machine.AddLoader(&FindModule);
  if (luaScript) machine.Run(luaScript->Text(), chunk, scriptEnv);
  // The functions exist only once the text has run. All are read before `awake` is called, so one
  // that `awake` redefines is not picked up.
  Bridge::LuaRef awake = scriptEnv.Get("awake");
  luaStart = scriptEnv.Get("start");
  luaUpdate = scriptEnv.Get("update");
  luaOnDestroy = scriptEnv.Get("ondestroy");
  CallIfSet(awake);
}

Bridge::LuaResults LuaBehaviourInEditor::ExeScript(const std::string& script) {
  LogInfo(script);
  SetUp();
  // `luaScript` has already run in this environment, so `script` can use what it defined.
  return Machines().back()->Run(script, chunk, scriptEnv);
}

Bridge::LuaResults LuaBehaviourInEditor::Exe() { return ExeScript(Script); }

List<std::string> LuaBehaviourInEditor::GET_PROTO_PATH() {
  List<std::string> paths;
  for (std::string& path :
       ListFiles(Engine::Application::PackagePath() + kProtoFolder, "*.proto", SearchDepth::AllFolders))
    paths.Add(std::move(path));
  return paths;
}

List<std::string> LuaBehaviourInEditor::GET_MicroServiceType() {
  List<std::string> names;
  const std::string text = ReadAllText(Engine::Application::PackagePath() + kProtoFolder + "/lua.proto");
  // The group ends before the equals sign and any space ahead of it: "MicroService_Shop = 3;"
  // gives "MicroService_Shop".
  for (const RegexMatch& match : Regex(kMicroServicePattern).Matches(text)) names.Add(std::string(match[1].Value()));
  names.Add("None");
  return names;
}

void LuaBehaviourInEditor::OnEnable() { SetUp(); }

void LuaBehaviourInEditor::OnStart() {
  CallIfSet(luaStart);
  // `ExeScript` sets everything up again, so `update` and `ondestroy` come from the new
  // environment afterwards.
  if (Engine::Runtime::IsPlaying() && startWhenPlay) ExeScript(Script);
}

void LuaBehaviourInEditor::OnUpdate() {
  CallIfSet(luaUpdate);
  const float now = Engine::Time::Scaled();
  // After a run at 5.0 the next is due once the time is past 6.0, in whichever component updates
  // first.
  if (now - lastGCTime > GCInterval) {
    if (!Machines().empty()) Machines().back()->Tick();
    lastGCTime = now;
  }
}

void LuaBehaviourInEditor::OnDestroy() {
  // Called while the environment is still held; the references go afterwards.
  CallIfSet(luaOnDestroy);
  luaStart = {};
  luaUpdate = {};
  luaOnDestroy = {};
  scriptEnv = {};
  injections = List<Ref<Injection>>();
}
