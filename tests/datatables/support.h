#pragma once
// What the data-table tests share: the fixtures, an in-memory file system, and a real Lua state with a host
// implementation of the library's Lua stack interface.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datatables/interfaces.h"

struct lua_State;

namespace basetools::testing {

/// The key the fixtures' scrambled scripts were written with.
constexpr std::uint32_t kScrambleKey = 0x5A17C3E9;

/// The path of a fixture file, relative to the fixture folder.
std::string FixturePath(const std::string& name);
/// A fixture's bytes; fails the test when it is missing.
std::vector<std::uint8_t> Fixture(const std::string& name);
std::vector<std::uint8_t> Bytes(const std::string& text);

/// Files held in memory under exact names.
class MemoryFileSystem final : public IExternalFileSystem {
 public:
  void Add(const std::string& name, std::vector<std::uint8_t> bytes);
  void Add(const std::string& name, const std::string& text) { Add(name, Bytes(text)); }
  void Remove(const std::string& name) { files_.erase(name); }

  ByteArray ReadAllBytes(const std::string& strFilePath) override;
  bool IsFileExist(const std::string& strFilePath) override { return files_.count(strFilePath) != 0; }
  std::string GetLastError() override { return "no such file: " + lastMissing_; }

  int reads = 0;

 private:
  std::map<std::string, ByteArray> files_;
  std::string lastMissing_;
};

/// A data centre over a memory file system, opened from a description given as text.
struct TestDataSet {
  TestDataSet();
  /// Opens "GameScheme.dsr" with `description`.
  bool Open(const std::string& description);
  std::string Error() { return centre->GetLastError(); }

  Ref<MemoryFileSystem> files;
  Ref<IDataCenterLite> centre;
};

/// A description: the given table-file elements below FileInfo, then the structure elements below StructDefine.
std::string Description(const std::string& fileInfo, const std::string& structDefine);

/// How the host maps the library's two number pushes onto Lua.
enum class Numbers {
  AllFloats,      // as the script host does: 3 arrives as 3.0
  IntegersApart,  // the integer push makes Lua integers
};

/// A Lua state with the standard libraries and two globals:
///   export(id, t)  exports into t from the bound data centre; returns ok and how far the stack top moved
///   dump(v)        a canonical text of any value: keys sorted, floats with a decimal point, texts quoted
class LuaSandbox {
 public:
  explicit LuaSandbox(Numbers numbers = Numbers::AllFloats);
  ~LuaSandbox();
  LuaSandbox(const LuaSandbox&) = delete;
  LuaSandbox& operator=(const LuaSandbox&) = delete;

  void Bind(Ref<IDataCenterLite> dataCenter);
  /// Runs a chunk and gives its results as text, joined by " "; a Lua error fails the test.
  std::string Run(const std::string& chunk);

  lua_State* state() const { return state_; }

 private:
  lua_State* state_;
  Numbers numbers_;
  Ref<IDataCenterLite> dataCenter_;
};

}  // namespace basetools::testing
