// The encrypted-bundle reader on its own thread: packaged files with their inversion put right, files on disk as
// they are, bytes already at hand only deciphered, and failures that leave the request unfinished.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/files.h"
#include "engine/device/application.h"
#include "engine/java/java.h"
#include "engine/java/recording_java.h"
#include "resources/encrypt_resource.h"

namespace Orrin::Base {
namespace {

class ReaderThreaded : public ::testing::Test {
 protected:
  ReaderThreaded() {
    folder = (std::filesystem::temp_directory_path() / ("orrin-reader-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(folder);
    CreateDirectories(folder + "/package/streaming/AssetBundles/Android");
    Engine::Application::SetFolders(folder + "/package", folder + "/data");
    EncryptResourceWorker::SetDecryptor(nullptr);
  }
  ~ReaderThreaded() override { std::filesystem::remove_all(folder); }

  /// Waits, without a time limit of its own, for the reader to finish or fail the request.
  static void Finish(const Ref<EncryptResourceLoader>& request) {
    while (!request->GetIsDone() && !request->GetError()) std::this_thread::yield();
  }

  std::string folder;
};

TEST_F(ReaderThreaded, InvertsPackagedFilesOnly) {
  const Bytes seven{0xFE, 2, 3, 0xFB, 5, 6, 0xF8};
  const std::string packaged = folder + "/package/streaming/AssetBundles/Android/b";
  const std::string plain = folder + "/b";
  WriteAllBytes(packaged, seven);
  WriteAllBytes(plain, seven);
  const auto java = std::make_shared<Engine::RecordingJava>();
  Engine::Java::SetBackend(java);
  Ref<EncryptResourceWorker> reader = New<EncryptResourceWorker>(3);
  // The package reader is set up with the activity's asset manager, here one that the Java side does not give.
  const std::vector<std::string> calls = java->Calls();
  EXPECT_NE(
      std::find_if(calls.begin(), calls.end(), [](const std::string& call) { return call.ends_with(".getAssets()"); }),
      calls.end());
  const Ref<EncryptResourceLoader> fromPackage = New<EncryptResourceLoader>("b", packaged, false);
  const Ref<EncryptResourceLoader> fromDisk = New<EncryptResourceLoader>("b", plain, false);
  reader->RequestLoad(fromPackage);
  reader->RequestLoad(fromDisk);
  Finish(fromPackage);
  Finish(fromDisk);
  EXPECT_EQ(fromPackage->GetBytes(), (Bytes{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(fromDisk->GetBytes(), seven);
  reader->Close();
}

TEST_F(ReaderThreaded, DeciphersBytesAtHandAndReportsFailures) {
  Ref<EncryptResourceWorker> reader = New<EncryptResourceWorker>(0);
  const Ref<EncryptResourceLoader> without = New<EncryptResourceLoader>("luascript", "", true);
  without->SetBytes(Bytes{1});
  reader->RequestLoad(without);
  Finish(without);
  EXPECT_FALSE(without->GetIsDone());
  EXPECT_TRUE(without->GetError());

  EncryptResourceWorker::SetDecryptor([](Bytes bytes, std::string name) {
    if (!name.starts_with("lua")) throw FormatError("wrong bundle");
    Bytes plain = bytes.Clone();
    plain.Append(9);
    return plain;
  });
  const Ref<EncryptResourceLoader> given = New<EncryptResourceLoader>("luascript", "/nowhere", true);
  given->SetBytes(Bytes{1, 2});
  reader->RequestLoad(given);
  Finish(given);
  EXPECT_EQ(given->GetBytes(), (Bytes{1, 2, 9}));
  const Ref<EncryptResourceLoader> refused = New<EncryptResourceLoader>("configs", "", true);
  refused->SetBytes(Bytes{1});
  reader->RequestLoad(refused);
  Finish(refused);
  EXPECT_EQ(refused->GetError().value_or(""), std::string("wrong bundle"));
  EXPECT_FALSE(refused->GetIsDone());

  // Closed, the reader leaves what it had not begun unfinished.
  reader->Close();
  const Ref<EncryptResourceLoader> late = New<EncryptResourceLoader>("b", "/nowhere", false);
  reader->RequestLoad(late);
  EXPECT_FALSE(late->GetIsDone());
}

TEST_F(ReaderThreaded, RefusesBytesWhoseCrcIsNotTheirRowsBeforeDecipheringThem) {
  // "123456789" is the CRC-32's published check string, whose CRC is 0xCBF43926.
  constexpr uint32_t kCheckCrc = 0xCBF43926;
  const std::string packaged = folder + "/package/streaming/AssetBundles/Android/luascript.zip";
  std::string inverted = "123456789";
  for (size_t i = 0; i < inverted.size(); i += 2) inverted[i] = static_cast<char>(~inverted[i]);
  WriteAllText(packaged, inverted);
  int deciphered = 0;
  EncryptResourceWorker::SetDecryptor([&](Bytes bytes, std::string) {
    ++deciphered;
    return bytes;
  });
  Ref<EncryptResourceWorker> reader = New<EncryptResourceWorker>(2);
  struct Case {
    const char* what;
    uint32_t checkSum;
    bool read;  // from the package, or bytes at hand
    bool accepted;
  };
  for (const Case& test :
       {Case{"read, as its row says", kCheckCrc, true, true}, Case{"read, another row", kCheckCrc ^ 1, true, false},
        Case{"at hand, another row", kCheckCrc ^ 1, false, false}, Case{"read, no CRC in its row", 0, true, true}}) {
    const Ref<EncryptResourceLoader> request = New<EncryptResourceLoader>("luascript", packaged, true);
    request->checkSum = test.checkSum;
    if (!test.read) request->SetBytes(Bytes::FromString("123456789"));
    const int before = deciphered;
    reader->RequestLoad(request);
    Finish(request);
    EXPECT_EQ(request->GetIsDone(), test.accepted) << test.what;
    EXPECT_EQ(deciphered - before, test.accepted ? 1 : 0) << test.what;
    if (test.accepted) {
      EXPECT_EQ(request->GetBytes().ToString(), "123456789") << test.what;
    } else {
      EXPECT_NE(request->GetError().value_or("").find("CRC-32"), std::string::npos) << test.what;
    }
  }
  reader->Close();
}

}  // namespace
}  // namespace Orrin::Base
