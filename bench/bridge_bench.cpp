// A method call and a field read from Lua: through the registry's tables, and through a binding written by hand
// against Lua's C API, side by side. Each iteration runs a Lua loop of kCallsPerLoop accesses; the "per_access"
// counter is the time of one, loop included (the "empty loop" line gives the loop's own share).

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <cstring>

#include "bridge/lua_machine.h"
#include "core/reflect.h"

namespace Bench {

// Describes one small counter class to the Orrin registry during static initialization, binds the
// same class by hand in a Lua state, and times both from Lua. On the registry side, small
// functions convert between Arg values and the C++ members and are reached through constexpr
// tables that end in one ClassInfo; the Hand functions do the same work on the Lua stack. RunLoop
// ties them together: it makes a machine, adds the hand binding, compiles a closure around one
// loop body and times calls of it. The hand binding has to precede the chunk, which calls
// HandCounter.
class Counter : public Orrin::Object {
  ORRIN_CLASS(Counter, Orrin::Object);

 public:
  int64_t value = 0;
  int64_t Add(int64_t delta) { return value += delta; }
};

}  // namespace Bench

// The tables name only the fields they need, as designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace Orrin;

constexpr int kCallsPerLoop = 1000;

// ---- the tables, in the form the generator writes them
// --------------------------------------------------------------------

constexpr TypeInfo kInt64{
    .kind = TypeKind::Int64, .size = 8, .nullable = false, .name = "int64", .cpp = &typeid(int64_t)};
constexpr ParamInfo kAddParams[] = {{"delta", &kInt64, ParamInfo::kNone}};

// The cast checks nothing at run time, so self.object must already be known to be a Counter;
// CheckCounter is the checking counterpart on the hand-bound side.
Bench::Counter& SelfOf(Arg self) { return *static_cast<Bench::Counter*>(self.object); }

// Reads args[0] without looking at a count: the one-parameter signature in kMethods is what
// promises that it is there.
void InvokeAdd(CallFrame& frame) {
  int64_t result = SelfOf(frame.self).Add(FromArg<int64_t>(frame.args[0]));
  frame.Push(kInt64, ToArg(result));
}

Arg ReadValue(Arg self) { return ToArg(SelfOf(self).value); }
void WriteValue(Arg self, Arg value) { SelfOf(self).value = FromArg<int64_t>(value); }

void InvokeNew(CallFrame& frame) {
  constexpr TypeInfo kCounterType{.kind = TypeKind::Object, .name = "Bench.Counter"};
  Ref<Bench::Counter> made = New<Bench::Counter>();
  frame.Push(kCounterType, ToArg(made));
}

constexpr TypeInfo kVoid{.kind = TypeKind::Void, .name = "void"};
constexpr MethodInfo kMethods[] = {
    {.name = "Add", .signature = {&kInt64, kAddParams, 1}, .flags = MemberFlags::kScript, .invoke = InvokeAdd}};
// The signature has no parameters and a void result, yet InvokeNew pushes the new object, under
// the object type it declares itself.
constexpr MethodInfo kConstructors[] = {{.name = "new",
                                         .signature = {&kVoid, {}, 0},
                                         .flags = MemberFlags::kScript | MemberFlags::kConstructor,
                                         .invoke = InvokeNew}};
constexpr FieldInfo kFields[] = {
    {.name = "value", .type = &kInt64, .flags = MemberFlags::kScript, .read = ReadValue, .write = WriteValue}};

constexpr ClassInfo kCounterClass{.name = "Counter",
                                  .fullName = "Bench.Counter",
                                  .nameSpace = "Bench",
                                  .cpp = &typeid(Bench::Counter),
                                  .flags = ClassInfo::kNone,
                                  .reach = Reach::All,
                                  .fields = kFields,
                                  .methods = kMethods,
                                  .constructors = kConstructors};
constexpr const ClassInfo* kClasses[] = {&kCounterClass};

// The initializer runs the lambda for its side effect, before any benchmark starts. The tables are
// static so that the address handed to RegisterFolder stays valid after the lambda returns.
const bool kRegistered = [] {
  static const FolderTables tables{.folder = "bench", .classes = kClasses};
  Detail::RegisterFolder(tables);
  return true;
}();

// ---- the same class bound by hand --------------------------------------------------------------------------------

constexpr const char* kHandMeta = "HandCounter";

// The userdata holds a Ref, not the Counter itself, hence the two dereferences. luaL_checkudata
// raises a Lua error unless argument 1 carries the kHandMeta metatable.
Bench::Counter& CheckCounter(lua_State* state) {
  return **static_cast<Ref<Bench::Counter>*>(luaL_checkudata(state, 1, kHandMeta));
}

// Called as hand:Add(1), it finds the object at index 1 and the delta at index 2. The returned 1
// is the number of results left on the stack.
int HandAdd(lua_State* state) {
  Bench::Counter& counter = CheckCounter(state);
  lua_pushinteger(state, counter.Add(luaL_checkinteger(state, 2)));
  return 1;
}

// Lua calls this with the userdata and the key. A field is answered from the object; any other key
// is looked up in the method table held as upvalue 1, so a method call pays for the failed strcmp
// first, and an unknown name gives nil.
int HandIndex(lua_State* state) {
  const char* key = luaL_checkstring(state, 2);
  if (std::strcmp(key, "value") == 0) {
    lua_pushinteger(state, CheckCounter(state).value);
    return 1;
  }
  lua_pushvalue(state, 2);
  // Replaces the copy of the key pushed above with the value found, which leaves exactly one
  // result.
  lua_rawget(state, lua_upvalueindex(1));
  return 1;
}

int HandCollect(lua_State* state) {
  // Lua frees the userdata's memory but runs no C++ destructor, so the Ref is ended by hand to
  // give up its hold on the Counter.
  static_cast<Ref<Bench::Counter>*>(lua_touserdata(state, 1))->~Ref();
  return 0;
}

int HandNew(lua_State* state) {
  // The Ref is constructed in the userdata before the metatable is attached, so __gc can never
  // meet memory that holds no Ref.
  new (lua_newuserdata(state, sizeof(Ref<Bench::Counter>))) Ref<Bench::Counter>(New<Bench::Counter>());
  luaL_setmetatable(state, kHandMeta);
  return 1;
}

void BindByHand(lua_State* state) {
  luaL_newmetatable(state, kHandMeta);
  lua_pushcfunction(state, HandCollect);
  lua_setfield(state, -2, "__gc");
  lua_newtable(state);
  lua_pushcfunction(state, HandAdd);
  lua_setfield(state, -2, "Add");
  // Pops the method table and keeps it as the closure's upvalue 1, where HandIndex looks; the
  // metatable is then on top again for setfield.
  lua_pushcclosure(state, HandIndex, 1);
  lua_setfield(state, -2, "__index");
  lua_pop(state, 1);
  lua_pushcfunction(state, HandNew);
  lua_setglobal(state, "HandCounter");
}

// ---- the runs ----------------------------------------------------------------------------------------------------

void RunLoop(benchmark::State& state, const char* body) {
  Bridge::LuaMachine machine;
  BindByHand(machine.State());
  // The locals become upvalues of the returned function, so the timed loop looks up no globals.
  // Both objects are made whichever body runs, which keeps the set-up the same for all the runs.
  std::string text = "local tables, hand = Host.Bench.Counter(), HandCounter() local n = ...\n";
  text.append("return function() local x for i = 1, n do ").append(body).append(" end return x end");
  // Calls the chunk once, with 1000 arriving as n, and keeps the closure it returns; compiling and
  // construction stay outside the timing.
  Bridge::LuaRef loop = machine.Compile(text, "bench").Call<Bridge::LuaRef>(kCallsPerLoop);
  for (auto _ : state) benchmark::DoNotOptimize(loop.Call<Bridge::LuaRef>());
  // The rate is accesses per second over all iterations, and kInvert turns it into seconds per
  // access: an iteration of 50 microseconds gives 20 million per second, shown as 50 ns.
  state.counters["per_access"] = benchmark::Counter(
      static_cast<double>(kCallsPerLoop), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void EmptyLoop(benchmark::State& state) { RunLoop(state, "x = i"); }
void MethodCallTables(benchmark::State& state) { RunLoop(state, "x = tables:Add(1)"); }
void MethodCallByHand(benchmark::State& state) { RunLoop(state, "x = hand:Add(1)"); }
void FieldReadTables(benchmark::State& state) { RunLoop(state, "x = tables.value"); }
void FieldReadByHand(benchmark::State& state) { RunLoop(state, "x = hand.value"); }

BENCHMARK(EmptyLoop)->Name("empty loop");
BENCHMARK(MethodCallTables)->Name("method call, tables");
BENCHMARK(MethodCallByHand)->Name("method call, by hand");
BENCHMARK(FieldReadTables)->Name("field read, tables");
BENCHMARK(FieldReadByHand)->Name("field read, by hand");

}  // namespace
