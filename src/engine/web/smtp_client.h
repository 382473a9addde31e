#pragma once
// SmtpClient: sends one plain-text mail, with text attachments, through a mail server, on the calling thread.
//
//   MailMessage mail{.from = "game@example.com", .to = {"ops@example.com"}, .subject = "Log", .body = text};
//   mail.attachments.push_back({"run.txt", log});
//   SmtpClient smtp("mail.example.com");           // the port from the settings, else 25
//   smtp.SetCredentials("account", "secret");
//   smtp.Send(mail);                                // blocks until the server has answered
//
// When the server offers TLS the session moves to it before the credentials are sent; the certificate is then
// checked as for HTTPS. Subject, body and attachments go out as UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

struct MailAttachment {
  std::string name;
  std::string text;
};

struct MailMessage {
  std::string from;
  std::vector<std::string> to;
  std::string subject;
  std::string body;
  std::vector<MailAttachment> attachments;
};

class HOST_ONLY SmtpClient {
 public:
  /// The server at `host`; a negative port takes the settings' (`SettingKeys::kMailPort`), else 25.
  explicit SmtpClient(std::string host, int32_t port = -1);

  void SetCredentials(std::string user, std::string password);
  /// The whole exchange's limit; 0 for none. 100 s unless set.
  void SetTimeout(int32_t milliseconds) { timeoutMs_ = milliseconds; }
  int32_t Port() const { return port_; }

  /// Sends the mail and waits for the server's answer. `ArgumentError` for an address that is none (before
  /// anything is sent), or a message without recipients; `IoError` with the server's reason when it refuses.
  void Send(const MailMessage& message);

  /// A plain "local@domain" address, without spaces, angle brackets or line breaks.
  static bool IsValidAddress(std::string_view address);
  /// The message as it goes out, for a check before sending.
  static std::string Compose(const MailMessage& message);

  static constexpr int32_t kDefaultPort = 25;
  static constexpr int32_t kDefaultTimeoutMs = 100'000;

 private:
  std::string host_;
  int32_t port_;
  std::string user_;
  std::string password_;
  int32_t timeoutMs_ = kDefaultTimeoutMs;
};

}  // namespace Engine
