/*
 * Drives an FTP client against a Python server process that serves a scratch folder. Most effects
 * are checked on both sides: through the client's own answers and by looking into the server's
 * folder on disk. The client keeps a current remote path, which GotoDirectory changes and later
 * transfers use, so the order of calls in the folder test matters.
 */
#include "base/ftp_web.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/scratch.h"
#include "core/files.h"
#include "support/peers.h"

namespace FtpTest1 {
namespace {

namespace fs = std::filesystem;
using namespace Orrin;

class FtpWebTest : public testing::Test {
 protected:
  // Members are built in the order of their declaration: scratch folders, the paths taken from
  // them, the server on the root folder, and last the client, which needs the server's port.
  FtpWebTest()
      : root(rootFolder.Path()),
        local(localFolder.Path()),
        server(Testing::SourceDir() / "tests/base/ftp_peer.py", {"--root", root.string()}),
        ftp(New<FtpWeb>("127.0.0.1:" + std::to_string(server.Port()), "", "tester", "secret")) {}

  Testing::ScratchFolder rootFolder{"ftp-web-root"}, localFolder{"ftp-web-local"};
  fs::path root, local;
  Testing::PythonPeer server;
  Ref<FtpWeb> ftp;
};

TEST_F(FtpWebTest, FilesGoUpComeDownAndAreListed) {
  std::string big(5000, 'x');  // more than one block
  WriteAllText((local / "big.bin").string(), big);
  ftp->Upload((local / "big.bin").string());
  ftp->Upload("x1.txt", Bytes::FromString("one"));
  ftp->Upload("y.txt", Bytes::FromString("why"));
  EXPECT_EQ(ReadAllText((root / "big.bin").string()), big);
  EXPECT_EQ(ftp->GetFileSize("big.bin"), 5000);
  // A missing file gives size 0 instead of an exception.
  EXPECT_EQ(ftp->GetFileSize("missing.bin"), 0);

  ftp->Download(local.string(), "x1.txt");
  EXPECT_EQ(ReadAllText((local / "x1.txt").string()), "one");

  std::vector<std::string> all = ftp->GetFileList("*.*").ToVector();
  // Sorted because the order of a listing is up to the server.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"big.bin", "x1.txt", "y.txt"}));
  EXPECT_EQ(ftp->GetFileList("x*").ToVector(), (std::vector<std::string>{"x1.txt"}));
  EXPECT_EQ(ftp->GetFileList("y").ToVector(), (std::vector<std::string>{"y.txt"}));  // no "*": a prefix
  EXPECT_TRUE(ftp->FileExist("y.txt"));
  EXPECT_FALSE(ftp->FileExist("z.txt"));

  ftp->ReName("y.txt", "z.txt");
  EXPECT_TRUE(fs::exists(root / "z.txt"));
  ftp->Delete("z.txt");
  EXPECT_FALSE(fs::exists(root / "z.txt"));
  ftp->Upload("bad\r\nDELE x1.txt", Bytes::FromString("?"));  // refused: the name would end the command
  EXPECT_TRUE(fs::exists(root / "x1.txt"));
}

TEST_F(FtpWebTest, FoldersAndTheCurrentRemotePath) {
  EXPECT_FALSE(ftp->DirectoryExist("sub"));  // an empty listing is a failure, not a crash
  EXPECT_FALSE(ftp->GetDirectoryList());
  ftp->MakeDir("sub");
  ftp->MakeDir("other");
  ftp->Upload("plain.txt", Bytes::FromString("p"));
  EXPECT_TRUE(ftp->DirectoryExist("sub"));
  // A plain file of that name exists, so the answer must come from the folder entries alone.
  EXPECT_FALSE(ftp->DirectoryExist("plain.txt"));
  const List<std::string> folders = ftp->GetDirectoryList();
  ASSERT_TRUE(folders);
  EXPECT_EQ(folders[folders.Count() - 1], "");  // the list ends with one empty entry

  // True replaces the current path with the given name; false, used below, appends to it.
  ftp->GotoDirectory("sub", true);
  ftp->Upload("inner.txt", Bytes::FromString("in"));
  // The upload named no folder, so landing in "sub" shows that transfers follow the current path.
  EXPECT_EQ(ReadAllText((root / "sub/inner.txt").string()), "in");
  ftp->MakeDir("deeper");
  ftp->GotoDirectory("deeper", false);
  EXPECT_EQ(ftp->ftpRemotePath, "subdeeper/");  // the folder name is appended without a separator of its own

  // Only the path text is examined, so no server is needed. "a/" plus "b" and a slash gives
  // "a/b/", and the address adds one more slash.
  FtpWeb paths("host", "a/", "u", "p");
  paths.GotoDirectory("b", false);
  EXPECT_EQ(paths.ftpRemotePath, "a/b/");
  EXPECT_TRUE(paths.ftpURI.ends_with("a/b//"));
}

}  // namespace
}  // namespace FtpTest1
