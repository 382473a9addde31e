#include "net/mail_sender.h"

#include "base/log_debug.h"
#include "core/errors.h"
#include "core/log.h"
#include "engine/web/smtp_client.h"
#include "net/http_range_request.h"

namespace Orrin::Script {

namespace {

/// A header's text on one line: a line break in a subject or a file name must never start a header of its own.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

void CheckAddress(const std::string& address) {
  if (!Engine::SmtpClient::IsValidAddress(address)) throw ArgumentError("'" + address + "' is no mail address");
}

}  // namespace

SmtpClass::NetworkCredentialHost::NetworkCredentialHost(const std::string& userName, const std::string& password,
                                                        const std::string& domain)
    : account(userName), pwd(password), dom(domain) {}

SmtpClass::NetworkCredentialHost::NetworkCredential SmtpClass::NetworkCredentialHost::GetCredential(
    const std::string& host, int32_t port, const std::string& authType) {
  HOOK(GetCredential, host, port, authType);
  return {account, pwd, dom};
}

SmtpClass::SmtpClass() = default;

bool SmtpClass::SendMail(const std::string& mailSvr, const std::string& addr, const std::string& account,
                         const std::string& pwd, const List<std::string>& ReciveAddrList, const std::string& Subject,
                         const std::string& Content, const Map<std::string, std::string>& AttachFile) {
  HOOK_STATIC(SendMail, mailSvr, addr, account, pwd, ReciveAddrList, Subject, Content, AttachFile);
  const auto credentials = New<NetworkCredentialHost>(account, pwd, mailSvr);
  Engine::SmtpClient client(mailSvr);
  const NetworkCredentialHost::NetworkCredential login = credentials->GetCredential(mailSvr, client.Port(), "");
  client.SetCredentials(login.UserName, login.Password);

  Engine::MailMessage message;
  CheckAddress(addr);
  message.from = addr;
  if (!ReciveAddrList || ReciveAddrList.Count() == 0) return false;
  for (const std::string& to : ReciveAddrList) {
    CheckAddress(to);
    message.to.push_back(to);
  }
  message.subject = OneLine(Subject);
  message.body = Content;
  try {
    if (AttachFile) {
      for (const auto& [name, path] : AttachFile) {
        message.attachments.push_back({OneLine(name), Base::LogDebug::GetInstance()->ReadAllText2(
                                                          path, Base::FileAccess::Read, Base::FileShare::ReadWrite)});
      }
    }
    client.Send(message);
  } catch (const std::exception& failure) {
    // A mail that did not go out is no success.
    LogError(Base::Detail::DescribeFailure(failure));
    return false;
  }
  return true;
}

}  // namespace Orrin::Script
