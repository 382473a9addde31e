#pragma once
// The certificate handler of every engine web request of the HTTP layer. Despite its name it accepts a server's
// certificate only when the platform's standard validation of its chain and host name passes; the name is kept
// for the scripts that refer to it.

#include "core/reflect.h"
#include "engine/web/web_request.h"

namespace Orrin::Base {

class AcceptAllCert : public Engine::CertificateHandler {
  ORRIN_CLASS(AcceptAllCert, CertificateHandler);

 public:
  AcceptAllCert();
  bool ValidateCertificate(Bytes certificateData) override;
};

}  // namespace Orrin::Base
