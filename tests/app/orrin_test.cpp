// The client's contract on its command line: options, exit codes and a clean end however it is asked to end.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/peers.h"

namespace {

struct Ended {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OrrinProgram : public ::testing::Test {
 protected:
  OrrinProgram() : folder_(std::filesystem::temp_directory_path() / ("orrin-test-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(package_);
    std::ofstream(package_ / "settings.json") << R"({"version": "1.2.3", "productName": "Test"})";
  }
  ~OrrinProgram() override { std::filesystem::remove_all(folder_); }

  /// Starts the program with `arguments`, its output going to files; returns its process id.
  pid_t Start(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
      const int out = open((folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open((folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(ORRIN_PROGRAM)};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(ORRIN_PROGRAM, argv.data());
      _exit(127);
    }
    return child;
  }

  /// Waits for the program, at most a generous while; a program that hangs fails the test and is killed.
  Ended Finish(pid_t child) {
    Ended run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "the program did not end";
        return run;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = Slurp(folder_ / "out");
    run.err = Slurp(folder_ / "err");
    return run;
  }

  Ended Exec(const std::vector<std::string>& arguments) { return Finish(Start(arguments)); }

  std::vector<std::string> Playing(std::vector<std::string> more) {
    std::vector<std::string> arguments{"--package", package_.string(), "--data", data_.string(), "--headless"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  std::filesystem::path folder_;
  std::filesystem::path package_ = folder_ / "package";
  std::filesystem::path data_ = folder_ / "data";
};

TEST_F(OrrinProgram, SaysHowToUseItAndWhichVersionItIs) {
  const Ended help = Exec({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option :
       {"--package", "--data", "--headless", "--size", "--step", "--frames", "--screenshot", "--set"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const Ended version = Exec({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("orrin ", 0), 0u) << version.out;
}

TEST_F(OrrinProgram, ABadOptionOrAFolderThatIsNoPackageEndsWithOneLineAndTwo) {
  std::filesystem::create_directories(folder_ / "empty");
  const std::vector<std::vector<std::string>> bad = {
      {"--package", package_.string()},
      Playing({"--bogus"}),
      Playing({"--size", "12"}),
      Playing({"--step", "-1"}),
      Playing({"--frames", "x"}),
      Playing({"--set", "novalue"}),
      {"--package", (folder_ / "missing").string(), "--data", data_.string()},
      {"--package", (folder_ / "empty").string(), "--data", data_.string()},
  };
  for (const std::vector<std::string>& arguments : bad) {
    const Ended run = Exec(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.back();
    EXPECT_EQ(run.err.rfind("orrin: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(OrrinProgram, RunsItsFramesHeadlessAndQuitsCleanly) {
  const std::filesystem::path shot = folder_ / "shot.png";
  const Ended run = Exec(Playing(
      {"--step", "0.02", "--frames", "5", "--size", "640x360", "--set", "version=9", "--screenshot", shot.string()}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(data_)) << "the data folder is made when missing";
  EXPECT_EQ(Slurp(shot).substr(0, 4), "\x89PNG") << "the last frame, as a picture";
}

// On a display, the frames are drawn on the window's own context; one that does not become current is an error in
// the log.
TEST_F(OrrinProgram, PlaysInAWindowOnADisplayAndQuitsCleanly) {
  Orrin::Testing::VirtualDisplay display;
  const std::filesystem::path shot = folder_ / "shot.png";
  const Ended run = Exec({"--package", package_.string(), "--data", data_.string(), "--step", "0.02", "--frames", "5",
                          "--screenshot", shot.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* drawing : {"[Error] Graphics", "[Error] Window"})
    EXPECT_EQ(run.err.find(drawing), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(shot).substr(0, 4), "\x89PNG");
}

// A driver that offers OpenGL ES 2 at most, as Mesa does when told to: one line and exit 2, never a black window
// with the game running behind it.
TEST_F(OrrinProgram, AWindowWithoutAnOpenGlEs3ContextEndsWithOneLineAndTwo) {
  Orrin::Testing::VirtualDisplay display;
  ::setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
  const Ended run = Exec({"--package", package_.string(), "--data", data_.string(), "--step", "0.02"});
  ::unsetenv("MESA_GLES_VERSION_OVERRIDE");
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.err.rfind("orrin: no OpenGL ES 3 context on the window", 0), 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST_F(OrrinProgram, SigintAndSigtermEndItCleanly) {
  for (const int signal : {SIGINT, SIGTERM}) {
    std::filesystem::remove_all(data_);
    const pid_t child = Start(Playing({}));
    // A signal at any moment after main() begins must end it cleanly; the program makes its data folder after taking
    // its signals, so waiting for the folder (however slow a sanitized start is) makes the test mean more than a
    // signal before main().
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(data_) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, signal);
    const Ended run = Finish(child);
    EXPECT_EQ(run.exitCode, 0) << "signal " << signal << ": " << run.err;
  }
}

}  // namespace
