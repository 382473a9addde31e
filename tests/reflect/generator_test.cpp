// The generator as the build runs it, on small folders written here.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;
};

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("ORRIN_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "the tests run with ORRIN_SOURCE_DIR set";
    source_ = source;
    root_ = fs::path(::testing::TempDir()) /
            ("reflect_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "probe");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / "probe" / name) << text; }

  Outcome Generate() {
    std::string command = "/usr/bin/python3 " + (source_ / "tools/reflect/reflect.py").string() +
                          " --folder probe --dir " + (root_ / "probe").string() + " --root " + root_.string() +
                          " --include " + (source_ / "src").string() + " --output " + Output().string() + " 2>&1";
    Outcome run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
    run.status = pclose(pipe);
    return run;
  }
  fs::path Output() const { return root_ / "probe_tables.cpp"; }

  fs::path source_;
  fs::path root_;
};

constexpr const char* kHeader = R"(#pragma once
#include <string>
#include "core/reflect.h"
namespace Probe {
class Worker : public Orrin::Object {
  ORRIN_CLASS(Worker, Object);
 public:
  int Run(int times);
  int Inline() { HOOK(Inline); return 1; }
  NO_HOOK int Free();
};
}
)";

TEST_F(Generator, AMethodWithoutItsHookStopsGenerationNamingIt) {
  Write("worker.h", kHeader);
  Write("worker.cpp", R"(#include "probe/worker.h"
namespace Probe {
int Worker::Run(int times) {
  return times;  // no HOOK
}
int Worker::Free() { return 0; }
}
)");
  Outcome run = Generate();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("worker.cpp:3: error: Worker::Run"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("must begin with HOOK"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Free"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(Generator, AHookOverTheWrongArgumentsIsAFault) {
  Write("worker.h", kHeader);
  Write("worker.cpp", R"(#include "probe/worker.h"
namespace Probe {
int Worker::Run(int times) {
  HOOK(Run, 3);
  return times;
}
}
)");
  Outcome run = Generate();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("HOOK(Run, times)"), std::string::npos) << run.output;
}

// A hook-free class may share a hookable one's plain name; its definitions are told apart by the namespace they are
// written in or through, and the hookable one's are still checked however they are qualified.
TEST_F(Generator, DefinitionsBelongToTheClassTheirQualifierNames) {
  Write("worker.h", kHeader);
  Write("twin.h", R"(#pragma once
#include "core/reflect.h"
namespace Other {
class NO_HOOKS Worker : public Orrin::Object {
  ORRIN_CLASS(Worker, Object);
 public:
  int Run(int times);
};
}
)");
  Write("twin.cpp", R"(#include "probe/twin.h"
#include "probe/worker.h"
namespace Other {
int Worker::Run(int times) { return times; }
}
int Probe::Worker::Free() { return 0; }
)");
  Write("worker.cpp", R"(#include "probe/worker.h"
using namespace Probe;
int Worker::Run(int times) {
  return times;
}
)");
  Write("alias.cpp", R"(#include "probe/worker.h"
using Hidden = Probe::Worker;
int Hidden::Run(int times) { return times; }
)");
  Outcome run = Generate();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("worker.cpp:3: error: Worker::Run"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("alias.cpp:3: error: Hidden::Run"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("twin.cpp"), std::string::npos) << run.output;
  fs::remove(root_ / "probe" / "alias.cpp");

  Write("worker.cpp", R"(#include "probe/worker.h"
int ::Probe::Worker::Run(int times) {
  HOOK(Run, times);
  return times;
}
)");
  run = Generate();
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(Generator, AReachableMemberOfAnUnboundTypeIsAFault) {
  Write("holder.h", R"(#pragma once
#include <memory>
#include "core/reflect.h"
namespace Probe {
class NO_HOOKS Holder : public Orrin::Object {
  ORRIN_CLASS(Holder, Object);
 public:
  std::unique_ptr<int> owned;
  HOST_ONLY std::unique_ptr<int> hidden;
};
}
)");
  Outcome run = Generate();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("holder.h:8: error: field Probe::Holder::owned"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("hidden"), std::string::npos) << run.output;
}

TEST_F(Generator, RewritesNothingThatDidNotChange) {
  Write("plain.h", "#pragma once\nnamespace Probe { struct Plain { int x; }; }\n");
  ASSERT_EQ(Generate().status, 0);
  auto written = fs::last_write_time(Output());
  fs::last_write_time(Output(), written - std::chrono::hours(1));
  auto backdated = fs::last_write_time(Output());
  ASSERT_EQ(Generate().status, 0);
  EXPECT_EQ(fs::last_write_time(Output()), backdated);
  Write("enums.h", "#pragma once\nnamespace Probe { enum class Side { Left, Right }; }\n");
  ASSERT_EQ(Generate().status, 0);
  EXPECT_NE(fs::last_write_time(Output()), backdated);
}

}  // namespace
