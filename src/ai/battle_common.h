#pragma once
// Constants and small services shared by the field AI and its host.

#include <cstdint>
#include <string_view>

namespace BattleCommon {

enum class EnBuffParamFlag : int32_t { BuffID = 1, BuffIDAndLv = 2 };

/// The field's reserved values.
struct DGlobalGame {
  static constexpr int32_t invalid_int_value = 2147483647;
  static constexpr uint32_t invalid_uid = 0;
  static constexpr uint32_t effect_param_max = 8;
  static constexpr uint32_t invalid_level = 2147483647;
  static constexpr int32_t invalid_agentid = -1;
  static constexpr int32_t invalid_obstacleid = -1;

  static constexpr int32_t INVALID_INT_VALUE = invalid_int_value;
  static constexpr uint32_t INVALID_UID = invalid_uid;
};

/// The field's profiler. Keys are a class name, a point and a method name. It records nothing; the calls mark
/// where a measuring host would look.
class Profiler {
 public:
  static Profiler& Instance();
  void Start(std::string_view strKey, int32_t index, int32_t battleid) {}
  void End(std::string_view strKey, int32_t index, int32_t battleid) {}
};

/// Brackets a scope with Profiler::Start and End.
class ProfileScope {
 public:
  ProfileScope(std::string_view key, int32_t battleid) : key_(key), battleid_(battleid) {
    Profiler::Instance().Start(key_, 0, battleid_);
  }
  ~ProfileScope() { Profiler::Instance().End(key_, 0, battleid_); }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  std::string_view key_;
  int32_t battleid_;
};

}  // namespace BattleCommon
