// The scripts' one-call HTTP requests, against the fault server.

#include <gtest/gtest.h>

#include <chrono>

#include "core/json.h"
#include "core/text.h"
#include "engine/scene/runtime.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/download_fixture.h"
#include "net/script_http.h"
#include "support/peers.h"

namespace Orrin::Script {
namespace {

using Base::Testing::kWaitLimit;
using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;

// Fixture that drives requests by hand: a test starts one, then runs engine frames until the
// callback has set a local variable. The callbacks capture those locals by reference, so a test
// has to wait for its requests before it returns.
class ScriptHttpThreaded : public ::testing::Test {
 protected:
  ScriptHttpThreaded() : faults_(SourceDir() / "tests/net/download_peer.py") {
    Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
    Engine::Runtime::RunFrame();
    holder_ = New<Engine::SceneObject>("requests");
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(faults_.Port()) + path; }
  // Runs frames until `done` holds, testing it first, so a condition that is already met costs no
  // frame. The deadline uses the real clock because the engine's clock is a stepped one, and a
  // lost answer then fails the test instead of hanging it.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Engine::Runtime::RunFrame();
    }
    return true;
  }
  // For requests that must not happen: there is no event to wait for, so a fixed 20 frames give a
  // wrong callback its chance to run.
  void SomeFrames() {
    for (int i = 0; i < 20; ++i) Engine::Runtime::RunFrame();
  }

  PythonPeer faults_;
  Ref<Engine::SceneObject> holder_;
};

TEST_F(ScriptHttpThreaded, RecordRequestsPostAndFetch) {
  const auto requests = holder_->AddComponent<HTTPReq>();
  std::optional<std::string> posted;
  requests->RequestFriendsRecords(Url("/echopost"), List<std::string>{"1", "2"},
                                  [&](const std::string& text) { posted = text; });
  ASSERT_TRUE(FramesUntil([&] { return posted.has_value(); }));
  // The echoed reply is the request's content type, a newline, then the posted body.
  const size_t lineEnd = posted->find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(posted->substr(0, lineEnd), "Content-Type: application/json");
  // Parsed and written again, so that spacing in the posted JSON does not matter.
  EXPECT_EQ(Json::Parse(posted->substr(lineEnd + 1)).Write(), R"(["1","2"])");

  std::optional<std::string> text;
  requests->RequestRecord(Url("/gbk"), [&](const std::string& body) { text = body; });
  ASSERT_TRUE(FramesUntil([&] { return text.has_value(); }));
  EXPECT_EQ(*text, ToValidUtf8("\xd6\xd0\xce\xc4"));  // read as UTF-8 whatever the charset

  std::optional<bool> failed;
  // Starts with one byte, so that the size of 0 below proves the callback handed over empty bytes.
  Bytes raw = Bytes::FromString("x");
  requests->RequestRecord_Raw("http://127.0.0.1:1/none", [&](const Bytes& bytes, bool hasError) {
    raw = bytes;
    failed = hasError;
  });
  ASSERT_TRUE(FramesUntil([&] { return failed.has_value(); }));
  EXPECT_TRUE(*failed);
  EXPECT_EQ(raw.Size(), 0u);
}

TEST_F(ScriptHttpThreaded, UtilitiesRefuseBadArgumentsAndPostPairs) {
  const Ref<HttpUtils> utils = HttpUtils::GetInstance();
  ASSERT_TRUE(utils);
  EXPECT_EQ(HttpUtils::GetInstance(), utils);
  int calls = 0;
  std::string body;
  const ResponseCallback record = [&](const std::string&, bool, bool, const std::string&, int32_t code,
                                      const std::string& text) {
    ++calls;
    body = text;
    EXPECT_EQ(code, 200);
  };
  utils->Get("", 5, record);
  // Three items leave "b" without a value, and the whole post is refused: no callback comes, not
  // even for the complete pair a=1.
  utils->Post(Url("/echopost"), 5, List<std::string>{"a", "1", "b"}, record);
  SomeFrames();
  EXPECT_EQ(calls, 0);
  // Items alternate between key and value: a=1, then b with "x y", whose space is sent as %20 and
  // not as a plus sign.
  utils->Post(Url("/echopost"), 5, List<std::string>{"a", "1", "b", "x y"}, record);
  ASSERT_TRUE(FramesUntil([&] { return calls == 1; }));
  EXPECT_EQ(body, "Content-Type: application/x-www-form-urlencoded\na=1&b=x%20y");

  std::optional<bool> started;
  utils->ReqPostBytes(Url("/echopost"), Bytes::FromString("raw"), [&](bool ok) { started = ok; });
  EXPECT_EQ(started, true);  // told before the server answers
  // `started` still holds true from the call before, so false here shows that this callback has
  // also run already, with no frame in between.
  utils->ReqPostBytes("http://127.0.0.1:1/none", Bytes::FromString("raw"), [&](bool ok) { started = ok; });
  EXPECT_EQ(started, false);
}

TEST_F(ScriptHttpThreaded, NoticesNumberTheirRequests) {
  const auto notice = holder_->AddComponent<Notice>();
  std::string first, second;
  notice->GetJson(Url("/gbk"), [&](const std::string& text) { first = text; });
  notice->GetJson(Url("/notfound"), [&](const std::string& text) { second = text; });
  // Two calls leave the index at 2 with keys 1 and 2, so numbering starts at 1 and the index is
  // the last number given out.
  EXPECT_EQ(notice->requestIndex, 2);
  EXPECT_TRUE(notice->requestList.ContainsKey(1));
  EXPECT_TRUE(notice->requestList.ContainsKey(2));
  // An entry leaves the list once its request is over, failed or not, so an empty list means both
  // are done, in whichever order they ended.
  ASSERT_TRUE(FramesUntil([&] { return notice->requestList.Count() == 0; }));
  EXPECT_EQ(first, ToValidUtf8("\xd6\xd0\xce\xc4"));
  EXPECT_EQ(second, "gone");  // the body of a failed request still arrives
  notice->GetJson("", [&](const std::string&) { FAIL() << "an empty url was fetched"; });
  // A refused url uses up no number.
  EXPECT_EQ(notice->requestIndex, 2);
}

}  // namespace
}  // namespace Orrin::Script
