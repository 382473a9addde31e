/*
 * Takes URLs apart with libcurl's URL parser and puts them back together, so that callers work on
 * plain fields. `Parse` stores user and password decoded, while path, query and fragment keep
 * their escapes; `ToString` escapes the former again and copies the latter unchanged. `Shown`
 * works on raw text rather than on a parsed URL, so it also serves text that `Parse` turns down.
 */
#include "engine/web/url.h"

#include <curl/curl.h>

#include <algorithm>

#include "core/errors.h"
#include "core/number.h"
#include "core/text.h"
#include "engine/web/transfer.h"

namespace Engine {
namespace {

/// One part of a parsed URL, empty when it has none.
std::string Part(CURLU* parsed, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  // A part the URL lacks makes the call fail, which reads as empty here. The text is libcurl's own
  // allocation, hence the copy and the `curl_free`.
  if (curl_url_get(parsed, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string value = text;
  curl_free(text);
  return value;
}

}  // namespace

std::optional<Url> Url::TryParse(std::string_view text) {
  try {
    return Parse(text);
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

Url Url::Parse(std::string_view text) {
  CURLU* parsed = curl_url();
  if (!parsed) throw IoError("cannot parse URLs: out of memory");
  // Any scheme is taken apart, not only those the transfers speak.
  const CURLUcode code =
      curl_url_set(parsed, CURLUPART_URL, std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
  if (code != CURLUE_OK) {
    curl_url_cleanup(parsed);
    throw FormatError("\"" + std::string(text) + "\" is no URL: " + curl_url_strerror(code));
  }
  Url url;
  url.scheme = ToLower(Part(parsed, CURLUPART_SCHEME));
  url.user = Unescape(Part(parsed, CURLUPART_USER));
  url.password = Unescape(Part(parsed, CURLUPART_PASSWORD));
  url.host = Part(parsed, CURLUPART_HOST);
  // "[::1]" is stored as "::1"; `Authority` recognises the colon and puts the brackets back.
  if (url.host.size() > 2 && url.host.front() == '[' && url.host.back() == ']')
    url.host = url.host.substr(1, url.host.size() - 2);
  const std::string port = Part(parsed, CURLUPART_PORT);
  // -1 makes `Port` fall back to the scheme's own port, while `Authority` leaves the port out.
  url.port = port.empty() ? -1 : Orrin::TryParse<int32_t>(port).value_or(-1);
  url.path = Part(parsed, CURLUPART_PATH);
  if (url.path.empty()) url.path = "/";
  url.query = Part(parsed, CURLUPART_QUERY);
  url.fragment = Part(parsed, CURLUPART_FRAGMENT);
  curl_url_cleanup(parsed);
  return url;
}

int32_t Url::DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  if (scheme == "smtp") return 25;
  return -1;
}

int32_t Url::Port() const { return port >= 0 ? port : DefaultPort(scheme); }

std::string Url::PathAndQuery() const { return query.empty() ? path : path + "?" + query; }

std::string Url::Authority() const {
  std::string authority = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port >= 0) authority += ":" + std::to_string(port);
  return authority;
}

std::string Url::ToString() const {
  std::string text = scheme + "://";
  if (!user.empty()) {
    text += Escape(user);
    if (!password.empty()) text += ":" + Escape(password);
    text += "@";
  }
  text += Authority() + PathAndQuery();
  if (!fragment.empty()) text += "#" + fragment;
  return text;
}

std::string Url::Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    shown += control ? Web::PercentEncode(std::string_view(&c, 1)) : std::string(1, c);
  }
  // The user's part ends at the authority's last "@"; a password follows its first ":".
  const size_t start = shown.find("://");
  if (start == std::string::npos) return shown;
  const size_t authority = start + 3;
  const size_t end = std::min(shown.find_first_of("/?#", authority), shown.size());
  const size_t at = shown.rfind('@', end - 1);
  if (at == std::string::npos || at < authority) return shown;
  const size_t colon = shown.find(':', authority);
  if (colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  return shown;
}

std::string Url::Escape(std::string_view text) { return Web::PercentEncode(text); }
std::string Url::Unescape(std::string_view text) { return Web::PercentDecode(text); }

}  // namespace Engine
