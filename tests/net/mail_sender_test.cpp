// The scripts' mail sender against an aiosmtpd server.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "engine/device/settings.h"
#include "net/download_fixture.h"
#include "net/mail_sender.h"
#include "support/peers.h"

namespace Orrin::Script {
namespace {

using Base::Testing::ScratchFolder;
using Base::Testing::WriteFile;
using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;

class MailSenderThreaded : public ::testing::Test {
 protected:
  MailSenderThreaded()
      : peer_(SourceDir() / "tests/engine/mail_peer.py", {inbox_.Path().string(), "account", "secret"}) {
    Engine::Settings::Override(Engine::SettingKeys::kMailPort, std::to_string(peer_.Port()));
    WriteFile(inbox_.Path() / "run.log", "line one\nline two");
  }
  ~MailSenderThreaded() override { Engine::Settings::Clear(); }

  bool Send(const List<std::string>& to, const std::string& subject, const Map<std::string, std::string>& files,
            const std::string& password = "secret") {
    return SmtpClass::SendMail("127.0.0.1", "game@example.com", "account", password, to, subject, "see attached",
                               files);
  }
  std::filesystem::path Mail(int number) { return inbox_.Path() / (std::to_string(number) + ".json"); }

  ScratchFolder inbox_;
  PythonPeer peer_;
};

TEST_F(MailSenderThreaded, OneMailForEveryRecipientWithItsAttachment) {
  ASSERT_TRUE(Send(List<std::string>{"ops@example.com", "dev@example.com"}, "Crash\r\nBcc: evil@example.com",
                   Map<std::string, std::string>{{"client.txt", (inbox_.Path() / "run.log").string()}}));
  const Json received = Json::Parse(ReadAllText(Mail(1).string()));
  ASSERT_EQ(received["to"].Size(), 2u);
  EXPECT_EQ(received["to"][1].AsString(), "dev@example.com");
  const std::string content = received["content"].AsString();
  EXPECT_NE(content.find("filename=\"client.txt\""), std::string::npos);
  EXPECT_NE(content.find("bGluZSBvbmUKbGluZSB0d28="), std::string::npos);
  // The line break of the subject did not make a header of its own.
  EXPECT_EQ(content.find("\nBcc:"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Mail(2)));
}

TEST_F(MailSenderThreaded, NothingGoesOutForNoRecipientsAMissingFileOrARefusedLogin) {
  EXPECT_FALSE(Send(List<std::string>(), "s", nullptr));
  EXPECT_FALSE(Send(nullptr, "s", nullptr));
  EXPECT_FALSE(Send(List<std::string>{"ops@example.com"}, "s",
                    Map<std::string, std::string>{{"gone.txt", (inbox_.Path() / "missing.log").string()}}));
  EXPECT_FALSE(Send(List<std::string>{"ops@example.com"}, "s", nullptr, "wrong"));
  EXPECT_THROW(Send(List<std::string>{"not an address"}, "s", nullptr), ArgumentError);
  EXPECT_FALSE(std::filesystem::exists(Mail(1)));
}

}  // namespace
}  // namespace Orrin::Script
