// orrin-script's contract with the tests that it runs: exit codes, output streams, arguments and frames.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OrrinScript : public ::testing::Test {
 protected:
  OrrinScript()
      : folder_(std::filesystem::temp_directory_path() / ("orrin-script-test-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
  }
  ~OrrinScript() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
    return (folder_ / name).string();
  }

  Outcome Start(const std::string& arguments) {
    std::string out = (folder_ / "out.txt").string(), err = (folder_ / "err.txt").string();
    std::string command = std::string(ORRIN_SCRIPT_PROGRAM) + " " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

 private:
  std::filesystem::path folder_;
};

TEST_F(OrrinScript, ReturnsZeroWhenTheFileReturnsAndPrintsToStandardOutput) {
  std::string file = Write("ok.lua", R"(
    print("args", arg[1], arg[2])
    coroutine.yield()
    print("next frame")
  )");
  Outcome run = Start("--step 0.02 " + file + " one --two");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "args\tone\t--two\nnext frame\n");
}

TEST_F(OrrinScript, FailsWithTheTracebackOnAScriptError) {
  std::string file =
      Write("fail.lua", "local function broken() error('on purpose') end\ncoroutine.yield()\nbroken()\n");
  Outcome run = Start("--step 0.02 " + file);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("fail.lua:1: on purpose"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("stack traceback"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");

  EXPECT_EQ(Start(Write("syntax.lua", "local x =\n")).exitCode, 1);
}

TEST_F(OrrinScript, StopsAfterTheFrameLimitAndRejectsBadOptions) {
  std::string forever = Write("forever.lua", "while true do coroutine.yield() end\n");
  Outcome limited = Start("--step 0.02 --frames 5 " + forever);
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_NE(limited.err.find("5 frames"), std::string::npos) << limited.err;

  const char* badOptions[] = {"--bogus", "--size 12", "--set novalue", "--step -1"};
  std::vector<std::string> bads(std::begin(badOptions), std::end(badOptions));
  for (std::string& bad : bads) bad.append(" ").append(forever);
  bads.push_back("missing-file.lua");
  bads.push_back("");
  for (const std::string& bad : bads) {
    Outcome run = Start(bad);
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad << ": " << run.err;
  }
}

}  // namespace
