#pragma once
// The absolute URL of a download, as its transports and its hand-written request head need it. Private to the
// download engine.

#include <cstdint>
#include <string>

namespace Orrin::Base::Detail {

struct DownloadUrl {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // the host name or address alone, without brackets or port
  uint16_t port = 0;   // the explicit port, else the scheme's default
  bool hostIsAddress = false;
  /// Path and query, percent-encoded, starting with '/'.
  std::string pathAndQuery;
  /// The whole URL, percent-encoded, without a default port and without a fragment.
  std::string absolute;
};

/// Parses an absolute http or https URL. Throws `ArgumentError` for any other scheme, a relative URL, a missing or
/// malformed host or port, or a control character anywhere, so that nothing from the URL can add a line to a head.
DownloadUrl ParseDownloadUrl(const std::string& url);

}  // namespace Orrin::Base::Detail
