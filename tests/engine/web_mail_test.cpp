/*
 * Drives the SMTP and FTP clients against small Python servers on this machine. The mail server
 * writes each message it accepts as a numbered JSON file into a scratch folder, and the tests read
 * it back from there to see what really went over the wire. The FTP test walks one file through
 * its whole life, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "engine/device/settings.h"
#include "engine/web/ftp_client.h"
#include "engine/web/smtp_client.h"
#include "web_fixture.h"

namespace Engine::Testing {
namespace {

using Orrin::Testing::PythonPeer;
using Orrin::Testing::SourceDir;

// Starts a mail server for each test, which accepts one account and writes into `inbox_`.
class MailThreaded : public ::testing::Test {
 protected:
  MailThreaded() : peer_(SourceDir() / "tests/engine/mail_peer.py", {inbox_.Path().string(), "account", "secret"}) {
    // The client is created with a host only, so the server's port has to reach it through the
    // settings, before the test makes its client.
    Settings::Override(SettingKeys::kMailPort, std::to_string(peer_.Port()));
  }
  ~MailThreaded() override { Settings::Clear(); }

  // Numbers start at 1, and the first message a test sends is 1.json, as every test has a fresh
  // inbox.
  Json Received(int number) { return Json::Parse(ReadAllText(inbox_ / (std::to_string(number) + ".json"))); }

  // Declared before the server, whose constructor needs the path. Destruction runs the other way,
  // so the server goes before its folder is removed.
  ScratchFolder inbox_;
  PythonPeer peer_;
};

TEST_F(MailThreaded, OneMailReachesEveryRecipientWithItsTextAttachment) {
  SmtpClient smtp("127.0.0.1");
  EXPECT_EQ(smtp.Port(), peer_.Port()) << "the port comes from the settings";
  smtp.SetCredentials("account", "secret");
  MailMessage mail{.from = "game@example.com",
                   .to = {"ops@example.com", "dev@example.com"},
                   .subject = "Crash log ✓",
                   .body = "see the attachment",
                   .attachments = {{"run.txt", "line one\nline two"}}};
  smtp.Send(mail);
  const Json received = Received(1);
  EXPECT_EQ(received["from"].AsString(), "game@example.com");
  ASSERT_EQ(received["to"].Size(), 2u);
  EXPECT_EQ(received["to"][1].AsString(), "dev@example.com");
  const std::string content = received["content"].AsString();
  // The check mark in the subject is not ASCII, so the header must carry it as an encoded word.
  EXPECT_NE(content.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(content.find("filename=\"run.txt\""), std::string::npos);
  EXPECT_NE(content.find("bGluZSBvbmUKbGluZSB0d28="), std::string::npos) << "the attachment, in Base64";
}

TEST_F(MailThreaded, BadAddressesSendNothingAndARefusedLoginFails) {
  SmtpClient smtp("127.0.0.1");
  smtp.SetCredentials("account", "wrong");
  MailMessage mail{
      .from = "game@example.com", .to = {"ops@example.com"}, .subject = "s", .body = "b", .attachments = {}};
  // Wrong credentials show up when sending, not when they are set.
  EXPECT_THROW(smtp.Send(mail), IoError);
  for (const char* bad :
       {"no-at-sign", "two@@example.com", "a b@example.com", "x@example.com>\r\nRCPT TO:<y@z", "@example.com", "x@"}) {
    MailMessage wrong = mail;
    wrong.to = {bad};
    // The login is still wrong here, yet the error is ArgumentError and not IoError: addresses are
    // checked before the client logs in. The one with a line break would otherwise add a command
    // of its own to the dialogue.
    EXPECT_THROW(smtp.Send(wrong), ArgumentError) << bad;
  }
  MailMessage nobody = mail;
  nobody.to.clear();
  EXPECT_THROW(smtp.Send(nobody), ArgumentError);
  // Neither the failed login nor any refused address left a message behind.
  EXPECT_FALSE(FileExists(inbox_ / "1.json"));
}

TEST(FtpThreaded, UploadsListsSizesRenamesDownloadsAndDeletes) {
  ScratchFolder root;
  PythonPeer server(SourceDir() / "tests/engine/ftp_peer.py", {root.Path().string(), "tester", "pw"});
  const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
  FtpClient ftp("tester", "pw");
  ftp.SetTimeout(10'000);
  ftp.MakeDirectory(base + "logs/");
  // The length is given because the text has a zero inside, where a plain C string would stop
  // after 8 characters. 14 covers the 13 characters written and the literal's closing zero.
  const std::string text("binary\r\n\0kept", 14);
  ftp.Upload(base + "logs/run.txt", std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(ftp.Size(base + "logs/run.txt"), static_cast<int64_t>(text.size()));
  // Trimmed, as only the name matters here and not the line ending of the listing.
  EXPECT_EQ(Trim(ftp.ListNames(base + "logs/")), "run.txt");
  EXPECT_NE(ftp.ListDetails(base + "logs/").find("run.txt"), std::string::npos);
  // The new name is given without address or folder; the file stays in logs/, as the next download
  // shows.
  ftp.Rename(base + "logs/run.txt", "old.txt");
  EXPECT_EQ(ftp.Download(base + "logs/old.txt").ToString(), text) << "binary mode keeps every byte";
  ftp.Delete(base + "logs/old.txt");
  try {
    ftp.Download(base + "logs/old.txt");
    ADD_FAILURE() << "a deleted file downloads";
  } catch (const FtpError& error) {
    // Caught by hand to look at the reply code: 550 is FTP's answer for a file that is not
    // available.
    EXPECT_EQ(error.Code(), 550);
  }
  // A line break in a name would end the command and begin another, so it is refused as a bad
  // argument.
  EXPECT_THROW(ftp.Rename(base + "logs/x", "y\r\nDELE z"), ArgumentError);
  FtpClient stranger("tester", "wrong");
  // The constructor does not log in, so a wrong password is noticed only at the first operation.
  EXPECT_THROW(stranger.ListNames(base), FtpError);
}

}  // namespace
}  // namespace Engine::Testing
