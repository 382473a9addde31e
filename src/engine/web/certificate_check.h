#pragma once
// What the platform's standard validation says of a server's certificate, for whoever decides on it in its place.

#include <functional>
#include <string>

#include "core/bytes.h"
#include "engine/engine.h"

namespace Engine::Web {

struct CertificateCheck {
  Bytes certificate;          // the leaf, DER-encoded
  bool chainTrusted = false;  // it chains to a trusted root and is valid now
  bool hostMatches = false;   // it names the host that was asked for

  bool Passes() const { return chainTrusted && hostMatches; }
};

/// Decides on a server certificate, during the handshake and on the thread that runs it.
using CertificateValidator = std::function<bool(const CertificateCheck&)>;

/// Decides a handshake's certificate in place of the TLS library's own chain check: runs that check on `store` (the
/// library's certificate store context, passed as it comes), adds the host-name check for `host` and lets
/// `validator` decide; a validator that raises refuses. Records the verdict on the store; 1 goes on, 0 refuses.
int DecideCertificate(void* store, const std::string& host, const CertificateValidator& validator);

}  // namespace Engine::Web
