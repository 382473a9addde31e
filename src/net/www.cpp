#include "net/www.h"

#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "core/text.h"
#include "engine/scene/time.h"
#include "net/accept_all_cert.h"

namespace Orrin::Base {

namespace {

// Side of the placeholder image: 2 by 2 pixels of 4 bytes each, so 16 zero bytes.
constexpr int32_t kEmptyTextureSide = 2;
// Statuses up to this one are no error to Geterror; 400 is the first that is.
constexpr int64_t kLastClientError = 399;

Ref<Engine::Texture> EmptyTexture() {
  return New<Engine::Texture>(kEmptyTextureSide, kEmptyTextureSide,
                              Bytes::Zeroed(kEmptyTextureSide * kEmptyTextureSide * 4));
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Without a request the object counts as done, with no content and no error.
WWW::WWW() = default;

WWW::WWW(const std::string& url, int32_t timeout) : lastProcessTime(Engine::Time::Real()), url_(url) {
  Start(Engine::WebRequest::Get(url), timeout);
}

WWW::WWW(const std::string& url, const std::string& name, const Engine::Hash128& hash, uint32_t crc) : url_(url) {
  Start(Engine::WebRequest::GetBundle(url, name, hash, crc), kBundleTimeoutSeconds);
  lastProcessTime = Engine::Time::Real();
}

WWW::~WWW() = default;

void WWW::Start(Ref<Engine::WebRequest> request, int32_t timeout) {
  _request = std::move(request);
  _request->SetCertificateHandler(New<AcceptAllCert>());
  _request->SetTimeout(timeout);
  // Sent last, so that the certificate handler and the time limit are in place for the transfer.
  _request->Send();
}

Ref<WWW> WWW::LoadFromCacheOrDownload(const std::string& url, const Engine::CachedBundle& cachedBundle, uint32_t crc) {
  HOOK_STATIC(LoadFromCacheOrDownload, url, cachedBundle, crc);
  return New<WWW>(url, cachedBundle.name, cachedBundle.hash, crc);
}

bool WWW::IsDone() {
  HOOK(IsDone);
  return GetisDone();
}

bool WWW::GetkeepWaiting() {
  HOOK(GetkeepWaiting);
  return !GetisDone();
}

// A missing or disposed request counts as done, so a caller that waits on it does not wait for
// ever. When this is false, _request is therefore set and not disposed, which
// WaitUntilDoneIfPossible relies on.
bool WWW::GetisDone() {
  HOOK(GetisDone);
  return disposed_ || !_request || _request->IsDone();
}

float WWW::Getprogress() {
  HOOK(Getprogress);
  if (!_request || disposed_) return 0.0f;
  const float progress = _request->DownloadProgress();
  // Negative values become 0, and so does NaN, since the comparison fails for it.
  return progress > 0.0f ? progress : 0.0f;
}

float WWW::GetuploadProgress() {
  HOOK(GetuploadProgress);
  if (!_request || disposed_) return 0.0f;
  const float progress = _request->UploadProgress();
  return progress > 0.0f ? progress : 0.0f;
}

int32_t WWW::GetbytesDownloaded() {
  HOOK(GetbytesDownloaded);
  if (!_request || disposed_) return 0;
  const uint64_t bytes = _request->DownloadedBytes();
  // Capped rather than wrapped: 3,000,000,000 bytes are reported as 2,147,483,647.
  return bytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                            : static_cast<int32_t>(bytes);
}

std::string WWW::Geturl() {
  HOOK(Geturl);
  return url_;
}

// No value means either success or a transfer still running, so check IsDone first. Transport
// failures and refusals by the handler come before the status code, which may mean nothing in
// those cases. A 404 gives "404 Not Found", and a code without a known name gives the number and a
// trailing space.
std::optional<std::string> WWW::Geterror() {
  HOOK(Geterror);
  if (!_request || disposed_ || !_request->IsDone()) return std::nullopt;
  if (_request->IsNetworkError() || _request->Result() == Engine::WebRequestResult::RefusedByHandler) {
    return _request->Error();
  }
  const int64_t status = _request->ResponseCode();
  if (status <= kLastClientError) return std::nullopt;
  return Format("{0} {1}", status, GetStatusCodeName(status));
}

Map<std::string, std::string> WWW::GetresponseHeaders() {
  HOOK(GetresponseHeaders);
  // The empty map returned before the end is not cached, so a later call can still pick up the
  // real headers.
  if (!GetisDone()) return Map<std::string, std::string>();
  if (_responseHeaders) return _responseHeaders;
  _responseHeaders = Map<std::string, std::string>();
  if (_request && !disposed_) {
    if (const Map<std::string, std::string> headers = _request->GetResponseHeaders()) {
      for (const auto& [name, value] : headers) _responseHeaders.Set(name, value);
      const int64_t status = _request->ResponseCode();
      // Set after the copied headers, so it replaces one of the same name. The "HTTP/1.1" is fixed
      // text, not the version the server spoke.
      _responseHeaders.Set("STATUS", Format("HTTP/1.1 {0} {1}", status, GetStatusCodeName(status)));
    }
  }
  return _responseHeaders;
}

bool WWW::Readable() {
  return WaitUntilDoneIfPossible() && _request && !disposed_ && !_request->IsNetworkError() &&
         _request->GetDownloadHandler();
}

Bytes WWW::Getbytes() {
  HOOK(Getbytes);
  if (!Readable()) return Bytes();
  const Bytes data = _request->GetDownloadHandler()->GetData();
  return data ? data : Bytes();
}

std::string WWW::Gettext() {
  HOOK(Gettext);
  if (!Readable()) return "";
  return _request->GetDownloadHandler()->GetText();
}

// A bundle request already holds a finished bundle; any other request has its raw bytes loaded as
// one. The result is kept for later calls, while a null result is not, so the next call tries
// again.
Ref<Engine::Bundle> WWW::GetassetBundle() {
  HOOK(GetassetBundle);
  if (_assetBundle) return _assetBundle;
  if (!WaitUntilDoneIfPossible() || !_request || disposed_ || _request->IsNetworkError()) return nullptr;
  if (const Ref<Engine::BundleDownloadHandler> bundle =
          Cast<Engine::BundleDownloadHandler>(_request->GetDownloadHandler())) {
    _assetBundle = bundle->GetBundle();
  } else if (const Bytes data = Getbytes(); data && !data.IsEmpty()) {
    _assetBundle = Engine::Bundle::LoadFromMemory(data);
  }
  return _assetBundle;
}

Ref<Engine::Texture> WWW::Gettexture() {
  HOOK(Gettexture);
  return CreateTextureFromDownloadedData(false);
}

Ref<Engine::Texture> WWW::GettextureNonReadable() {
  HOOK(GettextureNonReadable);
  return CreateTextureFromDownloadedData(true);
}

// Failures come in two kinds. An unfinished download or data that is not a valid PNG gives the
// blank placeholder, while a network error, a missing handler or a disposed request gives null, so
// callers must check for null.
Ref<Engine::Texture> WWW::CreateTextureFromDownloadedData(bool markNonReadable) {
  HOOK(CreateTextureFromDownloadedData, markNonReadable);
  if (!WaitUntilDoneIfPossible()) return EmptyTexture();
  if (!_request || disposed_ || _request->IsNetworkError() || !_request->GetDownloadHandler()) return nullptr;
  // Textures of this engine are always readable; the flag has nothing to change.
  try {
    return Engine::Texture::FromPng(Getbytes());
  } catch (const FormatError&) {
    return EmptyTexture();
  }
}

void WWW::LoadImageIntoTexture(const Ref<Engine::Texture>& texture) {
  HOOK(LoadImageIntoTexture, texture);
  if (!WaitUntilDoneIfPossible() || !_request || disposed_) return;
  if (_request->IsNetworkError()) {
    LogError("Cannot load image: download failed");
    return;
  }
  if (!_request->GetDownloadHandler()) {
    LogError("Cannot load image: internal error");
    return;
  }
  // Decoded into a separate image first, so the caller's texture keeps its old content if the data
  // is not a valid PNG.
  Ref<Engine::Texture> image;
  try {
    image = Engine::Texture::FromPng(Getbytes());
  } catch (const FormatError&) {
    return;
  }
  texture->Replace(image->Width(), image->Height(), image->Pixels());
}

int32_t WWW::GetthreadPriority() {
  HOOK(GetthreadPriority);
  return threadPriority_;
}

void WWW::SetthreadPriority(int32_t value) {
  HOOK(SetthreadPriority, value);
  threadPriority_ = value;
}

bool WWW::WaitUntilDoneIfPossible() {
  HOOK(WaitUntilDoneIfPossible);
  if (GetisDone()) return true;
  if (StartsWithIgnoreCase(url_, "file://")) {
    _request->WaitUntilDone();
    return true;
  }
  LogError("The download has not finished; wait until isDone is true.");
  return false;
}

// _request is kept, not cleared, so the getters must test disposed_ as well as the pointer.
void WWW::Dispose() {
  HOOK(Dispose);
  if (_request) _request->Dispose();
  disposed_ = true;
}

// Notes the time at which progress last moved; it neither stops the request nor reports anything
// itself. Steps of about 0.00000095 or less count as no movement, so rounding noise does not renew
// the time.
void WWW::CheckTimeOut() {
  HOOK(CheckTimeOut);
  const float progress = Getprogress();
  if (std::fabs(progress - lastProcess) > std::numeric_limits<float>::epsilon() * 8) {
    lastProcess = progress;
    lastProcessTime = Engine::Time::Real();
  }
}

// A code that is not listed, such as 418, gives an empty string.
std::string WWW::GetStatusCodeName(int64_t statusCode) {
  HOOK_STATIC(GetStatusCodeName, statusCode);
  switch (statusCode) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Time-out";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Large";
    case 414: return "Request-URI Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested range not satisfiable";
    case 417: return "Expectation Failed";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Time-out";
    case 505: return "HTTP Version not supported";
    default: return "";
  }
}

// Names and values alternate: A=1 and B=2 become A, 1, B, 2. A null map gives a null list, whereas
// an empty map gives an empty one.
List<std::string> WWW::FlattenedHeadersFrom(const Map<std::string, std::string>& headers) {
  HOOK_STATIC(FlattenedHeadersFrom, headers);
  if (!headers) return nullptr;
  List<std::string> flat;
  for (const auto& [name, value] : headers) {
    flat.Add(name);
    flat.Add(value);
  }
  return flat;
}

// Names are stored in upper case and repeated ones are joined by a comma: "Set-Cookie: a=1"
// followed by "set-cookie: b=2" gives SET-COOKIE with "a=1,b=2". Missing input throws, while empty
// input gives an empty map.
Map<std::string, std::string, IgnoreCaseKeys> WWW::ParseHTTPHeaderString(const std::optional<std::string>& input) {
  HOOK_STATIC(ParseHTTPHeaderString, input);
  if (!input) throw ArgumentError("input was null to ParseHTTPHeaderString");
  Map<std::string, std::string, IgnoreCaseKeys> headers;
  bool first = true;
  for (std::string line : Split(*input, "\n")) {
    // Lines are split at the line feed, so the carriage return of a CRLF ending is still attached.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the very first line can be the status line. A later one that starts with HTTP is
    // treated as a header, and skipped if it has no separator.
    if (first && line.starts_with("HTTP")) {
      headers.Set("STATUS", line);
      first = false;
      continue;
    }
    first = false;
    // The first colon followed by a space separates name and value, so "X: a: b" keeps "a: b" as
    // its value. A line without that pair, such as the blank one at the end, is skipped.
    const size_t separator = line.find(": ");
    if (separator == std::string::npos) continue;
    const std::string name = ToUpper(line.substr(0, separator));
    const std::string value = line.substr(separator + 2);
    if (const std::string* known = headers.TryGet(name)) {
      headers.Set(name, *known + "," + value);
    } else {
      headers.Set(name, value);
    }
  }
  return headers;
}

}  // namespace Orrin::Base
