/*
 * Runs OpenSSL's chain verification, adds the host match and the leaf certificate's DER bytes, and
 * leaves the final decision to the caller's validator.
 */
#include "engine/web/certificate_check.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/log.h"

namespace Engine::Web {

int DecideCertificate(void* context, const std::string& host, const CertificateValidator& validator) {
  auto* store = static_cast<X509_STORE_CTX*>(context);
  CertificateCheck check;
  check.chainTrusted = X509_verify_cert(store) == 1;
  const int chainError = X509_STORE_CTX_get_error(store);
  if (X509* leaf = X509_STORE_CTX_get0_cert(store)) {
    check.hostMatches = X509_check_host(leaf, host.c_str(), host.size(), 0, nullptr) == 1 ||
                        X509_check_ip_asc(leaf, host.c_str(), 0) == 1;
    // The first call only measures; the second writes and moves its pointer, hence the separate
    // out.
    const int length = i2d_X509(leaf, nullptr);
    if (length > 0) {
      check.certificate = Bytes::Zeroed(static_cast<size_t>(length));
      unsigned char* out = check.certificate.Data();
      i2d_X509(leaf, &out);
    }
  }
  // Stays false when the validator throws a std::exception, which refuses the certificate.
  bool accepted = false;
  try {
    accepted = validator(check);
  } catch (const std::exception& error) {
    LogException(error);
  }
  // A refusal after a good chain has no error of its own, so a general one is set.
  X509_STORE_CTX_set_error(
      store, accepted ? X509_V_OK : (chainError != X509_V_OK ? chainError : X509_V_ERR_APPLICATION_VERIFICATION));
  return accepted ? 1 : 0;
}

}  // namespace Engine::Web
