// The generator as the build runs it, on small folders written here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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
    // Named by the process as well, for two builds may run the same test at once.
    root_ = fs::path(::testing::TempDir()) /
            ("reflect_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "probe");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / "probe" / name) << text; }

  // The generator, which reads the headers, and the hook checks of the folder's files, which read what the generator
  // recorded of them; Build() runs both as the build does, the check once the tables are made.
  Outcome Generate() {
    return Run("reflect.py --folder probe --dir " + Probe() + " --root " + root_.string() + " --include " +
               (source_ / "src").string() + " --units " + Unit("").string() + " --registration " + Output().string() +
               " --index " + Index().string() + " --hooked " + Record().string() + " --depfile " + Depfile().string());
  }
  Outcome Check() {
    return Run("check.py --folder probe --dir " + Probe() + " --hooked " + Record().string() + " --stamp " +
               Stamp().string() + " --include " + root_.string() + " --include " + (source_ / "src").string());
  }
  Outcome Build() {
    Outcome run = Generate();
    if (run.status != 0) return run;
    Outcome check = Check();
    return {check.status, run.output + check.output};
  }
  Outcome Run(const std::string& tool) {
    std::string command = "/usr/bin/python3 " + (source_ / "tools/reflect").string() + "/" + tool + " 2>&1";
    Outcome run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
    run.status = pclose(pipe);
    return run;
  }
  std::string Probe() const { return (root_ / "probe").string(); }
  // The registration, the unit of a header, and the index of the script surface.
  fs::path Output() const { return root_ / "out" / "probe.cpp"; }
  fs::path Unit(const std::string& header) const { return root_ / "out" / "probe" / header; }
  fs::path Index() const { return root_ / "out" / "probe.txt"; }
  // What the generator records for the check, the files it was made from, and the check's mark of a pass.
  fs::path Record() const { return root_ / "out" / "probe.hooks.json"; }
  fs::path Depfile() const { return root_ / "out" / "probe.d"; }
  fs::path Stamp() const { return root_ / "out" / "probe.checked"; }
  std::string Read(const fs::path& path) const {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The text with each wrapped entry joined onto one line: a line that ends with a comma goes on in the next.
  static std::string Unwrapped(const std::string& text) {
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n' || i == 0 || text[i - 1] != ',') {
        joined += text[i];
        continue;
      }
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      joined += ' ';
    }
    return joined;
  }
  // Moves a file's time an hour back, so that a rewrite shows whatever the clock's resolution.
  fs::file_time_type Backdate(const fs::path& path) const {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    return fs::last_write_time(path);
  }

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

// A definition inside its class is checked by the generator, which then writes nothing; one in a .cpp file by the
// check, which reads that file itself, so the generator neither reads it nor depends on it.
TEST_F(Generator, AMethodWithoutItsHookFailsNamingIt) {
  std::string unhooked = kHeader;
  unhooked.replace(unhooked.find("HOOK(Inline); "), 14, "");
  Write("worker.h", unhooked);
  Outcome run = Generate();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(
      run.output.find("worker.h:9: error: Probe::Worker::Inline: a method of a hookable class must begin with HOOK"),
      std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(Output()));
  EXPECT_FALSE(fs::exists(Unit("worker.cpp")));
  EXPECT_FALSE(fs::exists(Record()));

  Write("worker.h", kHeader);
  Write("worker.cpp", R"(#include "probe/worker.h"
namespace Probe {
int Worker::Run(int times) {
  return times;  // no HOOK
}
int Worker::Free() { return 0; }
}
)");
  run = Generate();
  ASSERT_EQ(run.status, 0) << run.output;
  std::string depfile = Read(Depfile());
  EXPECT_NE(depfile.find("probe/worker.h"), std::string::npos) << depfile;
  EXPECT_EQ(depfile.find("worker.cpp"), std::string::npos) << depfile;
  run = Check();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("worker.cpp:3: error: Worker::Run"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("must begin with HOOK"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Free"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(Stamp()));

  auto recordTime = Backdate(Record());
  Write("worker.cpp", R"(#include "probe/worker.h"
namespace Probe {
int Worker::Run(int times) {
  HOOK(Run, times);
  return times;
}
}
)");
  run = Check();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(Stamp()));
  ASSERT_EQ(Generate().status, 0);
  EXPECT_EQ(fs::last_write_time(Record()), recordTime) << "the same headers, the same record";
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
  Outcome run = Build();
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
  Outcome run = Build();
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
  run = Build();
  EXPECT_EQ(run.status, 0) << run.output;
}

// An error that leaves a destructor or a noexcept function ends the process, so whatever there can reach a hook,
// directly, through the folder's own functions or as its own HOOK, first opens the scope that logs a hook's error.
TEST_F(Generator, WhatMustNotThrowOpensTheHookScopeBeforeReachingAHook) {
  Write("worker.h", R"(#pragma once
#include "core/reflect.h"
namespace Probe {
class Worker : public Orrin::Object {
  ORRIN_CLASS(Worker, Object);
 public:
  ~Worker() override;
  int Run(int times);
  void Halt() noexcept;
  void Pause() noexcept { HOOK(Pause); }
  NO_HOOK int Free();
};
}
)");
  Write("worker.cpp", R"(#include "probe/worker.h"
namespace Probe {
Worker::~Worker() { Free(); }
int Worker::Run(int times) {
  HOOK(Run, times);
  return times;
}
int Worker::Free() { return Run(0); }
void Worker::Halt() noexcept {
  const Orrin::HookErrorsLogged hookErrors;
  HOOK(Halt);
}
struct Finish {
  Worker& worker;
  ~Finish() { worker.Run(2); }
};
struct Quiet {
  Worker& worker;
  ~Quiet() {
    const Orrin::HookErrorsLogged hookErrors;
    worker.Run(3);
  }
};
struct Count {
  int Run(int times) { return times; }
  ~Count() { Run(1); }
};
void Stop(Worker& worker) noexcept { worker.Free(); }
void Idle(Worker& worker) noexcept { (void)worker; }
}
)");
  Outcome run = Build();
  EXPECT_NE(run.status, 0);
  for (const char* fault : {"worker.cpp:3: error: ~Worker must not throw but can reach a hook through Free: begin it "
                            "with `const HookErrorsLogged hookErrors;`",
                            "worker.cpp:15: error: ~Finish must not throw but can reach a hook through Run",
                            "worker.cpp:28: error: Stop must not throw but can reach a hook through Free",
                            "worker.h:10: error: Pause must not throw but can reach a hook through its HOOK"}) {
    EXPECT_NE(run.output.find(fault), std::string::npos) << fault << "\n" << run.output;
  }
  for (const char* fine : {"Halt", "Quiet", "Count", "Idle", "must begin with HOOK"}) {
    EXPECT_EQ(run.output.find(fine), std::string::npos) << fine << "\n" << run.output;
  }
}

// What a body calls may be hooked in a folder it includes from, which the check learns from that folder's HOOK lines.
TEST_F(Generator, WhatMustNotThrowMayReachTheHooksOfAFolderItIncludesFrom) {
  fs::create_directories(root_ / "lower");
  std::ofstream(root_ / "lower" / "gauge.h")
      << "#pragma once\nnamespace Lower {\nstruct Gauge {\n  void Refresh();\n};\n}\n";
  auto gauge = [&](const std::string& body) {
    std::ofstream(root_ / "lower" / "gauge.cpp")
        << "#include \"lower/gauge.h\"\nvoid Lower::Gauge::Refresh() {" << body << "}\n";
  };
  gauge("");
  Write("worker.h", kHeader);
  Write("worker.cpp", R"(#include "probe/worker.h"
#include "lower/gauge.h"
namespace Probe {
int Worker::Run(int times) {
  HOOK(Run, times);
  return times;
}
int Worker::Free() { return 0; }
void Stop(Lower::Gauge& gauge) noexcept { gauge.Refresh(); }
}
)");
  Outcome run = Build();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(Stamp()));

  gauge(" HOOK(Refresh); ");
  run = Check();
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("worker.cpp:9: error: Stop must not throw but can reach a hook through Refresh"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(Stamp()));
}

// A hook slot is keyed by the types its method takes, spelled plainly wherever the spelling is certain.
TEST_F(Generator, HookSlotsAreKeyedByTheTypesTheirMethodTakes) {
  Write("teller.h", R"(#pragma once
#include <string>
#include "core/reflect.h"
namespace Probe {
class Teller : public Orrin::Object {
  ORRIN_CLASS(Teller, Object);
 public:
  void Tell(const std::string& text, int times) { HOOK(Tell, text, times); }
  void Say(const char* text) { HOOK(Say, text); }
};
}
)");
  Outcome run = Generate();
  ASSERT_EQ(run.status, 0) << run.output;
  std::string unit = Read(Unit("teller.cpp"));
  for (const char* slot : {"&kHookSlot<::Probe::Teller, \"Tell\", ::std::basic_string<char>, int>",
                           "&kHookSlot<::Probe::Teller, \"Say\", std::remove_cvref_t<const char *>>"}) {
    EXPECT_NE(unit.find(slot), std::string::npos) << slot << "\n" << unit;
  }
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

// Instances of one name in two namespaces each have their own member types.
TEST_F(Generator, InstancesOfOneNameInTwoNamespacesKeepTheirOwnMemberTypes) {
  Write("config.h", R"(#pragma once
#include "core/reflect.h"
namespace Probe {
template <class T>
class NO_HOOKS Config : public Orrin::Object {
  ORRIN_CLASS(Config, Object);
 public:
  Config() = default;
  Orrin::Ref<T> config;
};
}
namespace Probe::Left {
class NO_HOOKS Leaf : public Orrin::Object {
  ORRIN_CLASS(Leaf, Object);
};
ORRIN_INSTANCE(Asset, Probe::Config<Leaf>);
}
namespace Probe::Right {
class NO_HOOKS Stem : public Orrin::Object {
  ORRIN_CLASS(Stem, Object);
};
ORRIN_INSTANCE(Asset, Probe::Config<Stem>);
}
)");
  Outcome run = Generate();
  ASSERT_EQ(run.status, 0) << run.output;
  std::string unit = Unwrapped(Read(Unit("config.cpp")));
  for (const char* field : {".name = \"Probe.Left.Leaf\", .cpp = &typeid(::Orrin::Ref<::Probe::Left::Leaf>)",
                            ".name = \"Probe.Right.Stem\", .cpp = &typeid(::Orrin::Ref<::Probe::Right::Stem>)"}) {
    EXPECT_NE(unit.find(field), std::string::npos) << "the type of one Asset's config field: " << field << "\n" << unit;
  }
}

constexpr const char* kPlayer = R"(#pragma once
#include <string>
#include "core/reflect.h"
namespace Probe {
class NO_HOOKS Player : public Orrin::Object {
  ORRIN_CLASS(Player, Object);
 public:
  float speed = 1.0f;
  std::string Name() const;
 private:
  int secret = 0;
  void Reset();
};
class NO_HOOKS REACH_PUBLIC Card : public Orrin::Object {
  ORRIN_CLASS(Card, Object);
 private:
  STORED int hidden = 0;
};
}
)";

// Each header has a unit of its own, every entry under its declaration and place; an edit rewrites the
// units of the headers it touched, and the registration only when the set of classes changes.
TEST_F(Generator, AnEditRewritesTheUnitsOfItsHeaderAlone) {
  Write("player.h", kPlayer);
  Write("side.h", "#pragma once\nnamespace Probe { enum class Side { Left, Right }; }\n");
  Write("plain.h", "#pragma once\nnamespace Probe { struct Plain { int x; }; }\n");
  Outcome run = Generate();
  ASSERT_EQ(run.status, 0) << run.output;

  std::string player = Read(Unit("player.cpp"));
  EXPECT_NE(player.find("#include \"probe/player.h\"\n"), std::string::npos) << player;
  EXPECT_EQ(player.find("Side"), std::string::npos) << "another header's enumeration:\n" << player;
  std::string speed = "// float speed | " + (root_ / "probe" / "player.h").string() + ":8\n      {.name = \"speed\", ";
  EXPECT_NE(player.find(speed), std::string::npos) << player;
  std::string name = "// std::string Name() const | " + (root_ / "probe" / "player.h").string() + ":9\n";
  EXPECT_NE(player.find(name), std::string::npos) << player;
  EXPECT_NE(Read(Unit("side.cpp")).find("{\"Right\", 1},\n"), std::string::npos) << Read(Unit("side.cpp"));
  EXPECT_NE(Read(Unit("plain.cpp")).find("declares nothing"), std::string::npos);
  std::string registration = Read(Output());
  EXPECT_NE(registration.find("RegisterFolder(ReflectedTables_probe_player());"), std::string::npos) << registration;
  EXPECT_EQ(registration.find("plain"), std::string::npos) << registration;

  auto playerTime = Backdate(Unit("player.cpp"));
  auto sideTime = Backdate(Unit("side.cpp"));
  auto registrationTime = Backdate(Output());
  ASSERT_EQ(Generate().status, 0);
  EXPECT_EQ(fs::last_write_time(Unit("player.cpp")), playerTime);
  EXPECT_EQ(fs::last_write_time(Output()), registrationTime);

  Write("side.h", "#pragma once\n// Which way a card faces.\nnamespace Probe { enum class Side { Left, Right }; }\n");
  ASSERT_EQ(Generate().status, 0);
  EXPECT_NE(fs::last_write_time(Unit("side.cpp")), sideTime);
  EXPECT_EQ(fs::last_write_time(Unit("player.cpp")), playerTime);
  EXPECT_EQ(fs::last_write_time(Output()), registrationTime) << "the same classes, the same registration";

  Write("plain.h", "#pragma once\nnamespace Probe { enum class Suit { Cups }; }\n");
  ASSERT_EQ(Generate().status, 0);
  EXPECT_NE(fs::last_write_time(Output()), registrationTime);
  EXPECT_EQ(fs::last_write_time(Unit("player.cpp")), playerTime);

  fs::remove(root_ / "probe" / "plain.h");
  ASSERT_EQ(Generate().status, 0);
  EXPECT_FALSE(fs::exists(Unit("plain.cpp"))) << "the unit of a header that is gone";
}

// Entries name only the members they set, and keep to the line width: one too long for a line goes on under its first
// member, and only a member longer than the width runs past it.
TEST_F(Generator, EntriesNameWhatTheySetWithinTheLineWidth) {
  Write("player.h", kPlayer);
  ASSERT_EQ(Generate().status, 0);
  std::string unit = Read(Unit("player.cpp"));
  std::istringstream lines(unit);
  bool wrapped = false;
  for (std::string line; std::getline(lines, line);) {
    size_t start = line.find_first_not_of(' ');
    bool entry = line.find("{.") != std::string::npos || (start != std::string::npos && line[start] == '.');
    if (!entry) continue;
    wrapped = wrapped || line.back() == ',';
    EXPECT_TRUE(line.size() <= 120 || line.find(", .") == std::string::npos) << "too wide:\n" << line;
    for (const char* unset :
         {"= nullptr", "= {}", "= false", "= 0,", "= 0}", "MemberFlags::kNone", "ClassInfo::kNone"}) {
      EXPECT_EQ(line.find(unset), std::string::npos) << "a member left at its default:\n" << line;
    }
  }
  EXPECT_TRUE(wrapped) << "no entry of the probe is long enough to wrap:\n" << unit;
  std::string speed = Unwrapped(unit);
  speed = speed.substr(speed.find("{.name = \"speed\""));
  EXPECT_EQ(speed.substr(0, speed.find("},") + 2),
            "{.name = \"speed\", .type = &t0, .flags = MemberFlags::kScript | MemberFlags::kStored, "
            ".read = &Player_speed_read, .write = &Player_speed_write, .address = &Player_speed_address},");
}

// The index names each class's place, reach and hook slots, and the private and protected members scripts reach.
TEST_F(Generator, TheIndexNamesThePrivateMembersThatScriptsReach) {
  Write("player.h", kPlayer);
  ASSERT_EQ(Generate().status, 0);
  std::string index = Read(Index());
  std::string header = (root_ / "probe" / "player.h").string();
  auto line = [&](const std::string& name) {
    size_t start = index.find("  " + name + " ");
    return start == std::string::npos ? std::string() : index.substr(start, index.find('\n', start) - start);
  };
  std::string player = line("Probe.Player");
  EXPECT_NE(player.find(header + ":5"), std::string::npos) << index;
  EXPECT_NE(player.find(" all "), std::string::npos) << player;
  EXPECT_NE(player.find("secret, Reset"), std::string::npos) << player;
  EXPECT_EQ(player.find("speed"), std::string::npos) << player;
  std::string card = line("Probe.Card");
  EXPECT_NE(card.find(" public "), std::string::npos) << index;
  EXPECT_EQ(card.find("hidden"), std::string::npos) << "stored, but not reached by scripts: " << card;
}

}  // namespace
