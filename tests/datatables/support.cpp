#include "support.h"

#include "datatables/base_tools_lib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

// After the library's header, whose Lua-named methods are declared in parentheses for this reason.
#include <lua.hpp>

namespace basetools::testing {

std::string FixturePath(const std::string& name) { return std::string(DATATABLES_FIXTURES) + "/" + name; }

std::vector<std::uint8_t> Fixture(const std::string& name) {
  std::ifstream file(FixturePath(name), std::ios::binary);
  EXPECT_TRUE(file) << "missing fixture " << name;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

void MemoryFileSystem::Add(const std::string& name, std::vector<std::uint8_t> bytes) {
  files_[name] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

ByteArray MemoryFileSystem::ReadAllBytes(const std::string& strFilePath) {
  ++reads;
  auto found = files_.find(strFilePath);
  if (found == files_.end()) {
    lastMissing_ = strFilePath;
    return nullptr;
  }
  return found->second;
}

TestDataSet::TestDataSet()
    : files(New<MemoryFileSystem>()),
      centre(CBaseToolsExporter::CreateBaseToolsLib(kScrambleKey)->CreateDataCenter()) {}

bool TestDataSet::Open(const std::string& description) {
  files->Add("GameScheme.dsr", description);
  return centre->OpenDataSet("GameScheme.dsr", "", files);
}

std::string Description(const std::string& fileInfo, const std::string& structDefine) {
  return "<DataSet><FileInfo>" + fileInfo + "</FileInfo><StructDefine>" + structDefine + "</StructDefine></DataSet>";
}

namespace {

/// The library's Lua stack over one real state: the state that called the export, which may be a coroutine's.
class LuaStack final : public ILuaInstance {
 public:
  LuaStack(lua_State* L, Numbers numbers) : L_(L), numbers_(numbers) {}

  std::int32_t lua_gettop() override { return ::lua_gettop(L_); }
  void lua_settop(std::int32_t iTop) override { ::lua_settop(L_, iTop); }
  void(lua_newtable)() override { lua_createtable(L_, 0, 0); }
  void(lua_pop)(std::int32_t iNum) override { ::lua_settop(L_, -iNum - 1); }
  void lua_gettable(std::int32_t iTab) override { ::lua_gettable(L_, iTab); }
  void lua_settable(std::int32_t iTab) override { ::lua_settable(L_, iTab); }
  void lua_pushnumber(std::int32_t i) override {
    if (numbers_ == Numbers::IntegersApart) {
      ::lua_pushinteger(L_, i);
    } else {
      ::lua_pushnumber(L_, static_cast<lua_Number>(i));
    }
  }
  void lua_pushnumber(double i) override { ::lua_pushnumber(L_, i); }
  void lua_pushstring(std::string_view s) override { ::lua_pushlstring(L_, s.data(), s.size()); }
  bool(lua_isnil)(std::int32_t iPos) override { return ::lua_type(L_, iPos) == LUA_TNIL; }
  bool(lua_istable)(std::int32_t iPos) override { return ::lua_type(L_, iPos) == LUA_TTABLE; }

 private:
  lua_State* L_;
  Numbers numbers_;
};

struct Binding {
  IDataCenterLite* dataCenter;
  Numbers numbers;
};

int Export(lua_State* L) {
  auto* binding = static_cast<Binding*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (lua_gettop(L) < 2 || !lua_istable(L, -1)) {
    lua_pushboolean(L, false);
    return 1;
  }
  const auto id = static_cast<std::int32_t>(luaL_checkinteger(L, -2));
  const int top = lua_gettop(L);
  LuaStack stack(L, binding->numbers);
  const bool ok = binding->dataCenter->ExportDataToLua(stack, -1, id);
  const int moved = lua_gettop(L) - top;
  lua_settop(L, top);
  lua_pushboolean(L, ok);
  lua_pushinteger(L, moved);
  return 2;
}

constexpr const char* kPrelude = R"lua(
local function key_order(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then return ta < tb end
  return a < b
end
function dump(v)
  local t = type(v)
  if t == "table" then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, key_order)
    local parts = {}
    for _, k in ipairs(keys) do
      local key = type(k) == "string" and k or "[" .. dump(k) .. "]"
      parts[#parts + 1] = key .. "=" .. dump(v[k])
    end
    return "{" .. table.concat(parts, ",") .. "}"
  elseif t == "string" then
    return string.format("%q", v)
  elseif math.type(v) == "float" then
    local text = string.format("%.17g", v)
    if not text:find("[%.eni]") then text = text .. ".0" end
    return text
  end
  return tostring(v)
end
)lua";

}  // namespace

LuaSandbox::LuaSandbox(Numbers numbers) : state_(luaL_newstate()), numbers_(numbers) {
  luaL_openlibs(state_);
  Run(kPrelude);
}

LuaSandbox::~LuaSandbox() { lua_close(state_); }

void LuaSandbox::Bind(Ref<IDataCenterLite> dataCenter) {
  dataCenter_ = std::move(dataCenter);
  auto* binding = static_cast<Binding*>(lua_newuserdata(state_, sizeof(Binding)));
  *binding = Binding{dataCenter_.Get(), numbers_};
  lua_pushcclosure(state_, Export, 1);
  lua_setglobal(state_, "export");
}

std::string LuaSandbox::Run(const std::string& chunk) {
  const int base = lua_gettop(state_);
  if (luaL_loadstring(state_, chunk.c_str()) != LUA_OK || lua_pcall(state_, 0, LUA_MULTRET, 0) != LUA_OK) {
    ADD_FAILURE() << "Lua error: " << lua_tostring(state_, -1);
    lua_settop(state_, base);
    return "<error>";
  }
  std::string results;
  for (int i = base + 1; i <= lua_gettop(state_); ++i) {
    if (!results.empty()) results += " ";
    results += luaL_tolstring(state_, i, nullptr);
    lua_pop(state_, 1);
  }
  lua_settop(state_, base);
  return results;
}

}  // namespace basetools::testing
