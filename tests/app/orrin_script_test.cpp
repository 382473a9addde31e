// orrin-script's contract with the tests that it runs: exit codes, output streams, arguments and frames.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the orrin-script program as a child process and checks what it leaves behind: its exit
// code, its two output streams and its folders. A test writes a Lua file into the fixture's
// folder, starts the program on it through the shell and compares the outcome; where the script
// prints paths or sizes, its output is first split into names and values. The signal test forks
// for itself instead, because it has to act while the child is still running. The folder lasts for
// one test, and a later run in the same test overwrites the captured streams of the one before.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OrrinScript : public ::testing::Test {
 protected:
  // The process id keeps test processes that run side by side out of each other's folders.
  OrrinScript()
      : folder_(std::filesystem::temp_directory_path() / ("orrin-script-test-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
  }
  ~OrrinScript() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // a run is started on it.
    std::ofstream(folder_ / name) << text;
    return (folder_ / name).string();
  }

  const std::filesystem::path& Folder() const { return folder_; }

  // The shell splits `arguments` at spaces: "--size 12" arrives as two arguments and "" as none.
  // Nothing is quoted, so paths and options must be free of characters that mean something to the
  // shell.
  Outcome Start(const std::string& arguments) {
    std::string out = (folder_ / "out.txt").string(), err = (folder_ / "err.txt").string();
    std::string command = std::string(ORRIN_SCRIPT_PROGRAM) + " " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    // The streams are read only after the program has ended. An exit code of -1 stands for an end
    // that was not a normal exit.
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
  // What follows the script's path belongs to the script, even when it looks like an option:
  // "--two" must arrive as arg[2].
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

  // A file that does not compile also counts as a script error, 1, unlike a file that is missing,
  // which is 2.
  EXPECT_EQ(Start(Write("syntax.lua", "local x =\n")).exitCode, 1);
}

TEST_F(OrrinScript, StopsAfterTheFrameLimitAndRejectsBadOptions) {
  std::string forever = Write("forever.lua", "while true do coroutine.yield() end\n");
  Outcome limited = Start("--step 0.02 --frames 5 " + forever);
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_NE(limited.err.find("5 frames"), std::string::npos) << limited.err;

  const char* badOptions[] = {"--bogus", "--size 12", "--set novalue", "--step -1"};
  std::vector<std::string> bads(std::begin(badOptions), std::end(badOptions));
  // A script that exists follows each bad option, so the option is the only reason left to refuse
  // the run.
  for (std::string& bad : bads) bad.append(" ").append(forever);
  // Added after the loop so that no script is appended: the first names only a missing file, the
  // second passes no arguments at all.
  bads.push_back("missing-file.lua");
  bads.push_back("");
  for (const std::string& bad : bads) {
    Outcome run = Start(bad);
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << bad << ": " << run.err;
  }
}

/// The value of each "NAME<tab>VALUE" line of `out`.
std::map<std::string, std::string> Printed(const std::string& out) {
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Only the first tab splits the line, so a value may hold more of them; a line without one is
    // skipped, and a repeated name keeps its last value.
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) values[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return values;
}

// The file logger writes under the persistent folder; the script logs a line and waits, on the wall clock, until the
// logger has written it.
constexpr const char* kFileLogging = R"(
  local logger = Host.Orrin.Base.LogDebug.Instance
  print("root", logger:GetLogFileRootPath())
  logger.EnableLogFile = true
  logger:PushLog("a line for the file", "", 0)
  local deadline = os.time() + 20
  while not logger:GetCurrentLogFilePath() and os.time() < deadline do coroutine.yield() end
  local file = assert(io.open(assert(logger:GetCurrentLogFilePath(), "no log file was opened"), "rb"))
  print("file", logger:GetCurrentLogFilePath())
  print("bytes", #file:read("a"))
  file:close()
)";

TEST_F(OrrinScript, ARunWithoutDataStoresInAFreshTemporaryFolderThatGoesWithIt) {
  const std::string file = Write("logs.lua", kFileLogging);
  Outcome run = Start("--step 0.02 " + file);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> printed = Printed(run.out);
  const std::string prefix = (std::filesystem::temp_directory_path() / "orrin-script-").string();
  // rfind with position 0 can match only at the start, which makes this a "begins with" test. A
  // name that was never printed gives "" and fails here.
  ASSERT_EQ(printed["root"].rfind(prefix, 0), 0u) << printed["root"];
  // Cuts the path at the first slash after the prefix: "/tmp/orrin-script-ab/logs" gives
  // "/tmp/orrin-script-ab". Without a further slash the whole path is kept.
  const std::string scratch = printed["root"].substr(0, printed["root"].find('/', prefix.size()));
  EXPECT_EQ(printed["file"].rfind(scratch + "/", 0), 0u) << printed["file"];
  EXPECT_NE(printed["bytes"], "0") << "the log file was written during the run";
  EXPECT_FALSE(std::filesystem::exists(scratch)) << "removed at exit";
  EXPECT_NE(run.err.find("the persistent folder is the fresh temporary " + scratch + ", removed at exit"),
            std::string::npos)
      << run.err;

  // A folder named with --data is the run's, and stays.
  const std::filesystem::path data = Folder() / "data";
  run = Start("--step 0.02 --data " + data.string() + " " + file);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  printed = Printed(run.out);
  EXPECT_EQ(printed["root"].rfind(data.string() + "/", 0), 0u) << printed["root"];
  EXPECT_TRUE(std::filesystem::exists(printed["file"]));
  EXPECT_EQ(run.err.find("temporary"), std::string::npos) << run.err;
}

// The writer thread sleeps between batches, so all but its first batch is still buffered when the script leaves.
constexpr const char* kExitWhileLogging = R"(
  local logger = Host.Orrin.Base.LogDebug.Instance
  print("root", logger:GetLogFileRootPath())
  logger.EnableLogFile = true
  logger.MAX_CACHED_COUNT = 10000
  for i = 1, 5000 do logger:PushLog("line " .. i, "", 0) end
  os.exit(3)
)";

TEST_F(OrrinScript, OsExitEndsTheRunWithItsCodeAndTheLogWholeBeforeTheScratchFolderGoes) {
  const std::string file = Write("exit.lua", kExitWhileLogging);
  // The script leaves with 3 because 0, 1 and 2 are codes the program also ends with by itself.
  Outcome run = Start("--step 0.02 " + file);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const std::string root = Printed(run.out)["root"];
  const std::string prefix = (std::filesystem::temp_directory_path() / "orrin-script-").string();
  ASSERT_EQ(root.rfind(prefix, 0), 0u) << root;
  EXPECT_FALSE(std::filesystem::exists(root.substr(0, root.find('/', prefix.size())))) << "removed at exit";

  const std::filesystem::path data = Folder() / "data";
  // The log's text can be checked only in a folder that outlives the run, hence the second run
  // with --data.
  run = Start("--step 0.02 --data " + data.string() + " " + file);
  EXPECT_EQ(run.exitCode, 3) << run.err;
  std::string logged;
  for (const auto& entry : std::filesystem::directory_iterator(Printed(run.out)["root"])) logged += Slurp(entry.path());
  EXPECT_NE(logged.find("line 1\n"), std::string::npos);
  EXPECT_NE(logged.find("line 5000\n"), std::string::npos) << "the last line before the exit is written";

  // The codes of Lua's own os.exit; anything else is the script's error.
  for (const auto& [argument, code] : std::vector<std::pair<std::string, int>>{{"", 0}, {"true", 0}, {"false", 1}}) {
    EXPECT_EQ(Start("--step 0.02 " + Write("code.lua", "os.exit(" + argument + ")")).exitCode, code) << argument;
  }
  run = Start("--step 0.02 " + Write("bad.lua", "os.exit({})"));
  EXPECT_EQ(run.exitCode, 1);
  // os.exit(false) ends with 1 as well, so the message is what shows that the argument was
  // refused.
  EXPECT_NE(run.err.find("bad argument #1 to 'exit'"), std::string::npos) << run.err;
}

TEST_F(OrrinScript, AStopSignalEndsABareRunByThatSignalAndItsScratchFolderGoes) {
  // The run says where its folder is, and then runs until it is stopped.
  const std::string file = Write("waits.lua", R"(
    print("root", Host.Orrin.Base.LogDebug.Instance:GetLogFileRootPath())
    while true do coroutine.yield() end
  )");
  const std::string prefix = (std::filesystem::temp_directory_path() / "orrin-script-").string();
  for (const int signal : {SIGTERM, SIGINT}) {
    // Reading the script's first line from a pipe makes the test wait until the run has its
    // folder, without guessing at a delay.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string err = (Folder() / "err.txt").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child replaces itself with the program directly, with no shell between, so `child` is
    // the process to signal and its wait status is the program's own. If the program cannot be
    // started, _exit ends the copy without running the test's cleanup.
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
      ::execl(ORRIN_SCRIPT_PROGRAM, ORRIN_SCRIPT_PROGRAM, file.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its writing end, so fgets returns null if the child dies without
    // printing, instead of waiting forever.
    FILE* printed = ::fdopen(out[0], "r");
    std::array<char, 4096> line{};
    const bool said = std::fgets(line.data(), line.size(), printed) != nullptr;
    const std::string root = Printed(line.data())["root"];
    // Stays empty unless the printed path has the expected prefix, so the removal below cannot
    // reach a folder elsewhere.
    const std::string scratch = root.rfind(prefix, 0) == 0 ? root.substr(0, root.find('/', prefix.size())) : "";
    // Looked up before the signal but asserted only after the child is reaped and the pipe closed,
    // so a failure leaves no process running.
    const bool there = said && !scratch.empty() && std::filesystem::exists(scratch);
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(printed);
    ASSERT_TRUE(there) << "the run's folder, \"" << root << "\", was there before the signal: " << Slurp(err);
    // The run has to die by the signal itself; an ordinary exit with some code would not pass.
    // SIGTERM, for example, must show as signal 15.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": status " << status;
    EXPECT_FALSE(std::filesystem::exists(scratch)) << signal << ": " << scratch << " is left behind";
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);  // when it was
    EXPECT_NE(Slurp(err).find("orrin-script: stopped by signal " + std::to_string(signal)), std::string::npos)
        << Slurp(err);
  }
}

TEST_F(OrrinScript, ABareRunTakesItsSettingsFromTheCommandLine) {
  const std::string file = Write("memory.lua", "print(Host.Orrin.Script.Utility.GetSystemMemory())");
  // The number is arbitrary and comes back through the script's own call, which shows that the
  // setting reached the running program.
  const Outcome run = Start("--step 0.02 --set device.memory=1234 " + file);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1234\n");
}

}  // namespace
