// Exporting a table file to Lua against the least work that builds the same tables: a bare loop over the bytes
// that calls Lua's C API directly. Both push every number as a float, as the script host does.
//
// The records are those of the format's worked example: a int32, s string, v int16[2], d TInt32Array.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datatables/base_tools_lib.h"
#include "datatables/interfaces.h"

// After the library's header, whose Lua-named methods are declared in parentheses for this reason.
#include <lua.hpp>

namespace {

using namespace basetools;

// Builds a table file in memory, then times two ways of turning it into Lua tables: the library's
// export, which reads through Files and writes through LuaStack, and BareLoop, which walks the
// same bytes with fixed offsets. The XML description, the writer MakeTable and the offsets in
// BareLoop all state one record layout, so a change to one has to be made in all three. Each
// benchmark makes its bytes and Lua state before timing, and empties the Lua stack after every
// iteration.
constexpr std::uint32_t kRecordBytes = 16;
constexpr std::uint32_t kHeadBytes = 51;
constexpr char kDescription[] =
    "<DataSet><FileInfo><F FILEID=\"0\" BIN_FILE_NAME=\"t.bin\" RECORD_LEN=\"16\" STR_ENCODING=\"1\" "
    "STRCUT_NAME=\"Rec\"/></FileInfo><StructDefine><Rec><f NAME=\"a\" FIELD_TYPE=\"int32\"/>"
    "<f NAME=\"s\" FIELD_TYPE=\"string\"/><f NAME=\"v\" FIELD_TYPE=\"int16\" FIELD_COUNT=\"2\"/>"
    "<f NAME=\"d\" FIELD_TYPE=\"TInt32Array\"/></Rec></StructDefine></DataSet>";

// Writes the lowest byte first whatever the host's byte order: 10 becomes 0A 00 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

/// A little-endian table of `records` records; every record points at one text and one array.
std::vector<std::uint8_t> MakeTable(std::uint32_t records) {
  std::vector<std::uint8_t> out;
  Put32(out, 0xFFEEDDBB);
  Put32(out, 0);  // size, not checked
  Put16(out, 0);
  Put32(out, kRecordBytes);
  Put32(out, records);
  // The fields above take 18 bytes; the rest of the 51 is filled with the character '0', and the
  // last byte is then set to zero.
  out.resize(kHeadBytes, '0');
  out.back() = 0;
  for (std::uint32_t k = 0; k < records; ++k) {
    // One record is 16 bytes: a at 0, the offset of s at 4, the two int16 of v at 8 and 10, the
    // offset of d at 12. Offsets count from the end of the last record.
    Put32(out, k);
    Put32(out, 0);
    Put16(out, 1);
    Put16(out, 0xFFFF);
    Put32(out, 4);
  }
  // The shared data is 16 bytes: "abc" and its zero at offset 0, then at offset 4 the count 2 and
  // the values 10 and 20. With 100000 records the file is 51 + 1600000 + 16 = 1600067 bytes.
  for (char c : std::string("abc")) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0);
  Put32(out, 2);
  Put32(out, 10);
  Put32(out, 20);
  return out;
}

// Serves both files from memory, so no disk access enters the timing. Only "t.bin", the name given
// in the description, yields the table; every other path yields the XML. The description is copied
// without the literal's closing zero.
class Files final : public IExternalFileSystem {
 public:
  explicit Files(std::uint32_t records)
      : table_(std::make_shared<const std::vector<std::uint8_t>>(MakeTable(records))),
        description_(
            std::make_shared<const std::vector<std::uint8_t>>(kDescription, kDescription + sizeof kDescription - 1)) {}
  ByteArray ReadAllBytes(const std::string& path) override { return path == "t.bin" ? table_ : description_; }
  bool IsFileExist(const std::string&) override { return true; }
  std::string GetLastError() override { return {}; }
  const std::vector<std::uint8_t>& Table() const { return *table_; }

 private:
  ByteArray table_, description_;
};

// Forwards each call to the C API on a state it borrows and never closes; the LuaState must
// outlive it, as the declaration order in BM_Export ensures.
class LuaStack final : public ILuaInstance {
 public:
  explicit LuaStack(lua_State* L) : L_(L) {}
  std::int32_t lua_gettop() override { return ::lua_gettop(L_); }
  void lua_settop(std::int32_t iTop) override { ::lua_settop(L_, iTop); }
  void(lua_newtable)() override { lua_createtable(L_, 0, 0); }
  // This is what the lua_pop macro expands to: popping 1 sets the top to -2, which drops one
  // value.
  void(lua_pop)(std::int32_t iNum) override { ::lua_settop(L_, -iNum - 1); }
  void lua_gettable(std::int32_t iTab) override { ::lua_gettable(L_, iTab); }
  void lua_settable(std::int32_t iTab) override { ::lua_settable(L_, iTab); }
  void lua_pushnumber(std::int32_t i) override { ::lua_pushnumber(L_, i); }
  void lua_pushnumber(double i) override { ::lua_pushnumber(L_, i); }
  void lua_pushstring(std::string_view s) override { ::lua_pushlstring(L_, s.data(), s.size()); }
  bool(lua_isnil)(std::int32_t iPos) override { return ::lua_type(L_, iPos) == LUA_TNIL; }
  bool(lua_istable)(std::int32_t iPos) override { return ::lua_type(L_, iPos) == LUA_TTABLE; }

 private:
  lua_State* L_;
};

// Owns the Lua state; closing it frees everything the benchmark left there.
struct LuaState {
  LuaState() : L(luaL_newstate()) {}
  ~LuaState() { lua_close(L); }
  lua_State* L;
};

// Copies instead of casting the pointer because the 51-byte head leaves the records unaligned. The
// bytes are taken in the host's order, so this matches the file only on a little-endian machine.
std::int32_t Load32(const std::uint8_t* bytes) {
  std::int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::int16_t Load16(const std::uint8_t* bytes) {
  std::int16_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

/// The same tables as the export, straight from the bytes: no checks, no decoding, no interface.
void BareLoop(lua_State* L, const std::vector<std::uint8_t>& file, std::uint32_t records) {
  const std::uint8_t* record = file.data() + kHeadBytes;
  // The shared data begins right after the last record. The cast makes the product a size_t, so it
  // cannot wrap at 32 bits.
  const std::uint8_t* var = record + static_cast<std::size_t>(kRecordBytes) * records;
  // Expects the destination table on top of the stack. This key 0 and the table made next stay
  // below everything that follows, until the last settable stores them in the destination.
  lua_pushnumber(L, 0);
  lua_createtable(L, 0, 0);
  lua_pushnumber(L, 1);
  lua_createtable(L, 0, 0);
  // Throughout, a key and a value are pushed and settable pops both, so the table being filled is
  // at -3 each time. This one stores an empty table under 1.
  lua_settable(L, -3);
  lua_pushstring(L, "iRecordLen");
  lua_pushnumber(L, kRecordBytes);
  lua_settable(L, -3);
  lua_pushnumber(L, 2);
  lua_createtable(L, 0, 0);
  for (std::uint32_t k = 1; k <= records; ++k, record += kRecordBytes) {
    // Records are numbered from 1, while the elements of v and of data are numbered from 0.
    lua_pushnumber(L, k);
    lua_createtable(L, 0, 0);
    lua_pushstring(L, "a");
    lua_pushnumber(L, Load32(record));
    lua_settable(L, -3);
    lua_pushstring(L, "s");
    const char* text = reinterpret_cast<const char*>(var + Load32(record + 4));
    lua_pushlstring(L, text, std::strlen(text));
    lua_settable(L, -3);
    lua_pushstring(L, "v");
    lua_createtable(L, 0, 0);
    for (int i = 0; i < 2; ++i) {
      lua_pushnumber(L, i);
      // The stored 0xFFFF is read as a signed int16, so v becomes 1 at key 0 and -1 at key 1.
      lua_pushnumber(L, Load16(record + 8 + 2 * i));
      lua_settable(L, -3);
    }
    lua_settable(L, -3);
    lua_pushstring(L, "d");
    lua_createtable(L, 0, 0);
    // Offset 4 leads to the count, with the elements 4 bytes further on: d becomes a table with
    // count 2 and data holding 10 and 20.
    const std::uint8_t* array = var + Load32(record + 12);
    const std::int32_t count = Load32(array);
    lua_pushstring(L, "count");
    lua_pushnumber(L, count);
    lua_settable(L, -3);
    lua_pushstring(L, "data");
    lua_createtable(L, 0, 0);
    for (std::int32_t i = 0; i < count; ++i) {
      lua_pushnumber(L, i);
      lua_pushnumber(L, Load32(array + 4 + 4 * i));
      lua_settable(L, -3);
    }
    // Three tables are closed from the inside out: data into d, d into the record, and the record
    // into the list under k.
    lua_settable(L, -3);
    lua_settable(L, -3);
    lua_settable(L, -3);
  }
  // Stores the list of records under 2, then the whole file's table under key 0 of the
  // destination.
  lua_settable(L, -3);
  lua_settable(L, -3);
}

void BM_Export(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  auto files = Orrin::New<Files>(records);
  Ref<IDataCenterLite> centre = CBaseToolsExporter::CreateBaseToolsLib()->CreateDataCenter();
  // Opening happens once, before the timed loop, so the export alone is measured.
  if (!centre->OpenDataSet("GameScheme.dsr", "", files)) state.SkipWithError(centre->GetLastError().c_str());
  LuaState lua;
  LuaStack stack(lua.L);
  for (auto _ : state) {
    lua_createtable(lua.L, 0, 0);
    if (!centre->ExportDataToLua(stack, -1, 0)) state.SkipWithError(centre->GetLastError().c_str());
    // Drops the only stack reference to the tables, which lets Lua collect them. That collection
    // may run during later iterations, here as in BM_BareLoop.
    lua_settop(lua.L, 0);
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_BareLoop(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  auto files = Orrin::New<Files>(records);
  LuaState lua;
  for (auto _ : state) {
    lua_createtable(lua.L, 0, 0);
    BareLoop(lua.L, files->Table(), records);
    lua_settop(lua.L, 0);
  }
  state.SetItemsProcessed(state.iterations() * records);
}

BENCHMARK(BM_Export)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
