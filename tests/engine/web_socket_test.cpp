#include <gtest/gtest.h>

#include <thread>

#include "core/files.h"
#include "core/text.h"
#include "engine/device/settings.h"
#include "engine/web/socket.h"
#include "engine/web/url.h"
#include "web_fixture.h"

namespace Engine::Testing {
namespace {

using Orrin::Testing::NginxPeer;
using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// Reads until the peer ends the stream.
template <class Stream>
std::string ReadAll(Stream& stream) {
  std::string all;
  uint8_t buffer[4096];
  while (const int64_t got = stream.Read(buffer)) all.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(got));
  return all;
}

SocketErrorKind KindOfFailure(const std::function<void()>& call) {
  try {
    call();
  } catch (const SocketError& error) {
    return error.Kind();
  }
  ADD_FAILURE() << "no SocketError";
  return SocketErrorKind::Other;
}

TEST(UrlTest, TakesUrlsApartAndPutsThemBack) {
  const Url url = Url::Parse("HTTPS://us%40er:p%3Ass@Example.com:8443/res/a%20b.txt?r=1&x=2#top");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.user, "us@er");
  EXPECT_EQ(url.password, "p:ss");
  EXPECT_EQ(url.host, "Example.com");
  EXPECT_EQ(url.Port(), 8443);
  EXPECT_EQ(url.path, "/res/a%20b.txt");
  EXPECT_EQ(url.PathAndQuery(), "/res/a%20b.txt?r=1&x=2");
  EXPECT_EQ(url.fragment, "top");
  EXPECT_EQ(Url::Parse(url.ToString()).ToString(), url.ToString());

  const Url plain = Url::Parse("http://[::1]/");
  EXPECT_EQ(plain.host, "::1");
  EXPECT_EQ(plain.port, -1);
  EXPECT_EQ(plain.Port(), 80);
  EXPECT_EQ(plain.Authority(), "[::1]");
  EXPECT_EQ(Url::Parse("ftp://h").path, "/");
  EXPECT_EQ(Url::Parse("smtp://mail.local").Port(), 25);
  for (const char* bad : {"", "no scheme", "http://", "http://host:99999/"}) EXPECT_FALSE(Url::TryParse(bad)) << bad;
  EXPECT_THROW(Url::Parse("::"), FormatError);
  EXPECT_EQ(Url::Escape("a b/ü"), "a%20b%2F%C3%BC");
  EXPECT_EQ(Url::Unescape("a%20b%2f%zz%"), "a b/%zz%");
}

TEST(DnsTest, ResolvesNamesAndLiteralsAndRefusesNothing) {
  const List<std::string> local = Dns::GetHostAddresses("localhost");
  EXPECT_TRUE(local.Contains("127.0.0.1") || local.Contains("::1"));
  const List<std::string> literal = Dns::GetHostAddresses("127.0.0.1");
  ASSERT_EQ(literal.Count(), 1);
  EXPECT_EQ(literal[0], "127.0.0.1");
  EXPECT_EQ(KindOfFailure([] { Dns::GetHostAddresses("no-such-host.invalid"); }), SocketErrorKind::HostNotFound);
}

TEST(SocketThreaded, TalksTimesOutAndWakesABlockedReadOnClose) {
  PythonPeer echo(SourceDir() / "tests/support/echo_peer.py");
  Ref<TcpSocket> socket = TcpSocket::Connect("127.0.0.1", echo.Port(), 2000);
  EXPECT_EQ(socket->RemoteAddress(), "127.0.0.1");
  socket->SetNoDelay(true);
  socket->Send(AsBytes("ping\n"));
  uint8_t buffer[16];
  std::string got;
  while (got.size() < 5) got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(socket->Receive(buffer)));
  EXPECT_EQ(got, "ping\n");

  socket->SetReceiveTimeout(100);
  EXPECT_EQ(KindOfFailure([&] { socket->Receive(buffer); }), SocketErrorKind::TimedOut);

  socket->SetReceiveTimeout(0);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    socket->Close();
  });
  EXPECT_EQ(KindOfFailure([&] { socket->Receive(buffer); }), SocketErrorKind::Closed);
  closer.join();
  EXPECT_FALSE(socket->IsOpen());
  EXPECT_EQ(KindOfFailure([&] { socket->Send(AsBytes("x")); }), SocketErrorKind::Closed);
}

TEST(SocketThreaded, ANobodyListeningIsRefused) {
  // A port just given up by a listener of our own.
  uint16_t port = 0;
  {
    PythonPeer echo(SourceDir() / "tests/support/echo_peer.py");
    port = echo.Port();
  }
  EXPECT_EQ(KindOfFailure([&] { TcpSocket::Connect("127.0.0.1", port, 1000); }), SocketErrorKind::Refused);
}

class TlsThreaded : public ::testing::Test {
 protected:
  TlsThreaded() : certificates_(MakeCertificates(tls_)) {
    WriteAllText(files_ / "hello.txt", "hello, tls");
    Settings::Override(SettingKeys::kTrustedCertificates, certificates_.authority);
  }
  ~TlsThreaded() override { Settings::Clear(); }

  std::string Get(TlsStream& tls) {
    tls.Write(AsBytes("GET /hello.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    return ReadAll(tls);
  }

  ScratchFolder tls_;
  ScratchFolder files_;
  Certificates certificates_;
};

TEST_F(TlsThreaded, AChainToTheTrustedRootThatNamesTheHostIsSpokenTo) {
  NginxPeer server({.root = files_.Path(), .tlsCertificate = certificates_.loopback, .tlsKey = certificates_.key});
  Ref<TlsStream> tls = TlsStream::Connect(TcpSocket::Connect("127.0.0.1", server.Port(), 2000), "127.0.0.1");
  const std::string reply = Get(*tls);
  EXPECT_TRUE(StartsWith(reply, "HTTP/1.1 200 OK")) << reply;
  EXPECT_TRUE(EndsWith(reply, "hello, tls"));
  tls->Close();

  Ref<TlsStream> named = TlsStream::Connect(TcpSocket::Connect("localhost", server.Port(), 2000), "localhost");
  EXPECT_TRUE(StartsWith(Get(*named), "HTTP/1.1 200 OK"));
}

TEST_F(TlsThreaded, UntrustedAndWrongHostCertificatesEndTheConnectionBeforeAnythingIsSent) {
  for (const std::string& served : {certificates_.selfSigned, certificates_.elsewhere}) {
    NginxPeer server({.root = files_.Path(), .tlsCertificate = served, .tlsKey = certificates_.key});
    Ref<TcpSocket> socket = TcpSocket::Connect("127.0.0.1", server.Port(), 2000);
    EXPECT_EQ(KindOfFailure([&] { TlsStream::Connect(socket, "127.0.0.1"); }), SocketErrorKind::TlsRefused) << served;
    EXPECT_FALSE(socket->IsOpen()) << "a refused handshake leaves no way to send";

    Web::CertificateCheck seen;
    Ref<TlsStream> trusted = TlsStream::Connect(TcpSocket::Connect("127.0.0.1", server.Port(), 2000), "127.0.0.1",
                                                [&](const Web::CertificateCheck& check) {
                                                  seen = check;
                                                  return true;
                                                });
    EXPECT_TRUE(StartsWith(Get(*trusted), "HTTP/1.1 200 OK"));
    EXPECT_FALSE(seen.Passes());
    EXPECT_EQ(seen.hostMatches, served == certificates_.selfSigned) << "the self-signed one names the host";
    EXPECT_GT(seen.certificate.Size(), 0u);
  }
}

}  // namespace
}  // namespace Engine::Testing
