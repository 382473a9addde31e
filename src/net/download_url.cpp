#include "net/download_url.h"

#include <arpa/inet.h>

#include <cctype>

#include "core/errors.h"

namespace Orrin::Base::Detail {
namespace {

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Characters that may stand as they are in a path or query: the unreserved ones, the sub-delimiters, ':', '@',
// '/', '?', and '%' of an escape that is already there.
bool MayStand(unsigned char c) {
  if (IsUnreserved(c)) return true;
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
    case '?': return true;
    default: return false;
  }
}

bool IsHex(unsigned char c) { return std::isxdigit(c) != 0; }

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (MayStand(c) || (c == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

[[noreturn]] void Refuse(const std::string& url, const char* why) {
  throw ArgumentError("'" + url + "' is not an absolute http or https URL: " + why);
}

bool IsHostName(std::string_view host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (!IsUnreserved(c)) return false;
  }
  return true;
}

}  // namespace

DownloadUrl ParseDownloadUrl(const std::string& url) {
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) Refuse(url, "it holds a control character");
  }
  DownloadUrl parsed;
  const size_t colon = url.find("://");
  if (colon == std::string::npos) Refuse(url, "no scheme");
  parsed.scheme = Lower(std::string_view(url).substr(0, colon));
  if (parsed.scheme == "http") {
    parsed.port = kHttpPort;
  } else if (parsed.scheme == "https") {
    parsed.port = kHttpsPort;
  } else {
    Refuse(url, "the scheme is neither http nor https");
  }
  const size_t authorityStart = colon + 3;
  size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string_view authority = std::string_view(url).substr(authorityStart, authorityEnd - authorityStart);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view hostPart = authority;
  std::string_view portPart;
  bool explicitPort = false;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) Refuse(url, "an unclosed address");
    hostPart = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') Refuse(url, "text after the address");
      portPart = rest.substr(1);
      explicitPort = true;
    }
    in6_addr address{};
    if (::inet_pton(AF_INET6, std::string(hostPart).c_str(), &address) != 1) Refuse(url, "a malformed address");
    parsed.hostIsAddress = true;
  } else {
    if (const size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
      hostPart = authority.substr(0, portColon);
      portPart = authority.substr(portColon + 1);
      explicitPort = true;
    }
    if (!IsHostName(hostPart)) Refuse(url, "a missing or malformed host");
    in_addr address{};
    parsed.hostIsAddress = ::inet_pton(AF_INET, std::string(hostPart).c_str(), &address) == 1;
  }
  parsed.host = Lower(hostPart);
  if (explicitPort && !portPart.empty()) {
    uint32_t port = 0;
    for (unsigned char c : portPart) {
      if (!std::isdigit(c) || port > 65535) Refuse(url, "a malformed port");
      port = port * 10 + (c - '0');
    }
    if (port == 0 || port > 65535) Refuse(url, "a malformed port");
    parsed.port = static_cast<uint16_t>(port);
  }

  size_t end = url.find('#', authorityEnd);
  if (end == std::string::npos) end = url.size();
  std::string_view rest = std::string_view(url).substr(authorityEnd, end - authorityEnd);
  parsed.pathAndQuery = rest.starts_with('/') ? PercentEncode(rest) : "/" + PercentEncode(rest);

  const uint16_t defaultPort = parsed.scheme == "http" ? kHttpPort : kHttpsPort;
  parsed.absolute = parsed.scheme + "://" + (authority.starts_with('[') ? "[" + parsed.host + "]" : parsed.host);
  if (parsed.port != defaultPort) parsed.absolute += ":" + std::to_string(parsed.port);
  parsed.absolute += parsed.pathAndQuery;
  return parsed;
}

}  // namespace Orrin::Base::Detail
