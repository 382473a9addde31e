#pragma once
// Shared by the web tests: a scratch folder, certificates made with openssl for it, and the test peers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture.h"
#include "support/peers.h"

namespace Engine::Testing {

/// A folder of its own for one test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// A certificate authority and server certificates it signed, made fresh with openssl.
struct Certificates {
  std::string authority;   // the CA's certificate, to trust
  std::string key;         // the servers' private key, shared by the certificates below
  std::string loopback;    // signed by the CA, for 127.0.0.1 and localhost
  std::string elsewhere;   // signed by the CA, for another host only
  std::string selfSigned;  // for 127.0.0.1, signed by nobody the client trusts
};

/// Makes the certificates in `folder`; fails the test when openssl does.
Certificates MakeCertificates(const ScratchFolder& folder);

/// The web tests' peers live beside them.
std::filesystem::path WebPeerScript();

}  // namespace Engine::Testing
