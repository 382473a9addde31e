// The behaviour-tree runtime on an agent class of its own.

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "ai/tree/workspace.h"

namespace BehaviourTree {
namespace {

using Orrin::New;
using Orrin::Ref;

// Open registers these names and numbers, so a tree may write Angry where a method takes a Mood.
enum class Mood { Calm = 0, Angry = 1 };

// Work, Note and Keep append to `notes`, from which a test reads which nodes ran and in what
// order. Ready, Count and Ratio feed conditions and leave no trace.
class Probe : public Agent {
 public:
  // The note comes before the answer, so a step that ends Running is recorded too. Each call takes
  // one answer from the front; with the queue empty it succeeds.
  TreeStatus Work() {
    notes.push_back("work");
    if (answers.empty()) return TreeStatus::Success;
    TreeStatus answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool Ready(int32_t n) { return n > 0; }
  int32_t Count() { return count; }
  float Ratio() { return 0.25f; }
  void Note(const std::string& text) { notes.push_back(text); }
  void Keep(uint32_t value, Mood mood) { notes.push_back(std::to_string(value) + "/" + std::to_string(int(mood))); }
  // Registered as a method so that a tree can halt its own agent in the middle of a pass.
  void Stop() { Halt(); }
  // The event bodies are empty because the tests watch the tree's `on` branches. The signatures
  // matter: they declare how many parameters a branch may bind and of which type.
  void Event_Poke(uint32_t who) {}
  void Event_Quiet() {}

  std::deque<TreeStatus> answers;
  std::vector<std::string> notes;
  int32_t count = 0;
};

// Holds references to the fixture's containers, which must outlive the workspace that owns this
// host.
class MemoryHost : public WorkspaceHost {
 public:
  MemoryHost(std::map<std::string, std::string>& files, std::vector<std::string>& problems, int& reads)
      : files_(files), problems_(problems), reads_(reads) {}
  // Counts every attempt, found or not, and leaves meta files out, so `reads` at 0 means that no
  // tree was even asked for.
  std::optional<std::string> ReadTreeFile(const std::string& path, const std::string& extension) override {
    ++reads_;
    return Read(path + extension);
  }
  std::optional<std::string> ReadMetaFile(const std::string& path, const std::string& extension) override {
    return Read(path + extension);
  }
  // `path` must come without a trailing slash, since one is added here. Texts follow the map's
  // order, a.meta before b.meta, and a folder without matches is reported as absent instead of as
  // an empty list.
  std::optional<std::vector<std::string>> ReadMetaFolder(const std::string& path,
                                                         const std::string& extension) override {
    std::vector<std::string> texts;
    for (const auto& [name, text] : files_) {
      if (name.starts_with(path + "/") && name.ends_with(extension)) texts.push_back(text);
    }
    if (texts.empty()) return std::nullopt;
    return texts;
  }
  void LogTrace(std::string_view text) override {}
  void LogProblem(std::string_view text) override { problems_.emplace_back(text); }

 private:
  std::optional<std::string> Read(const std::string& path) {
    auto found = files_.find(path);
    return found == files_.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
  std::map<std::string, std::string>& files_;
  std::vector<std::string>& problems_;
  int& reads_;
};

class TreeTest : public testing::Test {
 protected:
  void SetUp() override { files["trees/probe.meta"] = "(meta (version 1) (agents Probe))"; }

  // Each call builds a new workspace over the same files, so a test can change a file and open
  // again. A `meta` ending in a slash names a folder of meta files.
  Ref<Workspace> Open(const std::string& meta = "probe.meta") {
    auto workspace =
        New<Workspace>(Workspace::Settings{"trees", meta}, std::make_unique<MemoryHost>(files, problems, reads));
    auto probe = AgentClass::Of<Probe>("Probe");
    probe->AddEnumeration<Mood>("Mood", {{"Calm", 0}, {"Angry", 1}});
    probe->AddMethod("Work", &Probe::Work)
        .AddMethod("Ready", &Probe::Ready)
        .AddMethod("Count", &Probe::Count)
        .AddMethod("Ratio", &Probe::Ratio)
        .AddMethod("Note", &Probe::Note)
        .AddMethod("Keep", &Probe::Keep)
        .AddMethod("Stop", &Probe::Stop)
        .AddEvent("Event_Poke", &Probe::Event_Poke)
        .AddEvent("Event_Quiet", &Probe::Event_Quiet);
    workspace->Register(probe);
    return workspace;
  }

  /// An agent running `text` as the tree "t".
  Ref<Probe> Run(const std::string& text) {
    files["trees/t.tree"] = text;
    workspace = Open();
    auto agent = New<Probe>();
    workspace->Adopt(agent);
    Ref<Tree> tree = workspace->LoadTree("t");
    // The last problem is quoted only if there is one, as back() on an empty vector is undefined.
    EXPECT_TRUE(tree) << (problems.empty() ? "" : problems.back());
    EXPECT_TRUE(agent->SetTree(tree));
    return agent;
  }

  std::map<std::string, std::string> files;
  std::vector<std::string> problems;
  int reads = 0;
  // Declared last and so destroyed first, while the containers its host refers to still exist.
  Ref<Workspace> workspace;
};

TEST_F(TreeTest, RunningNodesResumeWhereTheyStopped) {
  auto agent = Run(R"((tree Probe
      (sequence
        (Note "start")            ; runs once per pass, not on resumed steps
        (selector (Ready 0) (Work))
        (Note "end"))))");
  // Ready 0 fails because 0 > 0 is false, so the selector goes on to Work. Steps two and three
  // resume there without a new "start", and the third answer, Success, lets the sequence reach
  // "end".
  agent->answers = {TreeStatus::Running, TreeStatus::Running, TreeStatus::Success};
  EXPECT_EQ(agent->Step(), TreeStatus::Running);
  EXPECT_EQ(agent->Step(), TreeStatus::Running);
  EXPECT_EQ(agent->Step(), TreeStatus::Success);
  EXPECT_EQ(agent->notes, (std::vector<std::string>{"start", "work", "work", "work", "end"}));
  agent->notes.clear();
  // One Running answer leaves a resume point in Work. After the reset the next step begins at
  // "start" again, and Work, its queue now empty, succeeds.
  agent->answers = {TreeStatus::Running};
  agent->Step();
  agent->ResetTree();  // forgets the resume point
  agent->Step();
  EXPECT_EQ(agent->notes, (std::vector<std::string>{"start", "work", "start", "work", "end"}));
}

TEST_F(TreeTest, ChecksCompareResultsWithTypedLiterals) {
  auto agent = Run(R"((tree Probe
      (selector
        (sequence (check (Count) >= 3) (Note "many"))
        (sequence (check (Ratio) < 0.5) (check (Ready 1) == true) (Note "few"))
        (Note "none"))))");
  // With count 0 the first check fails; 0.25 < 0.5 and Ready(1) then lead to "few". With count 3
  // the check 3 >= 3 holds, and the selector stops at "many".
  agent->Step();
  agent->count = 3;
  agent->Step();
  EXPECT_EQ(agent->notes, (std::vector<std::string>{"few", "many"}));
}

TEST_F(TreeTest, EventsRunAtOnceWithTheirParameter) {
  auto agent = Run(R"((tree Probe
      (on Event_Poke $who (Keep $who Angry) (Work))
      (on Event_Quiet (Note "quiet"))
      (Note "step")))");
  agent->answers = {TreeStatus::Running};  // behaviour of an event never resumes
  // The 7 becomes $who and the surplus text is dropped, giving "7/1". In the next event a text
  // stands where a number belongs: the branch still runs, with 0 for $who.
  agent->Raise("Event_Poke", {int64_t{7}, std::string("extra")});
  agent->Raise("Event_Poke", {std::string("not a number")});
  agent->Raise("Event_Quiet", {int64_t{1}});  // an argument it does not declare is ignored
  agent->Raise("Event_Unknown", {});
  EXPECT_EQ(agent->notes, (std::vector<std::string>{"7/1", "work", "0/1", "work", "quiet"}));
}

TEST_F(TreeTest, NoNodeRunsOnceTheAgentIsHalted) {
  auto agent = Run(R"((tree Probe
      (on Event_Quiet (Stop) (Note "after the stop"))
      (sequence (Note "before") (Stop) (Note "after"))))");
  // A halted agent answers Invalid, not Success, and the sequence ends right at Stop, so "after"
  // is missing from the notes.
  EXPECT_EQ(agent->Step(), TreeStatus::Invalid);
  agent->Raise("Event_Quiet");
  EXPECT_EQ(agent->notes, (std::vector<std::string>{"before"}));
}

TEST_F(TreeTest, TreesAreReadOnceAndSharedUntilTheWorkspaceCloses) {
  auto agent = Run("(tree Probe (Note \"x\"))");
  Ref<Tree> again = workspace->LoadTree("t");
  // The same object comes back, not an equal copy, and the file was read a single time.
  EXPECT_EQ(again, agent->CurrentTree());
  EXPECT_EQ(reads, 1);
  workspace->Close();
  EXPECT_FALSE(workspace->LoadTree("t"));  // its classes are gone
  agent->Step();                           // but the agent keeps its tree
  EXPECT_EQ(agent->notes, (std::vector<std::string>{"x"}));
}

TEST_F(TreeTest, BadTreesFailToLoadAndSayWhy) {
  struct Case {
    const char* text;
    const char* why;
  };
  // Each text holds one mistake, and `why` is a part of the expected message, not all of it.
  const Case cases[] = {
      {"(tree Probe (Note \"x\")", "is not closed"},
      {"(tree Probe (Fly))", "unknown method 'Fly' of Probe"},
      {"(tree Ghost (Note \"x\"))", "unknown agent class 'Ghost'"},
      {"(tree Probe (Ready))", "Ready takes 1 argument(s), not 0"},
      {"(tree Probe (Ready true))", "'true' is no int"},
      {"(tree Probe (Keep -1 Calm))", "'-1' is no uint"},
      {"(tree Probe (Keep 1 Sleepy))", "'Sleepy' is no Mood"},
      {"(tree Probe (Keep $who Calm))", "unknown parameter '$who'"},
      {"(tree Probe (on Event_Quiet $x (Note \"x\")))", "Event_Quiet has 0 parameter(s)"},
      {"(tree Probe (check (Note \"x\") == 1))", "Note gives no value to compare"},
      {"(tree Probe (check (Ratio) == \"x\"))", "a quoted text where float is expected"},
      {"(tree Probe (Note \"a\") (Note \"b\"))", "a tree has one root node"},
      {"(tree Probe (sequence))", "sequence needs at least one child"},
  };
  for (const Case& c : cases) {
    files["trees/bad.tree"] = c.text;
    problems.clear();
    // A fresh workspace for each case, because all of them use the name "bad" and must be read
    // anew.
    EXPECT_FALSE(Open()->LoadTree("bad")) << c.text;
    // One bad tree gives exactly one message. This has to be an ASSERT, as the next line reads
    // problems[0].
    ASSERT_EQ(problems.size(), 1u) << c.text;
    EXPECT_NE(problems[0].find(c.why), std::string::npos) << problems[0];
  }
  // No file can nest deeply enough to exhaust the stack.
  files["trees/deep.tree"] = "(tree Probe " + std::string(10000, '(') + std::string(10000, ')') + ")";
  EXPECT_FALSE(Open()->LoadTree("deep"));
}

TEST_F(TreeTest, TreeNamesStayInsideTheTreeFolder) {
  files["secret.tree"] = "(tree Probe (Note \"x\"))";
  auto opened = Open();
  for (const char* name : {"../secret", "/secret", "a/../../secret", ""}) {
    EXPECT_FALSE(opened->LoadTree(name)) << name;
  }
  // The host looks names up literally, so "trees/../secret.tree" would not be found in any case.
  // The count of 0 is what shows that the names are refused before the host is asked.
  EXPECT_EQ(reads, 0);
}

TEST_F(TreeTest, WithoutItsMetaFileAWorkspaceLoadsNoTree) {
  files["trees/t.tree"] = "(tree Probe (Note \"x\"))";
  // In turn: a version that is not accepted, a class list without Probe, and a text that is never
  // closed.
  for (const char* meta : {"(meta (version 2) (agents Probe))", "(meta (agents Other) (version 1))", "(meta"}) {
    files["trees/probe.meta"] = meta;
    auto opened = Open();
    EXPECT_FALSE(opened->LoadTree("t")) << meta;
  }
  files.erase("trees/probe.meta");
  EXPECT_FALSE(Open()->IsMetaLoaded());

  // A folder of meta files: each may declare classes.
  EXPECT_FALSE(Open("meta/")->IsMetaLoaded());
  // Neither file replaces the other: a.meta lists only Other, yet the tree for Probe loads through
  // b.meta.
  files["trees/meta/a.meta"] = "(meta (version 1) (agents Other))";
  files["trees/meta/b.meta"] = "(meta (version 1) (agents Probe))";
  EXPECT_TRUE(Open("meta/")->LoadTree("t"));
}

}  // namespace
}  // namespace BehaviourTree
