/*
 * Checks whole-file reading and writing, folder listing, copying, moving and path handling against
 * a real file system. Each fixture test works inside its own temporary folder and builds its paths
 * with At, so tests do not see one another's files. Failures come in two styles: the plain calls
 * throw IoError, and the Try variants return an empty result or false. The pattern and path tests
 * work on text alone and need no folder.
 */
#include "core/files.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/errors.h"

namespace Orrin {
namespace {

/// A fresh scratch folder per test, removed afterwards.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp. The string must be writable, since
    // mkdtemp replaces the six X characters in place with the name it created.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orrin-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // Relies on DeleteDirectory removing contents as well, because tests leave files behind.
  void TearDown() override { DeleteDirectory(root_); }

  std::string At(std::string_view name) const { return JoinPath(root_, name); }

  std::string root_;
};

TEST_F(Files, WritesAndReadsBytesAndText) {
  const std::string path = At("a.bin");
  WriteAllBytes(path, Bytes{0, 1, 2, 255});
  EXPECT_EQ(ReadAllBytes(path), (Bytes{0, 1, 2, 255}));
  EXPECT_EQ(FileSize(path), 4);
  WriteAllText(path, "\xEF\xBB\xBFhello");
  EXPECT_EQ(ReadAllText(path), "hello");  // the mark is read, not returned
  // The mark also selects the decoder: these six bytes are UTF-16 and come back as UTF-8 text.
  WriteAllText(path, std::string_view("\xFF\xFEh\0i\0", 6));
  EXPECT_EQ(ReadAllText(path), "hi");
  WriteAllText(path, "");
  EXPECT_EQ(ReadAllBytes(path).Size(), 0u);
  // Larger than one read, so the buffer must grow past the size hint's chunk.
  const std::string big(300'000, 'x');
  WriteAllText(path, big);
  EXPECT_EQ(ReadAllText(path), big);
  EXPECT_FALSE(ReadAllText("/proc/self/status").empty());  // reports a size of 0
}

TEST_F(Files, ReportsFailuresWithPathAndReason) {
  try {
    ReadAllBytes(At("missing.txt"));
    FAIL();
  } catch (const IoError& error) {
    // The path and the system's own reason are both part of the message, so the whole text is
    // compared.
    EXPECT_EQ(std::string(error.what()), "cannot open \"" + At("missing.txt") + "\": No such file or directory");
  }
  EXPECT_THROW(ReadAllBytes(root_), IoError);
  EXPECT_THROW(WriteAllText(At("no/such/folder/x"), "x"), IoError);
  EXPECT_THROW(FileSize(At("missing")), IoError);
  EXPECT_FALSE(TryReadAllBytes(At("missing")).has_value());
  EXPECT_FALSE(TryReadAllText(At("missing")).has_value());
  EXPECT_FALSE(TryWriteAllBytes(At("no/such/x"), Bytes{1}));
  EXPECT_TRUE(TryWriteAllBytes(At("x"), Bytes{1}));
  EXPECT_EQ(TryReadAllText(At("x")), std::string("\x01"));
}

TEST_F(Files, ReplacesAtomicallyAndLeavesNothingBeside) {
  const std::string path = At("state.json");
  WriteFileAtomically(path, "old");
  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadAllText(path), "new");
  // Listing the folder proves that two replacements left no temporary file next to the target.
  EXPECT_EQ(ListFiles(root_), std::vector<std::string>{path});
  EXPECT_THROW(WriteFileAtomically(At("missing/state.json"), "x"), IoError);
  EXPECT_FALSE(TryWriteFileAtomically(At("missing/state.json"), Bytes{1}));
  // A folder in the way: the rename fails and the written temporary goes again.
  CreateDirectories(At("taken"));
  // A folder cannot be replaced by a file, so this fails late, after the content was written,
  // unlike the missing folder above.
  EXPECT_THROW(WriteFileAtomically(At("taken"), "x"), IoError);
  EXPECT_EQ(ListFiles(root_), std::vector<std::string>{path});
}

TEST_F(Files, ListsFoldersByPatternAndDepth) {
  CreateDirectories(At("logs/old/older"));
  CreateDirectories(At("logs/old"));  // already there: nothing happens
  // The names are created out of order to show that listings come back sorted, and d.LOG is there
  // to show that patterns respect case.
  for (const char* name : {"logs/b.log", "logs/a.log", "logs/a.txt", "logs/old/c.log", "logs/old/older/d.LOG"}) {
    WriteAllText(At(name), "x");
  }
  const std::string logs = At("logs");
  EXPECT_EQ(ListFiles(logs), (std::vector<std::string>{At("logs/a.log"), At("logs/a.txt"), At("logs/b.log")}));
  EXPECT_EQ(ListFiles(logs, "*.log"), (std::vector<std::string>{At("logs/a.log"), At("logs/b.log")}));
  EXPECT_EQ(ListFiles(logs, "*", SearchDepth::AllFolders).size(), 5u);
  // The question mark takes exactly one character, and d.LOG is left out because of its case.
  EXPECT_EQ(ListFiles(logs, "?.log", SearchDepth::AllFolders),
            (std::vector<std::string>{At("logs/a.log"), At("logs/b.log"), At("logs/old/c.log")}));
  EXPECT_EQ(ListDirectories(logs, "*", SearchDepth::AllFolders),
            (std::vector<std::string>{At("logs/old"), At("logs/old/older")}));
  EXPECT_EQ(ListDirectories(logs), (std::vector<std::string>{At("logs/old")}));
  EXPECT_THROW(ListFiles(At("missing")), IoError);
  EXPECT_TRUE(DirectoryExists(logs));
  EXPECT_FALSE(FileExists(logs));
  EXPECT_TRUE(FileExists(At("logs/a.log")));

  // The result tells whether there was something to delete, so a repeated call returns false and
  // does not throw.
  EXPECT_TRUE(DeleteFile(At("logs/a.log")));
  EXPECT_FALSE(DeleteFile(At("logs/a.log")));
  EXPECT_TRUE(DeleteDirectory(At("logs/old")));
  EXPECT_FALSE(DeleteDirectory(At("logs/old")));
  // A plain file under that name is an error, unlike a missing folder, which gives false.
  EXPECT_THROW(DeleteDirectory(At("logs/b.log")), IoError);
}

TEST(FilePatterns, MatchStarsAndQuestionMarks) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"a.log", "*", true},      {"a.log", "*.log", true},  {"a.log.txt", "*.log", false}, {"", "*", true},
      {"ab", "a?", true},        {"a", "a?", false},        {"\u4e2d.log", "?.log", true}, {"aXbXc", "a*b*c", true},
      {"abc", "a*b*c*d", false}, {"x.LOG", "*.log", false},
  };
  // The name comes first and the pattern second. In the table, a.log.txt fails *.log because the
  // pattern must cover the whole name, and a Chinese character of three UTF-8 bytes counts as one
  // for the question mark.
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST_F(Files, CopiesAndMovesWithoutClobbering) {
  WriteAllText(At("a"), "A");
  WriteAllText(At("b"), "B");
  // Without IfExists::Replace an existing target makes the copy fail.
  EXPECT_THROW(CopyFile(At("a"), At("b")), IoError);
  CopyFile(At("a"), At("b"), IfExists::Replace);
  EXPECT_EQ(ReadAllText(At("b")), "A");
  CopyFile(At("a"), At("c"));
  EXPECT_THROW(MoveFile(At("a"), At("c")), IoError);
  EXPECT_EQ(ReadAllText(At("c")), "A");
  WriteAllText(At("a"), "moved");
  MoveFile(At("a"), At("c"), IfExists::Replace);
  EXPECT_FALSE(FileExists(At("a")));
  EXPECT_EQ(ReadAllText(At("c")), "moved");
  // The source was moved away just above, so this fails for a missing source, not for an existing
  // target.
  EXPECT_THROW(MoveFile(At("a"), At("d")), IoError);
}

TEST_F(Files, ReadsModificationTimes) {
  // Five seconds of slack on both sides absorb the difference between the system clock and the
  // file system's coarser timestamps.
  const DateTime before = DateTime::UtcNow().AddSeconds(-5);
  WriteAllText(At("t"), "x");
  const DateTime written = LastWriteTime(At("t"));
  EXPECT_EQ(written.Kind(), DateTimeKind::Utc);
  EXPECT_GT(written, before);
  EXPECT_LT(written, DateTime::UtcNow().AddSeconds(5));
  EXPECT_GT(LastAccessTime(At("t")), DateTime(2000, 1, 1));
}

TEST(FilePaths, JoinAndTakeApart) {
  EXPECT_EQ(JoinPath("a", "b"), "a/b");
  EXPECT_EQ(JoinPath("a/", "b"), "a/b");
  // An absolute second part replaces the first, and an empty part adds no separator.
  EXPECT_EQ(JoinPath("a", "/b"), "/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(JoinPath("a", ""), "a");
  EXPECT_EQ(JoinPath("a", "b", "c.txt"), "a/b/c.txt");
  EXPECT_EQ(FileName("a/b.txt"), "b.txt");
  EXPECT_EQ(FileName("b.txt"), "b.txt");
  EXPECT_EQ(FileName("a/"), "");
  EXPECT_EQ(FileNameWithoutExtension("a/b.tar.gz"), "b.tar");
  EXPECT_EQ(Extension("a/b.tar.gz"), ".gz");
  // The dot belongs to the folder, so the search for an extension must stop at the last slash.
  EXPECT_EQ(Extension("a.d/b"), "");
  EXPECT_EQ(Extension("a/b."), "");
  EXPECT_EQ(ParentPath("a/b/c.txt"), "a/b");
  // The root keeps its slash; cutting it off would leave the empty text that stands for no parent.
  EXPECT_EQ(ParentPath("/c.txt"), "/");
  EXPECT_EQ(ParentPath("c.txt"), "");
}

}  // namespace
}  // namespace Orrin
