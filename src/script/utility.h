#pragma once
// Utility: the scripts' utility library, all static.
//
//   local Utility = Host.Orrin.Script.Utility
//   Utility.BKDRHash("abc")                                  -- 7355
//   local text = Utility.ReadTextFile(Utility.GetPersistentDataPath() .. "/notes.txt")
//   node:AddComponent(...):StartRoutine(Utility.LoadAssetFileAsync("ui/icons", "icons", function(asset, path, bundle)
//     ...
//     bundle:Unload(false)                                    -- bundles loaded here are the caller's to unload
//   end))
//
// Its jobs, one source file each: asset bundles loaded around the bundle manager, files and zip archives
// (utility_assets.cpp, utility_files.cpp); device and platform queries (utility_device.cpp); numbers, digests, the
// text cipher and the packed battle record (utility_numbers.cpp); UI and scene helpers (utility_scene.cpp).
// Failures the operations expect give null, false, the empty text or an empty array, with a log line where one is
// said; others reach the calling script as errors.

#include <cstdint>
#include <optional>
#include <string>

#include "core/any.h"
#include "core/bytes.h"
#include "core/callback.h"
#include "core/date_time.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "core/set.h"
#include "engine/java/java.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"
#include "engine/scene/routine.h"

namespace Engine {
class Bundle;
class Camera;
class Renderer;
class RenderTexture;
class TimelineAsset;
class TrackAsset;
class Canvas;
class RectTransform;
class EngineObject;
class SceneObject;
class Transform;
}  // namespace Engine

namespace Orrin::Script {

class TextEncoding;
class ZipInputStream;
class ZipOutputStream;

class Utility : public Object {
  ORRIN_CLASS(Utility, Object);

 public:
  /// Called once with the asset (or null), the bundle file's path and the opened bundle (or null).
  using LoadCallback = Callback<void(Ref<Engine::EngineObject>, std::string, Ref<Engine::Bundle>)>;
  using LoadAllCallback = Callback<void(List<Ref<Engine::EngineObject>>, std::string, Ref<Engine::Bundle>)>;

  /// The largest length `DecompressBattle` accepts.
  static constexpr uint32_t MAX_BUFF_SIZE = 16777216;
  /// The work buffer of `DecompressBattle2`.
  static constexpr uint32_t kSecondBufferSize = 8388608;

  /// Scripts may make one; it holds nothing.
  Utility() = default;

  // ---- fields ----------------------------------------------------------------------------------------------------

  /// Region groups of country codes, separated by blanks; `GetRegion` numbers them from 1.
  static inline List<std::string> NationZipCodes{"MO TW CN", "CA US", "MM HK ID KH MY PH SG TH VN"};
  /// The streaming-assets folder, taken on the first streaming load, and its length plus one.
  static inline std::string m_StreamingAssetsPath;
  static inline int32_t m_StreamingPathLength = 0;
  /// The package reader was set up, or its set-up was tried.
  static inline bool initAndroidAssetLoader = false;
  /// The epoch of `GetNowMiliseconds`.
  static inline const DateTime baseTime = DateTime::FromUnixSeconds(0);
  /// State of the scripts' random generator; one for the process.
  static inline uint64_t nNext = 1;
  /// The key text of the text cipher: the lowercase MD5 text of the passphrase setting.
  PROPERTY SCRIPT_NAME(pwd_key) static std::string Getpwd_key();
  /// The login-server addresses by area, from the settings.
  PROPERTY SCRIPT_NAME(IPLIST) static List<List<std::string>> GetIPLIST();
  /// Scratch buffer of `ReadUint`.
  static inline Bytes uintVal = Bytes::Zeroed(4);
  /// Called by `BeginSample` and `EndSample` when set.
  static inline Callback<void(std::string)> OnBeginSample;
  static inline Callback<void()> OnEndSample;
  /// Sample names by the index `AppendProfilerString` gave.
  static inline List<std::string> listProfilerString;

  // ---- assets ----------------------------------------------------------------------------------------------------

  /// Where a bundle is read from: "file:///" and its file in the download cache when it is there, else the
  /// packaged bundle folder followed by the name.
  static std::string GetAssetPath(const std::string& bundleName);
  /// The bundle in a packaged file, unscrambled in memory; null, with the reason logged, when it cannot be had.
  static void LoadStreamingAssets(const std::string& bundlePath, OUT Ref<Engine::Bundle>& bundle);
  /// The asset of that name and class (any, when null) out of the bundle, synchronously; the caller unloads the
  /// bundle.
  static Ref<Engine::EngineObject> LoadAssetFile(const std::string& bundleName, const std::string& assetName,
                                                 const ClassInfo* type, OUT std::string& assetPath,
                                                 OUT Ref<Engine::Bundle>& bundle);
  /// A routine that loads the bundle and the asset, then calls `callback` once (when given).
  static Engine::Routine LoadAssetFileAsync(std::string bundleName, std::string assetName, LoadCallback callback);
  /// The same with every asset of the bundle; `assetType` is not used.
  static Engine::Routine LoadAllAssetAsync(std::string bundleName, LoadAllCallback callback, std::string assetType);
  /// Stand-ins for loading in the content tools: null, an empty path and no bundle.
  static Ref<Engine::EngineObject> LoadSimulate(const std::string& bundleName, const std::string& assetName,
                                                const ClassInfo* type, OUT std::string& assetPath,
                                                OUT Ref<Engine::Bundle>& bundle);
  static Ref<Engine::EngineObject> LoadSimulateAllAssets(const std::string& bundleName, const std::string& assetType,
                                                         OUT std::string& assetPath, OUT Ref<Engine::Bundle>& bundle);
  /// The names among `names` whose bundles are available locally.
  static Set<std::string> IsLocalFile(const Map<int64_t, std::string>& names);

  // ---- files and folders -----------------------------------------------------------------------------------------

  static std::string GetPersistentDataPath();
  static bool FileIsExist(const std::optional<std::string>& path);
  /// Null when there is no file.
  static Bytes ReadAllBytes(const std::string& path);
  /// The file as UTF-8; empty when there is no file, null when it cannot be read.
  static std::optional<std::string> ReadTextFile(const std::string& path);
  /// Creates or replaces the file with the text; false for an empty path or a failure (logged).
  static bool WriteTextFile(const std::optional<std::string>& path, const std::string& text);
  /// Files matching `pattern` under the application's data folder followed by `path`, subfolders included.
  static void SearchFiles(const std::string& path, const std::string& pattern, OUT List<std::string>& files);
  /// The files directly in the folder.
  static List<std::string> GetFiles(const std::string& path);
  /// The files matching `pattern` in the folder of the file path `path` (option 1: and all its subfolders); empty
  /// when the folder does not exist.
  static List<std::string> GetFiles(const std::string& path, const std::string& pattern, int32_t searchOption);
  static bool IsLegacyRuntime();

  // ---- zip archives ----------------------------------------------------------------------------------------------

  /// Writes every file entry of the archive under `savePath`; an entry that would land outside it is skipped.
  /// False, with a log line, when an entry cannot be written.
  static bool DecompressFile(const Ref<ZipInputStream>& zipStream, const std::string& zipFilePath,
                             const std::string& savePath);
  /// An archive of the files `files`, given relative to `root`; missing ones are left out.
  static void CreateZip(const std::string& zipFilePath, const std::string& password, const std::string& root,
                        const List<std::string>& files, int32_t compressionLevel, int32_t fileAccess,
                        int32_t fileShare);
  /// Adds one file, named by its path relative to `root`.
  static void CompressFile(const std::string& root, const Ref<ZipOutputStream>& zipStream, Bytes buffer,
                           const std::string& filePath, int32_t fileAccess, int32_t fileShare);
  /// An archive of the folder's tree, named relative to the folder.
  static void CreateZip(const std::string& zipFilePath, const std::string& password, const std::string& folder,
                        int32_t compressionLevel, int32_t fileAccess, int32_t fileShare);
  /// Adds the files of a folder tree, each named by its path less its first `folderOffset` characters.
  static void CompressFolder(const std::string& folder, const Ref<ZipOutputStream>& zipStream, int32_t folderOffset,
                             int32_t fileAccess, int32_t fileShare);
  /// The code page of entry names that are not marked as UTF-8 (0: the zip format's own).
  static void SetZipDefaultCodePage(int32_t codePage);

  // ---- device and platform -------------------------------------------------------------------------------------

  static int32_t GetCPUCount();
  static std::string GetCPUType();
  /// In megabytes.
  static int32_t GetSystemMemory();
  static std::string GetDeviceModel();
  static std::string GetOperatingSystem();
  /// 0 to 1, or -1 without a battery.
  static double GetBatteryLevel();
  /// 0 unknown, 1 charging, 2 discharging, 3 not charging, 4 full.
  static double GetBatteryStatus();
  /// The Android API level in the operating system's text; 0 when it names none.
  static int32_t getSystemVersion();
  static std::string GetMacAddress();
  static bool IsInEditor();
  /// Pixels covered by the soft keyboard at the bottom of the screen; the desktop has none.
  static int32_t GetKeyboardHeight();
  static bool IsSystemLanguage(int32_t language);
  /// The time zone's name.
  static std::string GetTimezoneStr();
  /// The number (from 1) of the first group of `NationZipCodes` that contains the device's country code; 1 when
  /// none does.
  static int32_t GetRegion();
  /// The first address of `host` (a leading "http://" or "https://" is dropped); a failed look-up throws.
  static std::string getIP(const std::string& host);
  /// The first address of `host`, or the empty text (with a warning) when it cannot be had.
  static std::string GetHostAddresses(const std::string& host);
  /// The index of the `IPLIST` group that holds the login host's address, or -1. Safe on any thread.
  static int32_t GetAreaScope();
  /// Through the Java tools object; nothing happens when it or the activity cannot be had.
  static void CopyTextToClipboard(const std::string& text);
  /// The empty text when the Java tools object or the activity cannot be had.
  static std::string GetTextFromClipboard();
  /// Ends the application after this frame.
  static void QuitGame();
  /// The activity's language and region ("en_US").
  static std::string GetSystemLanguage_Android();
  static void Toast(const std::string& text);
  /// Opens the system settings page of the package.
  static void GotoAppSetting(const std::string& packageName);
  /// A value declared for the activity in the manifest: the value bundle in the field `fieldName` of the
  /// activity's information (read with the package manager's `flags`), read by the type of `defaultValue` (an
  /// integer that fits 32 bits, a larger one, a bool, a text or a float); other defaults are logged and returned.
  static Any GetAppProperty(const std::string& key, const Any& defaultValue, const std::string& fieldName,
                            int32_t flags);
  static int32_t GetAppIntProperty(const std::string& key, int32_t defaultValue, const std::string& fieldName,
                                   int32_t flags);
  /// True when a package of that name is installed.
  static bool checkFacebookExist(const std::string& packageName);
  /// Opens `url1` when the Facebook app is installed, else `url2`.
  void OpenFacebook(const std::string& url1, const std::string& url2);
  /// The SDK's Java class and the current activity, taken on first use and kept.
  static Ref<Engine::JavaClass> GetPluginInstance();
  static Ref<Engine::JavaObject> GetActivity();
  /// Calls a static method of the SDK's class that returns nothing. Texts go as strings, integers as ints (as
  /// longs when they need 64 bits), floats as doubles, booleans as booleans and Java objects as themselves.
  static void CallSDKFunc_void(const std::string& methodName, VARIADIC List<Any> args);
  /// The same for host code, with the result in the Java type asked for.
  HOST_ONLY static Engine::JavaValue CallSDKFunc(const std::string& methodName, const List<Any>& args,
                                                 Engine::JavaType result);

  /// The SDK's class and the activity; null until first used.
  static inline Ref<Engine::JavaClass> pluginClass;
  static inline Ref<Engine::JavaObject> activity;

  // ---- UI and scene ----------------------------------------------------------------------------------------------

  /// Places `tT` over `go` as `goCam` sees it, offset in the parent's rectangle (`cv`: its canvas, null for an
  /// overlay one); false when `go`, `goCam` or `tT` is missing.
  static bool SyncPosUI(const Ref<Engine::Transform>& go, const Ref<Engine::Camera>& goCam,
                        const Ref<Engine::Canvas>& cv, const Ref<Engine::Transform>& tT, Engine::Vector2 offset);
  /// The same for a world position; the anchored position set, or the offset when nothing was placed.
  static Engine::Vector3 SyncW2UI(Engine::Vector3 position, const Ref<Engine::Camera>& goCam,
                                  const Ref<Engine::Canvas>& cv, const Ref<Engine::Transform>& tT,
                                  Engine::Vector2 offset);
  /// Puts `tT` where `tCam` shows what `goCam` shows at `go`, at the same depth, plus `offset`.
  static void SyncPos(const Ref<Engine::Transform>& go, const Ref<Engine::Camera>& goCam,
                      const Ref<Engine::Camera>& tCam, const Ref<Engine::Transform>& tT, Engine::Vector3 offset);
  static void SyncPositionAndRotate(const Ref<Engine::Transform>& src, const Ref<Engine::Transform>& dst);
  /// The rectangle's screen rectangle as `camera` sees it; never negative in size.
  static Engine::Rect RectTransform2ScreenSpace(const Ref<Engine::Camera>& camera,
                                                const Ref<Engine::RectTransform>& rect);
  static Engine::Vector2 GetTouchPosition();
  /// The object and all its descendants, parents first; a null object is ignored.
  static void SetLayer(const Ref<Engine::SceneObject>& go, int32_t layer);
  static bool IsObjNull(const Ref<Engine::EngineObject>& obj);
  /// "RRGGBBAA", each pair a byte of 255ths.
  static Engine::Color HexToColor(const std::string& hex);
  /// The text's length in UTF-8 bytes.
  static int32_t GetStringByteLen(const std::string& text);
  /// The text less whole characters from its end until it takes at most `max` bytes.
  static std::string LimitString(int32_t max, const std::string& text);
  /// Dotted versions compared part by part as numbers.
  static bool VersionIsHigher(const std::string& left, const std::string& right);
  /// Adds a sample name and returns its index.
  static int32_t AppendProfilerString(const std::string& text);
  static void BeginSample(int32_t index);
  static void EndSample();
  /// Raises the engine's low-memory notification.
  static void CallLowMemory();
  /// Sends the object the pointer event its widget answers to, as a tap would: -1 clicks a button, presses a press
  /// button, clicks a toggle or releases a state button, whichever it has first; 2 presses and 3 releases a press
  /// button; 4 releases a state button; other types send nothing.
  static void ExecuteUIEvents(const Ref<Engine::SceneObject>& go, int32_t type);
  /// Overrides one property for this renderer alone, through its property block: type 2 a colour, 1 a float
  /// (`v.x`), any other a vector.
  static void SetMaterialBlockProperty(int32_t type, const Ref<Engine::Renderer>& renderer, const std::string& name,
                                       Engine::Vector4 v);
  /// A temporary render texture of the screen's size; give it back with `ReleaseTemporaryRT`.
  static Ref<Engine::RenderTexture> GetTemporaryRT();
  static void ReleaseTemporaryRT(const Ref<Engine::RenderTexture>& texture);
  /// A new list of the timeline's outputs, in its order.
  static List<Ref<Engine::TrackAsset>> TimelineAssetOutputs(const Ref<Engine::TimelineAsset>& asset);
  /// A new array of `length` default elements of a kind named "Bool", "Int8", "UInt8", "Int16", "UInt16", "Int32",
  /// "UInt32", "Int64", "UInt64", "Float32", "Float64", "Text" or "Object"; or of objects of a class.
  static Any CreateInstance(const std::string& elementType, int32_t length);
  static Any CreateInstance(const ClassInfo* elementType, int32_t length);
  /// Scratch of `RectTransform2ScreenSpace`.
  static inline List<Engine::Vector3> worldCorners;

  // ---- numbers, digests, cipher ----------------------------------------------------------------------------------

  /// A small hash of the text's UTF-16 units, in 0..32748.
  static uint32_t BKDRHash(const std::string& text);
  /// Lowercase MD5 text of the UTF-8 bytes.
  static std::string Md5(const std::string& text);
  /// Uppercase SHA-1 text of the UTF-8 bytes, or of the bytes in `encoding`.
  static std::string SHA1(const std::optional<std::string>& text);
  static std::string SHA1(const std::optional<std::string>& text, const Ref<TextEncoding>& encoding);
  /// AES-256-CBC under the key text, as Base64; the vector is a 16-byte text.
  static std::string Encryptor(const std::string& plain, const std::string& iv);
  static std::string Decryptor(const std::string& encrypted, const std::string& iv);
  static void SetSeed(uint64_t seed);
  /// The next draw of the scripts' generator, an integer in 0..32767.
  static double GenerateNum();
  /// A new random identifier, 36 characters.
  static std::string NewGUID();
  /// Keys 0 to 30 are bits 0 to 30 of `num`; key 31 is 1 when `num` is at least 2^31.
  static Map<int32_t, int32_t> IntToBiteArray(int64_t num);
  /// Whole milliseconds since 1970 (UTC).
  static double GetNowMiliseconds();
  /// The packed battle record of `src`: "QELDYN", the length little-endian, the LZO1X-1 stream.
  static Bytes CompressBattle(const Bytes& src);
  /// The four bytes at `start` as a big-endian number.
  static uint32_t ReadUint(const Bytes& data, int32_t start);
  /// Decompresses what follows `src_peek`, whose length is the big-endian number just before it; gives `src` back
  /// when that length is above `MAX_BUFF_SIZE`. Problems are logged, never raised.
  static Bytes DecompressBattle(const Bytes& src, int32_t src_peek);
  /// Decompresses all of `src`, up to 8 MiB.
  static Bytes DecompressBattle2(const Bytes& src);
};

}  // namespace Orrin::Script
