// Every script-reachable constructor, method and setter of every linked class, called from Lua with its own number of
// arguments: first all fitting, then each parameter in turn given nil, a wrong type, NaN, the infinities, the
// integer limits, a 1 MiB text and a destroyed object. Instance members run on every object the registry yields
// (constructors, components, whatever a call returns, and a few seeds that no fitting value makes) and once their
// engine object is destroyed. Then the whole walk runs again with every hook slot filled by a function that raises.
// A frame runs after each class. Each call returns or raises a script error; none crashes, aborts or blocks. The walk
// reads the registry, so it grows with the system; this program links every module for that. It is cut into shards
// that run side by side, each walking every so many classes in registry order. A shard still calls the other classes,
// uncounted, so that their objects reach its own as in one whole walk: constructors and members that can give back
// an object with every argument, the others once with fitting ones, for what they leave behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/lua_machine.h"
#include "core/registry.h"
#include "engine/assets/bundle_format.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"

namespace Orrin::Bridge {
namespace {

/// An object destroyed before it reaches the script, as a destroyed engine object is.
struct Destroyed : Object {
  Destroyed() { MarkDestroyed(); }
};

/// Members the walk leaves alone, and why: calling them blocks, quits, deletes outside the walk's scratch folder or
/// connects beyond loopback.
const std::map<std::string, std::string, std::less<>> kLeftOut = {
    {"Orrin.Base.HttpThread.Run", "blocks: a download thread's loop"},
    {"Orrin.Base.HttpThread.Do", "blocks: runs a download"},
    {"Orrin.Base.HttpThreadA.Run", "blocks: the dispatcher's loop"},
    {"Orrin.Base.IHttpThread.Run", "blocks: the loop of the download thread that implements it"},
    {"Orrin.Base.UDPSocketClient.ReceiveCallback", "blocks: the receive thread's loop"},
    {"Orrin.Base.UDPSocketClient.ThreadSend", "blocks: the send thread's loop, until the link ends"},
};

/// A member that takes longer than this is taken to block, and the walk fails naming it.
constexpr int kStallMilliseconds = 30000;

/// The shards the walk is cut into, each a test of its own.
constexpr int kShards = 8;

/// The user the walk runs as when the tests run as root, so that no call can touch what only root may.
constexpr uid_t kUnprivilegedUser = 65534;

/// How the walk makes a value for a parameter: a letter for the kind, then the class or the first enumerator.
std::string Code(const TypeInfo& type) {
  switch (type.kind) {
    case TypeKind::Bool: return "b";
    case TypeKind::Int8:
    case TypeKind::Int16:
    case TypeKind::Int32:
    case TypeKind::Int64:
    case TypeKind::UInt8:
    case TypeKind::UInt16:
    case TypeKind::UInt32:
    case TypeKind::UInt64: return "i";
    case TypeKind::Float32:
    case TypeKind::Float64: return "f";
    case TypeKind::Enum: {
      const EnumInfo* enumeration = type.enumeration ? *type.enumeration : nullptr;
      return "e" + std::to_string(enumeration && !enumeration->values.empty() ? enumeration->values[0].value : 0);
    }
    case TypeKind::Text:
    case TypeKind::Bytes: return "t";
    case TypeKind::Object: return "o" + std::string(type.Class() ? type.Class()->fullName : "Orrin.Object");
    case TypeKind::Value: return "v" + std::string(type.Class() ? type.Class()->fullName : "");
    case TypeKind::Class: return "c" + std::string(type.Class() ? type.Class()->fullName : "Orrin.Object");
    case TypeKind::List:
    case TypeKind::Array:
    case TypeKind::Set:
    case TypeKind::Map: return "l";
    case TypeKind::Callback: return "k";
    case TypeKind::Optional: return type.element ? Code(*type.element) : "n";
    case TypeKind::Any: return "i";
    default: return "n";  // events, routines: nothing a script makes
  }
}

std::string Codes(const Signature& signature) {
  std::string codes;
  for (const ParamInfo& param : signature.params) {
    if (!param.IsPassed()) continue;
    if (!codes.empty()) codes += ";";
    codes += Code(*param.type);
  }
  return codes;
}

/// Whether a value of the type can be an object, which the walk keeps to call members on.
bool CarriesObjects(const TypeInfo& type) {
  switch (type.kind) {
    case TypeKind::Object:
    case TypeKind::Value:
    case TypeKind::Any: return true;
    case TypeKind::Optional: return type.element && CarriesObjects(*type.element);
    default: return false;
  }
}

/// Whether a call can give back an object, as its result or an out value.
bool YieldsObjects(const Signature& signature) {
  if (CarriesObjects(*signature.result)) return true;
  for (const ParamInfo& param : signature.params) {
    if (param.IsReturned() && CarriesObjects(*param.type)) return true;
  }
  return false;
}

/// The class and every class and interface it derives from.
void Ancestors(const ClassInfo& cls, std::set<std::string>& names) {
  if (!names.insert(cls.fullName).second) return;
  if (const ClassInfo* base = cls.Base()) Ancestors(*base, names);
  for (const ClassInfo* const* implemented : cls.interfaces) {
    if (*implemented) Ancestors(**implemented, names);
  }
}

/// The walk's listing. "C|class|flags|ancestors" per class (flags: a abstract, c component, e engine object) and
/// "M|class|name|kind|hooked|codes|yields" per overload, kind being "static", "method", "new" or "set", yields 1 when
/// it can give back an object.
std::string Listing() {
  const ClassInfo* component = Registry::FindClass("Engine.Component");
  const ClassInfo* engineObject = Registry::FindClass("Engine.EngineObject");
  std::ostringstream lines;
  for (const ClassInfo* cls : Registry::Classes()) {
    if (cls->reach == Reach::None) continue;
    std::set<std::string> ancestors;
    Ancestors(*cls, ancestors);
    std::string flags = cls->IsAbstract() || cls->IsInterface() ? "a" : "";
    if (component && cls->IsA(*component)) flags += "c";
    if (engineObject && cls->IsA(*engineObject)) flags += "e";
    lines << "C|" << cls->fullName << "|" << flags << "|";
    for (const std::string& name : ancestors) lines << name << ",";
    lines << "\n";
    auto add = [&](std::string_view name, std::string_view kind, bool hooked, const std::string& codes,
                   bool yields = false) {
      if (kLeftOut.contains(std::string(cls->fullName) + "." + std::string(name))) return;
      lines << "M|" << cls->fullName << "|" << name << "|" << kind << "|" << (hooked ? 1 : 0) << "|" << codes << "|"
            << (yields ? 1 : 0) << "\n";
    };
    for (const MethodInfo& method : cls->methods) {
      if (method.IsScript()) {
        add(method.name, method.IsStatic() ? "static" : "method", method.slot, Codes(method.signature),
            YieldsObjects(method.signature));
      }
    }
    for (const MethodInfo& constructor : cls->constructors) {
      if (constructor.IsScript()) add("new", "new", constructor.slot, Codes(constructor.signature));
    }
    for (const FieldInfo& field : cls->fields) {
      if (field.IsScript() && field.write)
        add(field.name, field.IsStatic() ? "static set" : "set", false, Code(*field.type));
    }
    for (const PropertyInfo& property : cls->properties) {
      if (!property.IsScript() || !property.setter) continue;
      add(property.name, property.IsStatic() ? "static set" : "set", property.setter->slot, Code(*property.type));
    }
  }
  return lines.str();
}

constexpr std::string_view kWalk = R"(
local listing, destroyed, progress, frame, seedBundle, shard, shards = ...
local huge = string.rep('w', 1 << 20)
-- What every parameter is given in turn, besides a value of a wrong type.
local bad = {n = 8, nil, 0 / 0, math.huge, -math.huge, math.maxinteger, math.mininteger, huge, destroyed}
local kept = 2  -- objects kept per class, to call instance members on

local classes, order, members = {}, {}, {}
for line in listing:gmatch('[^\n]+') do
  local fields = {}
  for field in (line .. '|'):gmatch('([^|]*)|') do fields[#fields + 1] = field end
  if fields[1] == 'C' then
    local ancestors = {}
    for name in fields[4]:gmatch('[^,]+') do ancestors[#ancestors + 1] = name end
    classes[fields[2]] = {name = fields[2], flags = fields[3], ancestors = ancestors}
    order[#order + 1] = fields[2]
    members[fields[2]] = {}
  else
    local codes = {}
    for code in fields[6]:gmatch('[^;]+') do codes[#codes + 1] = code end
    local list = members[fields[2]]
    list[#list + 1] = {name = fields[3], kind = fields[4], hooked = fields[5] == '1', codes = codes,
                       yields = fields[7] == '1'}
  end
end

-- The classes this shard walks.
local mine = {}
for index, name in ipairs(order) do mine[name] = (index - 1) % shards == shard end

local resolved = {}
local function resolve(name)
  if resolved[name] == nil then
    local ok, value = pcall(function()
      local value = Host
      for part in name:gmatch('[^.]+') do value = value[part] end
      return value
    end)
    resolved[name] = ok and value or false
  end
  return resolved[name] or nil
end

-- Objects by every class they are, from whatever returned them.
local instances = {}
local function keep(value)
  if type(value) ~= 'userdata' then return end
  local cls = classes[tostring(value):match('^(.-): ')]
  if not cls then return end
  for _, name in ipairs(cls.ancestors) do
    local list = instances[name] or {}
    instances[name] = list
    if #list < kept then
      for _, known in ipairs(list) do if rawequal(known, value) then return end end
      list[#list + 1] = value
    end
  end
end

-- Whether the walk is calling another shard's class for the objects it gives: uncounted, and with fitting arguments
-- alone, but for the constructors and members that can give objects back.
local gathering = false
local calls, gathered = 0, 0
local function call(f, args, n)
  if gathering then
    gathered = gathered + 1
  else
    calls = calls + 1
  end
  local results = table.pack(pcall(f, table.unpack(args, 1, n)))
  if results[1] then
    for i = 2, results.n do keep(results[i]) end
  else
    assert(type(results[2]) == 'string', 'a script error is a message, got ' .. type(results[2]))
  end
end

local values = {}
local function fitting(code)
  local kind, name = code:sub(1, 1), code:sub(2)
  if kind == 'b' then return true
  elseif kind == 'i' then return 1
  elseif kind == 'f' then return 1.5
  elseif kind == 'e' then return tonumber(name)
  elseif kind == 't' then return 'walk'
  elseif kind == 'o' then return instances[name] and instances[name][1]
  elseif kind == 'c' then return resolve(name)
  elseif kind == 'l' then return {}
  elseif kind == 'k' then return function() end
  elseif kind == 'v' then
    if values[name] == nil then
      local ok, value = pcall(resolve(name) or error)
      values[name] = ok and value or false
    end
    return values[name] or nil
  end
end
local function wrong(code)
  local kind = code:sub(1, 1)
  if kind == 'l' or kind == 'k' then return 'text' end
  if kind == 't' or kind == 'o' or kind == 'c' or kind == 'v' then return {} end
  return 'text'
end

-- Calls `f` with fitting arguments, then with each parameter in turn given every bad value; when gathering, with the
-- fitting ones alone unless `whole`.
local function each(codes, f, whole)
  local n, args = #codes, {}
  for i, code in ipairs(codes) do args[i] = fitting(code) end
  f(args, n)
  if gathering and not whole then return end
  for i, code in ipairs(codes) do
    local fit = args[i]
    args[i] = wrong(code)
    f(args, n)
    for b = 1, bad.n do
      args[i] = bad[b]
      f(args, n)
    end
    args[i] = fit
  end
end

local function objectsOf(name)
  local list = {}
  for _, object in ipairs(instances[name] or {}) do list[#list + 1] = object end
  return list
end

local function construct(cls)
  local class = resolve(cls.name)
  if not class then return end
  for _, member in ipairs(members[cls.name]) do
    if member.kind == 'new' then each(member.codes, function(args, n) call(class, args, n) end, true) end
  end
  if cls.flags:find('c', 1, true) and not cls.flags:find('a', 1, true) then
    call(function() return Host.Engine.SceneObject('walk'):AddComponent(class) end, {}, 0)
  end
end

local function walkMember(cls, class, member)
  progress(cls.name .. '.' .. member.name)
  local name = member.name
  if member.kind == 'static' then
    each(member.codes, function(args, n) call(function(...) return class[name](...) end, args, n) end, member.yields)
  elseif member.kind == 'method' then
    for _, object in ipairs(objectsOf(cls.name)) do
      local function callMember(args, n) call(function(...) return object[name](object, ...) end, args, n) end
      each(member.codes, callMember, member.yields)
    end
    local any = objectsOf(cls.name)[1]
    if any then
      each(member.codes, function(args, n) call(function(...) return any[name](destroyed, ...) end, args, n) end)
    end
  elseif member.kind == 'set' or member.kind == 'static set' then
    local targets = member.kind == 'set' and objectsOf(cls.name) or {class}
    for _, target in ipairs(targets) do
      local ok, old = pcall(function() return target[name] end)
      each(member.codes, function(args) call(function(value) target[name] = value end, args, 1) end)
      if ok then pcall(function() target[name] = old end) end  -- a static left wrong would spoil what follows
    end
  end
end

-- Engine objects can be destroyed from scripts; their members are then called again, destroyed.
local function walkDestroyed(cls)
  if not cls.flags:find('e', 1, true) then return end
  local object = objectsOf(cls.name)[1]
  if not object or not pcall(resolve('Engine.EngineObject').DestroyNow, object) then return end
  for _, member in ipairs(members[cls.name]) do
    if member.kind == 'method' then
      local args = {}
      for i, code in ipairs(member.codes) do args[i] = fitting(code) end
      call(function(...) return object[member.name](object, ...) end, args, #member.codes)
    end
  end
end

local function hasInstanceMembers(cls)
  if cls.flags:find('a', 1, true) then return false end
  for _, member in ipairs(members[cls.name]) do
    if member.kind == 'method' or member.kind == 'set' then return true end
  end
  return false
end

local function walkClass(pass, name)
  gathering = not mine[name]
  local cls = classes[name]
  local class = resolve(name)
  if class then
    for _, member in ipairs(members[name]) do walkMember(cls, class, member) end
    walkDestroyed(cls)
  end
  if not gathering then
    progress(pass .. ': a frame after ' .. name)
    call(frame, {}, 0)
  end
  gathering = false
end

-- Classes with instance members that no constructor, component or call gave an object of.
local unreached = {}
local function walk(pass)
  for _, name in ipairs(order) do
    gathering = not mine[name]
    construct(classes[name])
  end
  gathering = false
  -- A class met before whatever returns its objects is walked again once the others have run.
  local late = {}
  for index, name in ipairs(order) do
    if not objectsOf(name)[1] and hasInstanceMembers(classes[name]) then late[#late + 1] = name end
    walkClass(pass, name)
    if index % 50 == 0 then collectgarbage() end
  end
  for _, name in ipairs(late) do
    if objectsOf(name)[1] then
      walkClass(pass, name)
    elseif pass == 'plain' and mine[name] then
      unreached[#unreached + 1] = name
    end
  end
end

-- Objects that no fitting value makes: a bundle in the engine's format, a real archive, a class the Java side has.
local function seed()
  call(function() return Host.Engine.Bundle.LoadFromMemory(seedBundle) end, {}, 0)
  call(function()
    local archive = Host.Orrin.Script.ZipOutputStream('seed.zip', 1, '')
    archive:PutEntry('walk', 'walk', 0, 0)
    archive:Finish()
    return Host.Orrin.Script.ZipInputStream(Host.Orrin.Script.Utility.ReadAllBytes('seed.zip'))
  end, {}, 0)
  call(function() return Host.Engine.JavaClass.Find('java.util.ArrayList') end, {}, 0)
end

-- The calls every shard makes are counted by the first.
gathering = shard ~= 0
seed()
gathering = false
walk('plain')
local plain, filled, raised = calls, 0, 0
local function raise()
  if not gathering then raised = raised + 1 end
  error('a hook raised', 0)
end
for _, name in ipairs(order) do
  for _, member in ipairs(members[name]) do
    if member.hooked and pcall(Host.SetHook, name, member.name, raise) then filled = filled + 1 end
  end
end
walk('hooked')
collectgarbage()
gathering = shard ~= 0
call(frame, {}, 0)
gathering = false
local summary = string.format(
    '%d calls (%d with every hook filled: %d slots filled, %d hooks raised), and %d calls of the other shards\' ' ..
        'classes, for their objects', calls, calls - plain, filled, raised, gathered)
return summary, table.concat(unreached, ' ')
)";

/// Runs one shard of the walk, telling `progress` (a pipe) the name of each member before its calls, and at the end
/// what it did and the classes of the shard whose instance members it could not reach.
void Walk(int progress, int shard) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.1));
  LuaMachine machine;
  machine.SetPrint([](std::string_view) {});
  Ref<Object> destroyed = New<Destroyed>();
  LuaRef report = machine.Function([progress](LuaStack& stack) {
    std::string line = std::string(stack.ToString(1).value_or("")) + "\n";
    [[maybe_unused]] ssize_t written = write(progress, line.data(), line.size());
    return 0;
  });
  LuaRef frame = machine.Function([&machine](LuaStack&) {
    Engine::Runtime::RunFrame();
    machine.Tick();
    return 0;
  });
  const Bytes bundle(
      Engine::WriteBundle("walk", std::vector{Engine::BundleEntry{"walk", Engine::AssetKind::Text, "", {'w'}}}));
  LuaResults results =
      machine.Compile(kWalk, "@walk").Call<LuaResults>(Listing(), destroyed, report, frame, bundle, shard, kShards);
  std::string lines = "=calls " + results[0].As<std::string>() + "\n=unreached " + results[1].As<std::string>() + "\n";
  [[maybe_unused]] ssize_t written = write(progress, lines.data(), lines.size());
}

/// The walk's own process: unprivileged when started as root, its output and log in `log`, its exit status whether
/// the walk ran to its end.
[[noreturn]] void RunChild(int progress, int shard, const std::filesystem::path& log) {
  bool finished = false;
  int logged = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (logged >= 0) {
    dup2(logged, STDOUT_FILENO);
    dup2(logged, STDERR_FILENO);
  }
  try {
    if (geteuid() != 0 || (setgid(kUnprivilegedUser) == 0 && setuid(kUnprivilegedUser) == 0)) {
      Walk(progress, shard);
      finished = true;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
  std::fflush(stdout);
  std::_Exit(finished ? 0 : 1);
}

/// The end of a file, where a crash report is.
std::string Tail(const std::filesystem::path& path, size_t bytes) {
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

class Shard : public ::testing::TestWithParam<int> {};

TEST_P(Shard, EveryMemberTakesBadArgumentsAndThrowingHooksWithoutCrashing) {
  const int shard = GetParam();
  const auto started = std::chrono::steady_clock::now();
  // In a scratch folder, so that whatever a call writes lands there.
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("orrin-walk-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::filesystem::permissions(scratch, std::filesystem::perms::all);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  const std::filesystem::path log = scratch / "walk.log";

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    RunChild(pipeEnds[1], shard, log);
  }
  close(pipeEnds[1]);

  // Follow the walk; one member that takes too long is a failure that names it.
  std::string received;
  std::string current = "(before the first member)";
  std::string calls = "none";
  std::string unreached;
  bool stalled = false;
  for (;;) {
    pollfd watch{pipeEnds[0], POLLIN, 0};
    int ready = poll(&watch, 1, kStallMilliseconds);
    if (ready == 0) {
      stalled = true;
      kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    ssize_t count = read(pipeEnds[0], buffer, sizeof(buffer));
    if (count <= 0) break;
    received.append(buffer, static_cast<size_t>(count));
    for (size_t end; (end = received.find('\n')) != std::string::npos; received.erase(0, end + 1)) {
      std::string line = received.substr(0, end);
      if (line.starts_with("=calls ")) {
        calls = line.substr(7);
      } else if (line.starts_with("=unreached ")) {
        unreached = line.substr(11);
      } else {
        current = line;
      }
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::printf("registry walk, shard %d of %d, in %.1f s: %s; left out:\n", shard + 1, kShards, seconds, calls.c_str());
  for (const auto& [name, why] : kLeftOut) std::printf("  %s (%s)\n", name.c_str(), why.c_str());
  std::printf("classes of which no object was got, so their instance members were not called: %s\n",
              unreached.empty() ? "none" : unreached.c_str());
  EXPECT_FALSE(stalled) << current << " did not return within " << kStallMilliseconds << " ms";
  if (!stalled) {
    EXPECT_TRUE(WIFEXITED(status)) << "the walk crashed in " << current << " with signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << Tail(log, 6000);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk failed in " << current << "\n" << Tail(log, 6000);
  }

  std::filesystem::current_path(before);
  std::filesystem::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(RegistryWalk, Shard, ::testing::Range(0, kShards), [](const auto& shard) {
  return std::to_string(shard.param + 1) + "of" + std::to_string(kShards);
});

}  // namespace
}  // namespace Orrin::Bridge
