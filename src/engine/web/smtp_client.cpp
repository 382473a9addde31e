#include "engine/web/smtp_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <ctime>

#include "core/errors.h"
#include "core/text.h"
#include "engine/device/settings.h"
#include "engine/web/transfer.h"

namespace Engine {
namespace {

constexpr size_t kLineLength = 76;

std::string Base64(std::string_view text) {
  std::string out(4 * ((text.size() + 2) / 3), '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  out.resize(static_cast<size_t>(written));
  return out;
}

/// Base64 in lines of 76, as mail wants it.
std::string Base64Lines(std::string_view text) {
  const std::string encoded = Base64(text);
  std::string out;
  for (size_t at = 0; at < encoded.size(); at += kLineLength) out += encoded.substr(at, kLineLength) + "\r\n";
  return out;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r' && c != '\n'; });
}

/// A header value as it may stand in a mail: plain when it is printable ASCII, else encoded as UTF-8.
std::string HeaderText(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  return "=?UTF-8?B?" + Base64(text) + "?=";
}

std::string QuotedName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    if (c != '\r' && c != '\n') out += c;
  }
  return HeaderText(out);
}

std::string Date() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

struct Reader {
  std::string text;
  size_t at = 0;
};

size_t Give(char* buffer, size_t size, size_t count, void* user) {
  auto& reader = *static_cast<Reader*>(user);
  const size_t piece = std::min(size * count, reader.text.size() - reader.at);
  std::copy_n(reader.text.data() + reader.at, piece, buffer);
  reader.at += piece;
  return piece;
}

}  // namespace

SmtpClient::SmtpClient(std::string host, int32_t port) : host_(std::move(host)) {
  port_ = port >= 0 ? port : static_cast<int32_t>(Settings::GetInteger(SettingKeys::kMailPort, kDefaultPort));
}

void SmtpClient::SetCredentials(std::string user, std::string password) {
  user_ = std::move(user);
  password_ = std::move(password);
}

bool SmtpClient::IsValidAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view domain = address.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
  return std::none_of(address.begin(), address.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' ||
           c == '\\' || c == 0x7F;
  });
}

std::string SmtpClient::Compose(const MailMessage& message) {
  std::string mail;
  mail += "Date: " + Date() + "\r\n";
  mail += "From: <" + message.from + ">\r\n";
  std::string to;
  for (const std::string& address : message.to) to += (to.empty() ? "<" : ", <") + address + ">";
  mail += "To: " + to + "\r\n";
  mail += "Subject: " + HeaderText(message.subject) + "\r\n";
  mail += "MIME-Version: 1.0\r\n";
  const std::string textPart = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                               Base64Lines(message.body);
  if (message.attachments.empty()) return mail + textPart;
  const std::string boundary =
      "=_orrin_mail_" + std::to_string(std::hash<std::string>()(message.body + message.subject));
  mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  mail += "--" + boundary + "\r\n" + textPart;
  for (const MailAttachment& attachment : message.attachments) {
    const std::string name = QuotedName(attachment.name);
    mail += "--" + boundary + "\r\n";
    mail += "Content-Type: text/plain; charset=utf-8; name=\"" + name + "\"\r\n";
    mail += "Content-Transfer-Encoding: base64\r\n";
    mail += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    mail += Base64Lines(attachment.text);
  }
  return mail + "--" + boundary + "--\r\n";
}

void SmtpClient::Send(const MailMessage& message) {
  if (!IsValidAddress(message.from)) throw ArgumentError("\"" + message.from + "\" is no mail address");
  if (message.to.empty()) throw ArgumentError("a mail needs a recipient");
  for (const std::string& address : message.to)
    if (!IsValidAddress(address)) throw ArgumentError("\"" + address + "\" is no mail address");

  Web::InitialiseCurl();
  Web::IgnoreBrokenPipes();
  CURL* easy = curl_easy_init();
  if (!easy) throw IoError("cannot start sending mail");
  curl_slist* recipients = nullptr;
  for (const std::string& address : message.to)
    recipients = curl_slist_append(recipients, ("<" + address + ">").c_str());
  Reader reader{Compose(message)};
  char errorText[CURL_ERROR_SIZE] = {};
  const std::string url = "smtp://" + host_ + ":" + std::to_string(port_);
  const std::string from = "<" + message.from + ">";
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, Give);
  curl_easy_setopt(easy, CURLOPT_READDATA, &reader);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (const std::optional<std::string> trusted = Web::TrustedCertificatesFile())
    curl_easy_setopt(easy, CURLOPT_CAINFO, trusted->c_str());
  if (!user_.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
  }
  if (timeoutMs_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
  const CURLcode code = curl_easy_perform(easy);
  long reply = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(easy);
  if (code != CURLE_OK) {
    std::string reason = std::string("sending mail through ") + host_ + " failed: " + curl_easy_strerror(code);
    if (*errorText) reason += " (" + TrimEnd(errorText) + ")";
    if (reply > 0) reason += ", reply " + std::to_string(reply);
    throw IoError(reason);
  }
}

}  // namespace Engine
