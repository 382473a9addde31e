#pragma once
// Url: a URL taken apart into its pieces, and put back together.
//
//   Url url = Url::Parse("https://user@example.com:8443/res/a%20b.txt?r=1#top");
//   url.host == "example.com", url.Port() == 8443, url.path == "/res/a%20b.txt", url.query == "r=1"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

struct Url {
  ORRIN_VALUE(Url);

  /// Lower case, without "://".
  std::string scheme;
  std::string user;
  std::string password;
  /// Without brackets for IPv6 addresses.
  std::string host;
  /// -1 when the URL names none.
  int32_t port = -1;
  /// As written, escapes kept; "/" when the URL has none.
  std::string path = "/";
  /// Without "?" and "#".
  std::string query;
  std::string fragment;

  /// The URL's parts; `FormatError` naming the fault when it is no absolute URL.
  static Url Parse(std::string_view text);
  static std::optional<Url> TryParse(std::string_view text);

  /// The port, or the scheme's own: 80 for http, 443 for https, 21 for ftp, 25 for smtp; -1 for others.
  int32_t Port() const;
  /// The scheme's own port.
  static int32_t DefaultPort(std::string_view scheme);
  /// The path with "?" and the query when there is one.
  std::string PathAndQuery() const;
  /// "host" or "host:port" (with brackets around an IPv6 address).
  std::string Authority() const;
  /// The whole URL again.
  std::string ToString() const;

  /// `text` as a log line may name it: each control character as its %XX escape, so that it can neither end the
  /// line nor forge another, and the password of a URL's user as "***". Meant for any text given as a URL.
  HOST_ONLY static std::string Shown(std::string_view text);

  /// %XX escapes of every byte but letters, digits and "-._~".
  static std::string Escape(std::string_view text);
  /// Decodes %XX escapes; a malformed one stays as it is.
  static std::string Unescape(std::string_view text);
};

}  // namespace Engine
