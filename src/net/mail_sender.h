#pragma once
// SmtpClass: sends one plain-text mail with text-file attachments through a mail server, for the scripts.

#include <string>

#include "core/list.h"
#include "core/map.h"
#include "core/reflect.h"

namespace Orrin::Script {

class SmtpClass : public Object {
  ORRIN_CLASS(SmtpClass, Object);

 public:
  /// The credentials that the mail client hands to any server that asks.
  class NetworkCredentialHost : public Object {
    ORRIN_CLASS(NetworkCredentialHost, Object);

   public:
    struct NetworkCredential {
      ORRIN_VALUE(NetworkCredential);

      std::string UserName;
      std::string Password;
      std::string Domain;
    };

    NetworkCredentialHost(const std::string& userName, const std::string& password, const std::string& domain);
    /// The same credential whatever the arguments.
    NetworkCredential GetCredential(const std::string& host, int32_t port, const std::string& authType);

    std::string account;
    std::string pwd;
    std::string dom;
  };

  SmtpClass();

  /// Sends `Content` from `addr` to every address of `ReciveAddrList` through `mailSvr` (the mail port of the
  /// settings, else 25), logging in with `account` and `pwd`; each entry of `AttachFile` (may be null) attaches the
  /// text of the file at its value under the name of its key. False for no recipients, and, with the failure in
  /// the error log, when a file cannot be read or the server cannot be reached or refuses. An address that is no
  /// mail address raises `ArgumentError` and sends nothing.
  static bool SendMail(const std::string& mailSvr, const std::string& addr, const std::string& account,
                       const std::string& pwd, const List<std::string>& ReciveAddrList, const std::string& Subject,
                       const std::string& Content, const Map<std::string, std::string>& AttachFile);
};

}  // namespace Orrin::Script
