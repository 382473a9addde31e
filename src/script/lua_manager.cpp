/*
 * Brings the scripts up in one routine and then holds the functions that the frame loop calls.
 * OnCreate prepares the chunk table and OnStart launches the routine, which waits for the asset
 * loader, requests the bundle's texts and polls OnWaitUntilDecrytorComplete, which also moves the
 * progress bar. The table links loading to the machine: the load callback or AddRKLoader puts
 * chunks in, and ScriptLoader takes them out when a script requires a module. The frame functions
 * stay empty until "init" has run and OnDestroy empties them again, so callers test them first.
 */
#include "script/lua_manager.h"

#include <algorithm>
#include <cmath>

#include "base/res_key.h"
#include "bridge/lua_machine.h"
#include "bridge/script_function.h"
#include "core/format.h"
#include "core/log.h"
#include "core/script_lock.h"
#include "engine/assets/asset.h"
#include "engine/canvas/text.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "engine/scene/transform.h"
#include "script/host_links.h"
#include "script/lua_environment.h"

namespace Orrin::Script {

namespace {

constexpr const char* kFillPath = "StartupCanvas/Tips/content/progressBg/progressFill";
constexpr const char* kBackgroundPath = "StartupCanvas/Tips/content/progressBg";
constexpr const char* kCanvasPath = "StartupCanvas";
constexpr const char* kLabelPath = "StartupCanvas/Tips/content/percent";
/// The bar's background and fill as shares of the canvas width.
constexpr float kBackgroundShare = 0.9777778f;
constexpr float kFillShare = 0.9513889f;
constexpr float kPercent = 100.0f;

Ref<LuaManager>& CurrentInstance() {
  static Ref<LuaManager> instance;
  return instance;
}

/// An object of the loaded scenes by its path of names.
Ref<Engine::SceneObject> FindPath(std::string_view path) {
  // Splits off the first name and searches for the rest below that object:
  // "StartupCanvas/Tips/content/percent" gives "StartupCanvas" and "Tips/content/percent". Without
  // a slash the whole path is the first name, and the object found for it is the result.
  const size_t slash = path.find('/');
  Ref<Engine::SceneObject> root = Engine::Scene::FindObject(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->Find(path.substr(slash + 1));
}

std::string Seconds() { return Format("{0}", static_cast<double>(Engine::Time::Real())); }

/// The scripts' traceback for log lines. Log lines come from any thread, and a worker may log while holding a lock
/// that the main thread takes around a script call; waiting for the machine there could deadlock, so a worker that
/// is not already inside a script gets no traceback.
std::string TraceBack() {
  Ref<LuaManager> manager = LuaManager::GetInstance();
  Bridge::LuaMachine* machine = manager ? manager->luaEnv : LuaEnvironment::LuaEnv();
  if (!machine) return {};
  if (!Engine::Runtime::IsMainThread() && !ScriptLock::IsHeldByThisThread()) return {};
  std::string text;
  for (const Bridge::LuaRef& value : machine->Run("return debug.traceback()", "chunk")) text += value.ToDisplay();
  return text;
}

// The waits are named locals: a temporary with a destructor in a co_await's operand is destroyed twice by this
// compiler, and a captured reference would be let go of twice.
Engine::Routine StartUp(Ref<LuaManager> manager) {
  Engine::Until loaderReady([] { return Links::LoaderIsReady(); });
  co_await std::move(loaderReady);
  Links::TrackEvent("luascript_load", 1);
  LogWarning("cost time, 开始加载文本:" + Seconds());
  // Both values must be set before the first poll: progress is measured from this time, and 0
  // replaces the initial -1, so the bar is redrawn only once the value moves off 0.
  manager->decryptorStartTime = Engine::Time::Real();
  manager->decryptorPercent = 0.0f;
  manager->InitProgressUI();
  Links::LoadAllAssets(LuaManager::LuaScriptAssetBundleName,
                       [manager](std::optional<List<Ref<Engine::EngineObject>>> assets) {
                         if (!assets) {
                           LogError("文本加载失败");
                           return;
                         }
                         for (const Ref<Engine::EngineObject>& asset : *assets) {
                           if (Ref<Engine::TextAsset> text = Cast<Engine::TextAsset>(asset))
                             manager->m_ScriptTextBytes.Set(text->Name(), text->GetBytes());
                         }
                         if (manager->m_ScriptTextBytes.Count() == 0) LogError("文本资源错误");
                       });
  // The wait watches the table rather than the callback, so chunks added through AddRKLoader end
  // it too.
  Engine::Until chunksArrived([manager] { return manager->OnWaitUntilDecrytorComplete(); });
  co_await std::move(chunksArrived);
  Links::TrackEvent("luascript_load", 0);
  LogWarning("cost time, 文本加载完成" + Seconds());
  Links::UnloadBundle(LuaManager::LuaScriptAssetBundleName, false);
  Bridge::LuaMachine* machine = LuaEnvironment::LuaEnv();
  manager->luaEnv = machine;
  if (!machine) co_return;
  // The machine outlives the manager. A strong reference in the loader would keep the manager's
  // memory with it; with the weak one, the loader answers none once the manager is gone.
  Weak<LuaManager> loader(manager);
  machine->AddLoader([loader](const std::string& module) -> std::optional<std::string> {
    Ref<LuaManager> owner = loader.Lock();
    if (!owner) return std::nullopt;
    std::optional<Bytes> chunk = owner->ScriptLoader(module);
    if (!chunk) return std::nullopt;
    return chunk->ToString();
  });
  // Must follow AddLoader, since `require` gets "init" through it, and must precede the lookups
  // below, which read the globals as they stand when it returns.
  machine->Run("require \"init\"", "chunk");
  LogWarning("cost time, lua环境初始化完成:" + Seconds());
  Links::InstallTraceBack(Callback<std::string()>(&TraceBack));
  manager->ClickBackBtn = Bridge::ToCallback<void(bool)>(machine->Global("ClickBackBtn"));
  manager->FixedUpdateFunc = Bridge::ToCallback<void(float)>(machine->Global("FixedUpdate"));
  manager->UpdateFunc = Bridge::ToCallback<void(float)>(machine->Global("Update"));
  manager->LateUpdateFunc = Bridge::ToCallback<void()>(machine->Global("LateUpdate"));
}

}  // namespace

Ref<LuaManager> LuaManager::GetInstance() {
  HOOK_STATIC(GetInstance);
  return CurrentInstance();
}

void LuaManager::InitProgressUI() {
  HOOK(InitProgressUI);
  if (!progressTrans) {
    Ref<Engine::SceneObject> fill = FindPath(kFillPath);
    if (!fill) return;
    progressTrans = Cast<Engine::RectTransform>(fill->GetTransform());
    if (!progressTrans) return;
  }
  Ref<Engine::SceneObject> background = FindPath(kBackgroundPath);
  Ref<Engine::SceneObject> canvas = FindPath(kCanvasPath);
  // Both objects are needed before anything is resized, so a missing one leaves the bar as it was.
  if (!background || !canvas) return;
  Ref<Engine::RectTransform> canvasRect = Cast<Engine::RectTransform>(canvas->GetTransform());
  const float width = canvasRect ? canvasRect->SizeDelta().x : 0.0f;
  if (Ref<Engine::RectTransform> backgroundRect = Cast<Engine::RectTransform>(background->GetTransform()))
    backgroundRect->SetSizeDelta({width * kBackgroundShare, backgroundRect->SizeDelta().y});
  // On a canvas 1000 wide the background becomes about 978 and the fill about 951; both keep their
  // heights.
  progressTrans->SetSizeDelta({width * kFillShare, progressTrans->SizeDelta().y});
  background->SetActive(true);
}

void LuaManager::SetDecryptorPercent(float percent) {
  HOOK(SetDecryptorPercent, percent);
  // The label comes first: without it the method returns before touching the fill, so the bar
  // stands still as well.
  if (!progressTxt) {
    Ref<Engine::SceneObject> label = FindPath(kLabelPath);
    if (!label) return;
    progressTxt = label->FindComponent<Engine::Text>();
    if (!progressTxt) return;
  }
  // The clamp keeps width and label in range, and the cast drops the fraction. For 0.1 the fill
  // becomes 0.1 * 458 = 45.8 wide and the label reads "10%".
  const float share = std::clamp(percent, 0.0f, 1.0f);
  if (progressTrans) progressTrans->SetSizeDelta({share * kBarWidth, kBarHeight});
  progressTxt->SetText(std::to_string(static_cast<int32_t>(share * kPercent)) + "%");
}

bool LuaManager::OnWaitUntilDecrytorComplete() {
  HOOK(OnWaitUntilDecrytorComplete);
  // After 2 of the 4 seconds the clamped value is 0.5 and percent is 0.5 * 0.2 = 0.1; from 4
  // seconds on it stays at 0.2. The time does not end the wait: the result depends on the chunk
  // count alone, so a quick load finishes with the bar part way.
  const float elapsed = (Engine::Time::Real() - decryptorStartTime) / decryptorDuration;
  const float percent = std::clamp(elapsed, 0.0f, 1.0f) * kStartupShare;
  if (percent != decryptorPercent) {
    decryptorPercent = percent;
    SetDecryptorPercent(percent);
  }
  return m_ScriptTextBytes.Count() > 0;
}

float LuaManager::GetDecryptorPercent() {
  HOOK(GetDecryptorPercent);
  return decryptorPercent;
}

std::optional<Bytes> LuaManager::ScriptLoader(const std::string& fileName) {
  HOOK(ScriptLoader, fileName);
  if (!m_ScriptTextBytes) return std::nullopt;
  const Bytes* chunk = m_ScriptTextBytes.TryGet(fileName);
  if (!chunk) return std::nullopt;
  // Copied before the removal, because `chunk` points into the table's entry. Lua's own record of
  // loaded modules answers a repeated `require`, so the entry is not needed again.
  Bytes taken = *chunk;
  m_ScriptTextBytes.Remove(fileName);
  return taken;
}

void LuaManager::AddRKLoader(const Ref<Common::ResKey>& resKey) {
  HOOK(AddRKLoader, resKey);
  // OnDestroy leaves the table null, so a later call starts a fresh one.
  if (!m_ScriptTextBytes) m_ScriptTextBytes = Map<std::string, Bytes>();
  for (const Ref<Common::ResKey::KeyValuePair>& pair : resKey->keys) {
    if (m_ScriptTextBytes.ContainsKey(pair->key)) LogError("Error lua already loaded " + pair->key);
    m_ScriptTextBytes.Set(pair->key, pair->value);
  }
}

void LuaManager::RegisterDestroy(Callback<void(int32_t)> callback) { HOOK_STATIC(RegisterDestroy, callback); }

void LuaManager::RegisterFileChange(Callback<void(std::string)> handle) { HOOK(RegisterFileChange, handle); }

void LuaManager::OnCreate() {
  HOOK(OnCreate);
  CurrentInstance() = Ref<LuaManager>(this);
  if (Ref<Engine::SceneObject> owner = Owner()) owner->KeepAlive();
  m_ScriptTextBytes = Map<std::string, Bytes>();
}

void LuaManager::OnStart() {
  HOOK(OnStart);
  StartRoutine(StartUp(Ref<LuaManager>(this)));
}

void LuaManager::OnDestroy() {
  HOOK(OnDestroy);
  LateUpdateFunc = nullptr;
  m_ScriptTextBytes = nullptr;
  ClickBackBtn = nullptr;
  FixedUpdateFunc = nullptr;
  UpdateFunc = nullptr;
  // A newer manager may have taken the place already; the end of an older one must not clear it.
  if (CurrentInstance().Address() == this) CurrentInstance() = nullptr;
}

}  // namespace Orrin::Script
