#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "core/thread.h"
#include "engine/assets/bundle_cache.h"
#include "engine/assets/bundle_format.h"
#include "engine/device/settings.h"
#include "engine/scene/scene_object.h"
#include "engine/web/fetch.h"
#include "engine/web/web_request.h"
#include "web_fixture.h"

namespace Engine::Testing {
namespace {

using Orrin::Testing::NginxPeer;
using Orrin::Testing::PythonPeer;

/// Sends and waits for the end on the main thread, as a caller that blocks on a request would.
Ref<WebRequest> Finish(Ref<WebRequest> request) {
  request->Send();
  request->WaitUntilDone();
  return request;
}

/// A loopback port that was free a moment ago and that nobody listens on.
uint16_t ClosedPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

std::string Body(const Ref<WebRequest>& request) { return request->GetDownloadHandler()->GetText(); }

/// Records what a streaming handler hears, in order.
class Recording final : public StreamingDownloadHandler {
 public:
  explicit Recording(int32_t size, int refuseAfter = -1) : StreamingDownloadHandler(size), refuseAfter_(refuseAfter) {}
  bool ReceiveData(Bytes data, int32_t length) override {
    EXPECT_TRUE(Runtime::IsMainThread());
    EXPECT_LE(static_cast<size_t>(length), data.Size());
    events.push_back("data " + std::to_string(length));
    body.append(reinterpret_cast<const char*>(data.Data()), static_cast<size_t>(length));
    return refuseAfter_ < 0 || static_cast<int>(events.size()) <= refuseAfter_;
  }
  void ReceiveContentLength(uint64_t length) override { events.push_back("length " + std::to_string(length)); }
  void CompleteContent() override { events.push_back("complete"); }

  std::vector<std::string> events;
  std::string body;

 private:
  int refuseAfter_;
};

/// Trusts whatever it is shown, to prove that the handler decides.
class TrustEverything final : public CertificateHandler {
 public:
  bool ValidateCertificate(Bytes certificate) override {
    shown = certificate.Size();
    return true;
  }
  std::atomic<size_t> shown{0};
};

class WebThreaded : public EngineTest {
 protected:
  WebThreaded() {
    WriteAllText(files_ / "hello.txt", "hello, web");
    std::filesystem::create_directories(files_.Path() / "big");
    std::string big;
    for (int i = 0; i < 100'000; ++i) big += static_cast<char>('a' + i % 26);
    WriteAllText(files_ / "big/letters.txt", big);
    bigBody_ = big;
  }
  ~WebThreaded() override { Settings::Clear(); }

  ScratchFolder files_;
  std::string bigBody_;
};

// The scheme is the parameter: every test of this fixture runs over http and https.
class WebSchemeThreaded : public WebThreaded, public ::testing::WithParamInterface<bool> {
 protected:
  WebSchemeThreaded() {
    NginxPeer::Options options{.root = files_.Path()};
    if (GetParam()) {
      certificates_ = MakeCertificates(tls_);
      options.tlsCertificate = certificates_.loopback;
      options.tlsKey = certificates_.key;
      Settings::Override(SettingKeys::kTrustedCertificates, certificates_.authority);
    }
    server_ = std::make_unique<NginxPeer>(options);
  }
  ScratchFolder tls_;
  Certificates certificates_;
  std::unique_ptr<NginxPeer> server_;
};

TEST_P(WebSchemeThreaded, ServesBodyAndHeadersAndTellsAMissingFileApart) {
  Ref<WebRequest> hello = Finish(WebRequest::Get(server_->Url("/hello.txt")));
  ASSERT_EQ(hello->Result(), WebRequestResult::Success) << hello->Error() << server_->ErrorLog();
  EXPECT_EQ(hello->ResponseCode(), 200);
  EXPECT_EQ(Body(hello), "hello, web");
  EXPECT_EQ(hello->GetResponseHeader("content-length"), "10") << "header names in any case";
  EXPECT_TRUE(hello->GetResponseHeader("ETag").has_value());
  EXPECT_TRUE(hello->GetResponseHeaders().ContainsKey("Last-Modified")) << "the headers keep the server's names";
  EXPECT_EQ(hello->DownloadProgress(), 1.0f);
  EXPECT_EQ(hello->DownloadedBytes(), 10u);
  EXPECT_TRUE(hello->Error().empty());

  Ref<WebRequest> missing = Finish(WebRequest::Get(server_->Url("/nothing-here")));
  EXPECT_EQ(missing->Result(), WebRequestResult::HttpError);
  EXPECT_TRUE(missing->IsHttpError());
  EXPECT_FALSE(missing->IsNetworkError());
  EXPECT_EQ(missing->ResponseCode(), 404);
  EXPECT_EQ(missing->Error(), "HTTP/1.1 404 Not Found");
  EXPECT_NE(Body(missing).find("404"), std::string::npos) << "an error's body stays readable";
}

TEST_P(WebSchemeThreaded, AStreamingHandlerHearsTheLengthFirstThenPiecesOnTheMainThread) {
  Ref<WebRequest> request = New<WebRequest>(server_->Url("/big/letters.txt"));
  Ref<Recording> recording = New<Recording>(4096);
  request->SetDownloadHandler(recording);
  request->Send();
  // Delivered frame by frame, never inside the caller's call.
  EXPECT_TRUE(recording->events.empty());
  for (int frame = 0; frame < 10'000 && !request->IsDone(); ++frame) {
    Frames(1);
    if (!request->IsDone()) Thread::Sleep(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  ASSERT_GE(recording->events.size(), 3u);
  EXPECT_EQ(recording->events.front(), "length 100000");
  EXPECT_EQ(recording->events.back(), "complete");
  EXPECT_EQ(recording->body, bigBody_);
  EXPECT_EQ(recording->events[1], "data 4096") << "pieces fill the handler's buffer";
  EXPECT_TRUE(recording->IsDone());
}

INSTANTIATE_TEST_SUITE_P(Schemes, WebSchemeThreaded, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST_F(WebThreaded, UntrustedAndWrongHostCertificatesAreRefusedUnlessAHandlerTrustsThem) {
  ScratchFolder tls;
  const Certificates certificates = MakeCertificates(tls);
  Settings::Override(SettingKeys::kTrustedCertificates, certificates.authority);
  for (const std::string& served : {certificates.selfSigned, certificates.elsewhere}) {
    NginxPeer server({.root = files_.Path(), .tlsCertificate = served, .tlsKey = certificates.key});
    Ref<WebRequest> refused = Finish(WebRequest::Get(server.Url("/hello.txt")));
    EXPECT_EQ(refused->Result(), WebRequestResult::NetworkError) << served;
    EXPECT_TRUE(StartsWith(refused->Error(), "Unable to complete SSL connection")) << refused->Error();

    // The base handler asks the standard validation, so it refuses the same.
    Ref<WebRequest> checked = WebRequest::Get(server.Url("/hello.txt"));
    checked->SetCertificateHandler(New<CertificateHandler>());
    EXPECT_EQ(Finish(checked)->Result(), WebRequestResult::NetworkError) << served;

    Ref<TrustEverything> everything = New<TrustEverything>();
    Ref<WebRequest> trusted = WebRequest::Get(server.Url("/hello.txt"));
    trusted->SetCertificateHandler(everything);
    EXPECT_EQ(Finish(trusted)->Result(), WebRequestResult::Success) << trusted->Error();
    EXPECT_EQ(Body(trusted), "hello, web");
    EXPECT_GT(everything->shown, 0u) << "the handler saw the certificate";

    // What the handler accepted does not carry over to a request without it.
    EXPECT_EQ(Finish(WebRequest::Get(server.Url("/hello.txt")))->Result(), WebRequestResult::NetworkError);
  }
  NginxPeer good({.root = files_.Path(), .tlsCertificate = certificates.loopback, .tlsKey = certificates.key});
  Ref<WebRequest> checked = WebRequest::Get(good.Url("/hello.txt"));
  checked->SetCertificateHandler(New<CertificateHandler>());
  EXPECT_EQ(Finish(checked)->Result(), WebRequestResult::Success) << checked->Error();
}

TEST_F(WebThreaded, AStalledServerTimesOutAndAClosedPortFailsAsANetworkError) {
  PythonPeer stalled(WebPeerScript(), {"--stall"});
  Ref<WebRequest> request = WebRequest::Get("http://127.0.0.1:" + std::to_string(stalled.Port()) + "/");
  request->SetTimeout(1);
  Finish(request);
  EXPECT_EQ(request->Result(), WebRequestResult::NetworkError);
  EXPECT_TRUE(StartsWith(request->Error(), "Request timeout")) << request->Error();

  Ref<WebRequest> refused = Finish(WebRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"));
  EXPECT_EQ(refused->Result(), WebRequestResult::NetworkError);
  EXPECT_TRUE(StartsWith(refused->Error(), "Cannot connect to destination host")) << refused->Error();
  EXPECT_EQ(refused->ResponseCode(), 0);
}

// What this guards is seen by the leak check when the program ends, so it is the sanitizer suite that judges it:
// a request still under way then must be let go whole, its transfer's handle with it.
TEST_F(WebThreaded, ARequestStillUnderWayWhenTheProgramEndsIsLetGo) {
  // Nobody accepts on this listener: the connection waits in its backlog, and the request with it, until the end.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}, .sin_zero = {}};
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  Ref<WebRequest> request = WebRequest::Get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
  request->Send();
  Frames(3);
  EXPECT_FALSE(request->IsDone()) << "the request must still be under way when the program ends";
}

TEST_F(WebThreaded, BodiesGoOutRawAsFormsAndAsMultipartWithTheirHeaders) {
  PythonPeer echo(WebPeerScript());
  const std::string url = "http://127.0.0.1:" + std::to_string(echo.Port()) + "/echo";
  auto echoed = [](const Ref<WebRequest>& request) {
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    return Json::Parse(request->GetDownloadHandler()->GetText());
  };

  Ref<WebRequest> raw = New<WebRequest>(url, "POST");
  raw->SetUploadHandler(New<UploadHandler>(Bytes::FromString("{\"a\":1}"), "application/json;charset=utf-8"));
  raw->SetDownloadHandler(New<BufferingDownloadHandler>());
  raw->SetRequestHeader("X-Token", "t1");
  Json sent = echoed(Finish(raw));
  EXPECT_EQ(sent["method"].AsString(), "POST");
  EXPECT_EQ(sent["body"].AsString(), "{\"a\":1}");
  EXPECT_EQ(sent["headers"]["content-type"].AsString(), "application/json;charset=utf-8");
  EXPECT_EQ(sent["headers"]["x-token"].AsString(), "t1");
  EXPECT_EQ(raw->UploadProgress(), 1.0f);
  EXPECT_EQ(raw->GetResponseHeader("x-echo"), "first, second") << "a header met twice is joined";

  Ref<WebRequest> form = WebRequest::PostForm(url, {{"name", "a b&c"}, {"id", "7"}});
  sent = echoed(Finish(form));
  EXPECT_EQ(sent["body"].AsString(), "name=a%20b%26c&id=7");
  EXPECT_EQ(sent["headers"]["content-type"].AsString(), "application/x-www-form-urlencoded");

  List<Ref<FormSection>> sections;
  sections.Add(New<FormSection>("field", Bytes::FromString("value")));
  sections.Add(New<FormSection>("file", Bytes::FromString("line"), "text/plain", "log.txt"));
  sent = echoed(Finish(WebRequest::PostMultipart(url, sections)));
  const std::string type = sent["headers"]["content-type"].AsString();
  ASSERT_TRUE(StartsWith(type, "multipart/form-data; boundary=")) << type;
  const std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(sent["body"].AsString(),
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nvalue\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"log.txt\"\r\n" +
                "Content-Type: text/plain\r\n\r\nline\r\n--" + boundary + "--\r\n");

  Ref<WebRequest> teapot = Finish(WebRequest::Get(url + "?status=418"));
  EXPECT_EQ(teapot->Result(), WebRequestResult::HttpError);
  EXPECT_EQ(teapot->ResponseCode(), 418);
}

TEST_F(WebThreaded, HeadersThatWouldSmuggleInOthersAreRefused) {
  Ref<WebRequest> request = WebRequest::Get("http://127.0.0.1/");
  EXPECT_THROW(request->SetRequestHeader("X-A", "1\r\nX-B: 2"), ArgumentError);
  EXPECT_THROW(request->SetRequestHeader("X A", "1"), ArgumentError);
  EXPECT_THROW(request->SetRequestHeader("", "1"), ArgumentError);
  EXPECT_THROW(request->SetMethod("GET /x"), ArgumentError);
  EXPECT_THROW(New<WebRequest>("http://127.0.0.1/", "GET / HTTP/1.1\r\nX-B: 2\r\n\r\nGET"), ArgumentError);
  // A body's type is a header too, of the request or of a form's part.
  Ref<UploadHandler> upload = New<UploadHandler>(Bytes::FromString("x"), "text/plain");
  EXPECT_THROW(upload->SetContentType("text/plain\r\nX-B: 2"), ArgumentError);
  EXPECT_EQ(upload->ContentType(), "text/plain");
  EXPECT_THROW(New<UploadHandler>(Bytes::FromString("x"), "a\nb"), ArgumentError);
  EXPECT_THROW(New<FormSection>("f", Bytes::FromString("x"), "text/plain\r\nX-B: 2"), ArgumentError);
  request->SetRequestHeader("Range", "bytes=0-");
  request->SetRequestHeader("range", "bytes=5-");
  EXPECT_EQ(request->GetRequestHeader("RANGE"), "bytes=5-");
}

TEST_F(WebThreaded, LocalFilesInEveryFormFinishWhileTheMainThreadBlocks) {
  const std::string path = files_ / "hello.txt";
  for (const std::string& url :
       {"file://" + path, "FILE://" + path, "file:///" + path.substr(1), "file:////" + path.substr(1), path}) {
    Ref<WebRequest> request = Finish(WebRequest::Get(url));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << url << ": " << request->Error();
    EXPECT_EQ(Body(request), "hello, web") << url;
    EXPECT_EQ(request->DownloadProgress(), 1.0f);
  }
  Ref<WebRequest> missing = Finish(WebRequest::Get("file://" + (files_ / "missing.txt")));
  EXPECT_EQ(missing->Result(), WebRequestResult::NetworkError);
  EXPECT_NE(missing->Error().find("missing.txt"), std::string::npos) << missing->Error();
  Ref<WebRequest> folder = Finish(WebRequest::Get(files_.Path().string()));
  EXPECT_EQ(folder->Result(), WebRequestResult::NetworkError) << "a folder is no file";
}

TEST_F(WebThreaded, ARefusingHandlerEndsTheRequestAsADataError) {
  Ref<Recording> refusing = New<Recording>(1000, 3);
  Ref<WebRequest> request = New<WebRequest>(files_ / "big/letters.txt");
  request->SetDownloadHandler(refusing);
  Finish(request);
  EXPECT_EQ(request->Result(), WebRequestResult::RefusedByHandler);
  ASSERT_EQ(refusing->events.size(), 4u) << "the length, two pieces and the one refused; nothing after it";
  EXPECT_EQ(refusing->events[3], "data 1000");
  EXPECT_FALSE(refusing->IsDone());
}

TEST_F(WebThreaded, ARoutineAwaitsTheRequestAndAnAbortEndsIt) {
  PythonPeer stalled(WebPeerScript(), {"--stall"});
  const std::string url = "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/";
  Ref<SceneObject> holder = New<SceneObject>("holder");
  Ref<Recorder> owner = holder->AddComponent<Recorder>("owner");
  Ref<WebRequest> request = WebRequest::Get(url);
  bool resumed = false;
  owner->StartRoutine([](Ref<WebRequest> request, bool& resumed) -> Routine {
    co_await request->Send();
    resumed = true;
  }(request, resumed));
  Frames(3);
  EXPECT_FALSE(resumed);
  EXPECT_FALSE(request->IsDone());
  request->Abort();
  request->WaitUntilDone();
  EXPECT_EQ(request->Result(), WebRequestResult::NetworkError);
  EXPECT_EQ(request->Error(), "Request aborted");
  Frames(1);
  EXPECT_TRUE(resumed);
  EXPECT_THROW(request->Send(), StateError);
}

TEST_F(WebThreaded, ABundleIsOpenedWhenItArrivesAndComesFromTheCacheNextTime) {
  const std::string text = "hello";
  const BundleEntry entry{"greeting", AssetKind::Text, "", {text.begin(), text.end()}};
  const std::vector<uint8_t> bytes = WriteBundle("ui", std::span(&entry, 1));
  WriteAllBytes(files_ / "ui.bundle", bytes);
  NginxPeer server({.root = files_.Path()});
  ScratchFolder cacheFolder;
  BundleCache::SetWritable(BundleCache::Add(cacheFolder.Path().string()));
  const Hash128 hash(0x0123456789ABCDEF, 0x1122334455667788);

  Ref<WebRequest> download = Finish(WebRequest::GetBundle(server.Url("/ui.bundle"), "ui", hash, 0));
  ASSERT_EQ(download->Result(), WebRequestResult::Success) << download->Error();
  auto* handler = static_cast<BundleDownloadHandler*>(download->GetDownloadHandler().Get());
  ASSERT_TRUE(handler->GetBundle());
  EXPECT_EQ(handler->GetBundle()->Name(), "ui");
  EXPECT_FALSE(handler->FromCache());
  EXPECT_TRUE(BundleCache::Writable()->Contains({"ui", hash}));
  handler->GetBundle()->Unload(true);

  // The same name and hash come from the cache: the server is not asked, so a URL that leads nowhere does too.
  Ref<WebRequest> cached = Finish(WebRequest::GetBundle(server.Url("/gone.bundle"), "ui", hash, 0));
  ASSERT_EQ(cached->Result(), WebRequestResult::Success) << cached->Error();
  auto* fromCache = static_cast<BundleDownloadHandler*>(cached->GetDownloadHandler().Get());
  EXPECT_TRUE(fromCache->FromCache());
  ASSERT_TRUE(fromCache->GetBundle());
  fromCache->GetBundle()->Unload(true);

  // What is not a bundle opens as none, and is not kept.
  Ref<WebRequest> plain = Finish(WebRequest::GetBundle(server.Url("/hello.txt"), "text", Hash128(1, 2), 0));
  EXPECT_EQ(plain->Result(), WebRequestResult::Success);
  EXPECT_FALSE(static_cast<BundleDownloadHandler*>(plain->GetDownloadHandler().Get())->GetBundle());
  EXPECT_FALSE(BundleCache::Writable()->Contains({"text", Hash128(1, 2)}));
}

TEST_F(WebThreaded, TheOneShotFetchGetsPostsAndReportsErrorsAsText) {
  PythonPeer echo(WebPeerScript());
  const std::string url = "http://127.0.0.1:" + std::to_string(echo.Port());
  Ref<Fetch> get = New<Fetch>(url + "/a");
  EXPECT_TRUE(get->Error().empty()) << "no error while it runs";
  EXPECT_EQ(get->GetBytes().Size(), 0u);
  get->Request()->WaitUntilDone();
  EXPECT_TRUE(get->IsDone());
  EXPECT_TRUE(get->Error().empty()) << get->Error();
  EXPECT_EQ(Json::Parse(get->Text())["method"].AsString(), "GET");

  Ref<Fetch> post = New<Fetch>(url + "/b?status=404", Bytes::FromString("[\"1\",\"2\"]"),
                               Map<std::string, std::string>{{"Content-Type", "application/json"}});
  post->Request()->WaitUntilDone();
  EXPECT_EQ(post->Error(), "404 Not Found");
  const Json sent = Json::Parse(post->Text());
  EXPECT_EQ(sent["body"].AsString(), "[\"1\",\"2\"]") << "an HTTP error keeps its body";
  EXPECT_EQ(sent["headers"]["content-type"].AsString(), "application/json");
  EXPECT_EQ(post->ResponseHeaders().Get("Content-Type"), "application/json");

  Ref<Fetch> unreachable = New<Fetch>("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  unreachable->Request()->WaitUntilDone();
  EXPECT_FALSE(unreachable->Error().empty());
  EXPECT_EQ(unreachable->GetBytes().Size(), 0u);
  unreachable->Dispose();
  EXPECT_TRUE(unreachable->IsDone());
}

}  // namespace
}  // namespace Engine::Testing
