// The application package update: a newer package named by the remote description, downloaded whole or in
// checksummed parts, joined in the persistent folder and offered for installation.

#include <cstdio>
#include <map>

#include "base/file_ed.h"
#include "core/files.h"
#include "core/format.h"
#include "core/log.h"
#include "core/regex.h"
#include "core/text.h"
#include "engine/device/application.h"
#include "engine/java/java.h"
#include "engine/scene/scene_object.h"
#include "script/utility.h"
#include "updater/assets_updator.h"
#include "updater/updater_paths.h"

namespace Orrin::HotUpdate {

namespace {

/// A package file name with its version: group 1.
const Regex& VersionPattern() {
  static const Regex pattern(R"([^/\\]+?(\d+[\d.]+)\.(apk|ipa)$)");
  return pattern;
}

/// The package file name at the end of a URL.
const Regex& ApkNamePattern() {
  static const Regex pattern(R"(([^/\\]+\.apk)$)");
  return pattern;
}

/// Seconds between two looks at a running download.
constexpr float kPollSeconds = 0.1f;
/// Seconds before a part is asked again after a failed request, and after a body of the wrong checksum.
constexpr float kPartErrorRetrySeconds = 2.0f;
constexpr float kPartMismatchRetrySeconds = 1.6f;
/// Seconds after a failed single download before it ends.
constexpr float kSingleErrorWaitSeconds = 2.0f;
/// The package percentage moves in steps of one sixth of a part.
constexpr int32_t kPartSteps = 6;
constexpr int32_t kPercent = 100;

/// Waits for a request, reporting its progress in percent of 100 while it is above 0.
Engine::Routine Follow(Ref<Engine::WebRequest> request, AssetsUpdator::UpdateProgress progress) {
  while (!request->IsDone()) {
    const float done = request->DownloadProgress();
    if (done > 0.0f && progress) progress(static_cast<int32_t>(done * kPercent), kPercent);
    co_await Engine::Seconds(kPollSeconds);
  }
}

bool Failed(const Ref<Engine::WebRequest>& request) { return request->Result() != Engine::WebRequestResult::Success; }

Bytes Body(const Ref<Engine::WebRequest>& request) {
  const Ref<Engine::DownloadHandler> handler = request->GetDownloadHandler();
  const Bytes data = handler ? handler->GetData() : Bytes(nullptr);
  return data ? data : Bytes();
}

std::span<const uint8_t> SpanOf(const Bytes& bytes) {
  return bytes ? std::span<const uint8_t>(bytes.Data(), bytes.Size()) : std::span<const uint8_t>();
}

/// Deletes the files of `folder` whose names match `pattern`, logging each with `line`.
void DeleteMatching(const std::string& folder, std::string_view pattern, const std::string& line) {
  if (!DirectoryExists(folder)) return;
  for (const std::string& path : ListFiles(folder, pattern)) {
    AssetsUpdator::Log(line + path);
    DeleteFile(path);
  }
}

/// The MD5 of a file's bytes; empty when it cannot be read.
std::string FileMd5(const std::string& path) {
  const std::optional<Bytes> bytes = TryReadAllBytes(path);
  return bytes ? Common::AlgorithmUtils::HashMD5(*bytes) : std::string();
}

/// A part suffix that is a plain piece of a file name.
bool IsPlainSuffix(const std::string& suffix) {
  return !suffix.empty() && suffix.find('/') == std::string::npos && suffix.find('\\') == std::string::npos;
}

}  // namespace

Engine::Routine AssetsUpdator::UpdateApk(Json serverUpdateInfo, std::string basePersistentPath) {
  shouldInstallApk = false;
  const Json* urlValue = serverUpdateInfo.Find("downdload_url");
  const std::string url = urlValue && urlValue->IsString() ? urlValue->AsString() : std::string();
  const RegexMatch match = VersionPattern().Match(url);
  const std::string version = match ? std::string(match[1].Value()) : std::string();
  if (!match || !Script::Utility::VersionIsHigher(version, Engine::Application::Version())) {
    Log("Updator:downdload_url");
    co_return;
  }
  if (enableLuaApk) co_return;

  const std::string dlls = basePersistentPath + "dlls";
  if (DirectoryExists(dlls)) DeleteDirectory(dlls);
  StartDownloadApk.Raise(version);
  const std::string completeUrl = Replace(url, "$CHANNEL_ID", ChannelStr);

  // An empty checksum list offers no parts to fetch: it is taken as a whole-package offer.
  const Json* md5 = serverUpdateInfo.Find("md5");
  if (!md5 || !md5->IsObject() || md5->Size() == 0) {
    Engine::Routine whole =
        DownloadApk(completeUrl, [](int32_t current, int32_t total) { OnDownload.Raise(current, total); });
    co_await std::move(whole);
    shouldInstallApk = true;
    co_return;
  }
  Engine::Routine parts = DownloadPackageParts(*md5, completeUrl, basePersistentPath);
  co_await std::move(parts);
}

Engine::Routine AssetsUpdator::DownloadPackageParts(Json md5Object, std::string completeUrl,
                                                    std::string basePersistentPath) {
  std::map<std::string, std::string> md5;
  for (const auto& [suffix, value] : md5Object.Members()) md5[suffix] = value.IsString() ? value.AsString() : "";
  const RegexMatch nameMatch = ApkNamePattern().Match(completeUrl);
  for (const auto& [suffix, value] : md5) {
    // A suffix becomes part of a file name: anything that would lead elsewhere ends the update like a failed
    // download, with no prompt.
    if (!IsPlainSuffix(suffix) || !nameMatch) {
      LogError("UpdateApk: refused part suffix \"" + suffix + "\" of " + completeUrl);
      shouldInstallApk = true;
      co_return;
    }
  }
  const std::string apkMatch(nameMatch[1].Value());
  const int32_t partSize = kPartSteps;
  const int32_t totalM = partSize * static_cast<int32_t>(md5.size());

  DeleteMatching(basePersistentPath, "*.apk", "delete exist apk ");
  int32_t index = 0;
  for (auto entry = md5.begin(); entry != md5.end(); ++entry) {
    const std::string& suffix = entry->first;
    const std::string& md5Value = entry->second;
    const std::string partPath = basePersistentPath + apkMatch + suffix;
    // Only a part of exactly this name and checksum is trusted; a stale part of another version is fetched anew.
    if (FileExists(partPath) && FileMd5(partPath) == md5Value) {
      Log(suffix + " exist!!!");
    } else {
      const int32_t inner = index;
      UpdateProgress progress = [inner, partSize, totalM](int32_t val, int32_t total) {
        if (total == 0 || totalM == 0) return;
        OnDownload.Raise((((val * partSize) / total + inner * partSize) * kPercent) / totalM, kPercent);
      };
      const bool isTail = std::next(entry) == md5.end();
      Engine::Routine part =
          DownloadApk_md5(completeUrl, progress, basePersistentPath + apkMatch, suffix, md5Value, index, isTail);
      co_await std::move(part);
    }
    ++index;
  }

  // Joined beside its place and renamed, so that a join cut short never leaves a package that looks whole.
  const std::string joined = basePersistentPath + apkMatch;
  const std::string joining = joined + ".joining";
  bool ok = false;
  if (std::FILE* out = std::fopen(joining.c_str(), "wb")) {
    Bytes buffer(nullptr);
    ok = true;
    try {
      for (const auto& [suffix, value] : md5) buffer = AppendFile(out, joined + suffix, buffer);
    } catch (const std::exception& failure) {
      LogError("UpdateApk: join failed: " + std::string(failure.what()));
      ok = false;
    }
    ok = std::fclose(out) == 0 && ok;
  }
  if (!ok) {
    LogError("UpdateApk: cannot write " + joining);
    DeleteFile(joining);
    shouldInstallApk = true;
    co_return;
  }
  MoveFile(joining, joined, IfExists::Replace);
  DeleteMatching(basePersistentPath, "*.apk??", "delete exist apk-part ");
  cachefullfileName = joined;
  ShowGoToInstall(true);
  shouldInstallApk = true;
}

Engine::Routine AssetsUpdator::DownloadApk(std::string url, UpdateProgress downloadProgress) {
  while (true) {
    Ref<Engine::WebRequest> request = Engine::WebRequest::Get(url);
    request->Send();
    Engine::Routine follow = Follow(request, downloadProgress);
    co_await std::move(follow);
    if (Failed(request)) {
      const std::string error = request->Error();
      request->Dispose();
      if (++downloadTryTimes > MaxTry) co_return;
      co_await Engine::Seconds(DOWNLOAD_RETRY_INTERVAL);
      LogError(url + error);
      continue;
    }
    const Bytes data = Body(request);
    request->Dispose();
    const RegexMatch name = ApkNamePattern().Match(url);
    if (!name) co_return;
    const std::string folder = PersistentFolder();
    DeleteMatching(folder, "*.apk", "delete exist apk ");
    const std::string path = JoinPath(folder, name[1].Value());
    Log("Save Apk: " + path);
    WriteFileAtomically(path, SpanOf(data));
    cachefullfileName = path;
    ShowGoToInstall(true);
    co_return;
  }
}

Engine::Routine AssetsUpdator::DownloadApk(std::string url, UpdateProgress downloadProgress, std::string saveName) {
  Ref<Engine::WebRequest> request = Engine::WebRequest::Get(url);
  request->Send();
  Engine::Routine follow = Follow(request, downloadProgress);
  co_await std::move(follow);
  if (Failed(request)) {
    const std::string error = request->Error();
    request->Dispose();
    co_await Engine::Seconds(kSingleErrorWaitSeconds);
    LogError(url + error);
    co_return;
  }
  const Bytes data = Body(request);
  request->Dispose();
  DeleteMatching(PersistentFolder(), "*.apk", "delete exist apk ");
  Log("Save Apk: " + saveName);
  WriteFileAtomically(saveName, SpanOf(data));
}

Engine::Routine AssetsUpdator::DownloadApk_md5(std::string url, UpdateProgress downloadProgress, std::string saveName,
                                               std::string suffix, std::string md5Value, int32_t partIndex,
                                               bool isTail) {
  const int64_t start = static_cast<int64_t>(partIndex) * _6M;
  const int64_t end = static_cast<int64_t>(partIndex + 1) * _6M - 1;
  const std::string range = isTail ? "bytes=" + ToText(start) + "-" : Format("bytes={0:D}-{1:D}", start, end);
  // Retried without limit: each try is a new request.
  while (true) {
    Ref<Engine::WebRequest> request = Engine::WebRequest::Get(url);
    request->SetRequestHeader("Range", range);
    request->Send();
    Engine::Routine follow = Follow(request, downloadProgress);
    co_await std::move(follow);
    const bool failed = Failed(request);
    const std::string error = request->Error();
    const Bytes data = Body(request);
    request->Dispose();
    if (failed) {
      co_await Engine::Seconds(kPartErrorRetrySeconds);
      LogError(url + error);
    }
    const std::string computed = Common::AlgorithmUtils::HashMD5(data);
    if (computed != md5Value) {
      co_await Engine::Seconds(kPartMismatchRetrySeconds);
      Log(computed + " != " + md5Value);
      continue;
    }
    if (failed) continue;
    WriteFileAtomically(saveName + suffix, SpanOf(data));
    co_return;
  }
}

Engine::Routine AssetsUpdator::DownloadApk_ByRoutine(std::string url, UpdateProgress downloadProgress,
                                                     Callback<void(int32_t, int32_t)> completeCallback,
                                                     std::string saveName) {
  Engine::Routine download = DownloadApk(url, downloadProgress, saveName);
  co_await std::move(download);
  if (completeCallback) completeCallback(FileExists(saveName) ? 0 : 1, 0);
}

Engine::Routine AssetsUpdator::DownloadApk_Md5ByRoutine(std::string url, UpdateProgress downloadProgress,
                                                        Callback<void(int32_t, int32_t)> completeCallback,
                                                        std::string saveName, std::string suffix, std::string md5Value,
                                                        int32_t partIndex, bool isTail) {
  Engine::Routine download = DownloadApk_md5(url, downloadProgress, saveName, suffix, md5Value, partIndex, isTail);
  co_await std::move(download);
  if (completeCallback) completeCallback(FileExists(saveName + suffix) ? 0 : 1, partIndex);
}

void AssetsUpdator::DownloadApk_Async(const Ref<Engine::Component>& component, const std::string& url,
                                      const UpdateProgress& downloadProgress,
                                      const Callback<void(int32_t, int32_t)>& completeCallback,
                                      const std::string& saveName) {
  if (!component) return;
  component->StartRoutine(DownloadApk_ByRoutine(url, downloadProgress, completeCallback, saveName));
}

void AssetsUpdator::DownloadApk_Md5_Async(const Ref<Engine::Component>& component, const std::string& url,
                                          const UpdateProgress& downloadProgress,
                                          const Callback<void(int32_t, int32_t)>& completeCallback,
                                          const std::string& saveName, const std::string& suffix,
                                          const std::string& md5Value, int32_t partIndex, bool isTail) {
  if (!component) return;
  component->StartRoutine(
      DownloadApk_Md5ByRoutine(url, downloadProgress, completeCallback, saveName, suffix, md5Value, partIndex, isTail));
}

Bytes AssetsUpdator::AppendFile(std::FILE* streamWriter, const std::string& appendFilePath, Bytes bytes) {
  const int64_t length = FileSize(appendFilePath);
  if (!bytes || static_cast<int64_t>(bytes.Size()) < length) bytes = Bytes::Zeroed(static_cast<size_t>(length));
  std::FILE* in = std::fopen(appendFilePath.c_str(), "rb");
  if (!in) throw IoError("cannot read " + appendFilePath);
  const size_t read = std::fread(bytes.Data(), 1, static_cast<size_t>(length), in);
  std::fclose(in);
  if (read != static_cast<size_t>(length)) throw IoError("short read of " + appendFilePath);
  if (std::fwrite(bytes.Data(), 1, read, streamWriter) != read) throw IoError("cannot append " + appendFilePath);
  return bytes;
}

void AssetsUpdator::ShowGoToInstall(bool show) {
  if (!mConfirmUI) mConfirmUI = FindByPath("ConfirmRoot");
  if (mConfirmUI && mConfirmUI->ChildCount() > 1) mConfirmUI->GetChild(1)->SetActive(show);
}

bool AssetsUpdator::InstallApk(const std::string& apkPath) {
  if (apkPath.empty()) return false;
  ::Orrin::LogInfo("install apk:" + apkPath);
  try {
    const Ref<Engine::JavaObject> activity = Engine::Java::CurrentActivity();
    if (!activity) {
      ::Orrin::LogError("install apk: there is no activity to install " + apkPath + " through");
      return false;
    }
    // The Java side offers it as a static method of the activity's class.
    Engine::JavaClass::Find(activity->ClassName())->CallStatic("installApk", {Engine::JavaValue::String(apkPath)});
  } catch (const std::exception& failure) {
    // The package stays where it is, and the prompt with it.
    ::Orrin::LogError("install apk: not installed: " + std::string(failure.what()));
    return false;
  }
  return true;
}

void AssetsUpdator::CallInstall() {
  Log("CallInstall");
  InstallApk(cachefullfileName);
}

void AssetsUpdator::SetCachedFullFileName(const std::string& name) { cachefullfileName = name; }

void AssetsUpdator::SkipUpdateJumpAppStore() { shouldInstallApk = false; }

void AssetsUpdator::ForceUpdateJumpAppStore() { Log("Force update android"); }

}  // namespace Orrin::HotUpdate
