#pragma once
// WWW: a one-shot fetch over the engine's web request. Making it starts the request; a routine can wait on it;
// once done it offers the body as bytes, text, texture or bundle, the error text, the progress and the headers.
//
//   Ref<WWW> www = New<WWW>(url, 5);          // a GET with a 5 s limit on the whole request
//   co_await Ref<WaitObject>(www);
//   if (!www->Geterror()) Use(www->Getbytes());
//
// `error` is none while the request runs, and after success; then the engine's text after a network failure, or
// the status and its reason phrase ("404 Not Found") for a status of 400 and above, whose body stays readable.
// Results read before the end are empty, except for "file://" URLs, whose read waits for the end instead. Main
// thread only. A disposed WWW keeps its url, is done and gives empty results.

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"
#include "engine/assets/asset.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_cache.h"
#include "engine/scene/routine.h"
#include "engine/web/web_request.h"

namespace Orrin::Base {

class WWW : public Engine::WaitObject {
  ORRIN_CLASS(WWW, WaitObject);

 public:
  /// The request time-out in seconds of the HTTP layer's request kind 0.
  static constexpr int32_t TIME_OUT = 5;
  static constexpr int32_t kBundleTimeoutSeconds = 20;
  /// A switch for the scripts; the host does not read it.
  static inline bool EnableWWW_Http = false;

  /// No request.
  WWW();
  /// A GET of `url` with a limit of `timeout` seconds on the whole request.
  WWW(const std::string& url, int32_t timeout);
  /// A bundle download through the bundle cache, checked against `crc`.
  WWW(const std::string& url, const std::string& name, const Engine::Hash128& hash, uint32_t crc);
  ~WWW() override;

  static Ref<WWW> LoadFromCacheOrDownload(const std::string& url, const Engine::CachedBundle& cachedBundle,
                                          uint32_t crc);

  bool IsDone() override;
  PROPERTY bool GetkeepWaiting();
  PROPERTY bool GetisDone();
  /// 0 to 1.
  PROPERTY float Getprogress();
  PROPERTY float GetuploadProgress();
  PROPERTY int32_t GetbytesDownloaded();
  PROPERTY std::string Geturl();
  PROPERTY std::optional<std::string> Geterror();
  /// Empty (and new each time) while running; the response headers and "STATUS" once done.
  PROPERTY Map<std::string, std::string> GetresponseHeaders();
  PROPERTY Bytes Getbytes();
  PROPERTY std::string Gettext();
  PROPERTY Ref<Engine::Bundle> GetassetBundle();
  PROPERTY Ref<Engine::Texture> Gettexture();
  PROPERTY Ref<Engine::Texture> GettextureNonReadable();
  PROPERTY int32_t GetthreadPriority();
  PROPERTY void SetthreadPriority(int32_t value);

  /// The downloaded image as a new texture; null after a network failure or without a body, an empty 2×2
  /// texture while running.
  Ref<Engine::Texture> CreateTextureFromDownloadedData(bool markNonReadable);
  /// Gives `texture` the downloaded image's pixels and size. Logs an error after a network failure or without a
  /// body; a body that is no image leaves the texture as it was.
  void LoadImageIntoTexture(const Ref<Engine::Texture>& texture);
  /// True once done; for a "file://" URL it waits for the end first. Otherwise logs an error and gives false.
  bool WaitUntilDoneIfPossible();
  /// Frees the request; a running one is cancelled.
  void Dispose();
  /// Notes when the progress last moved, for callers that watch for a stalled transfer.
  void CheckTimeOut();

  /// The reason phrase of an HTTP/1.1 status; "" for one that has none.
  static std::string GetStatusCodeName(int64_t statusCode);
  /// Each key followed by its value; null for null.
  static List<std::string> FlattenedHeadersFrom(const Map<std::string, std::string>& headers);
  /// A raw head as a map of upper-cased names (the status line under "STATUS") that finds a name in any case; names
  /// met again have their values joined with ",". `ArgumentError` for no input.
  static Map<std::string, std::string, IgnoreCaseKeys> ParseHTTPHeaderString(const std::optional<std::string>& input);

  float lastProcess = 0.0f;
  /// Real time since start-up (s) when the progress last moved.
  float lastProcessTime = 0.0f;

 private:
  HOST_ONLY void Start(Ref<Engine::WebRequest> request, int32_t timeout);
  /// The results may be read: the request is done and did not fail on the network.
  HOST_ONLY bool Readable();

  Ref<Engine::WebRequest> _request;
  Ref<Engine::Bundle> _assetBundle;
  Map<std::string, std::string> _responseHeaders = nullptr;
  std::string url_;
  bool disposed_ = false;
  int32_t threadPriority_ = 0;
};

}  // namespace Orrin::Base
