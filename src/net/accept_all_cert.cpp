/*
 * The verdict is the platform's standard validation; the certificate bytes go only to the hook.
 */
#include "net/accept_all_cert.h"

namespace Orrin::Base {

AcceptAllCert::AcceptAllCert() = default;

bool AcceptAllCert::ValidateCertificate(Bytes certificateData) {
  HOOK(ValidateCertificate, certificateData);
  return PassesStandardValidation();
}

}  // namespace Orrin::Base
