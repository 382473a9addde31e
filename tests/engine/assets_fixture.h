#pragma once
// Shared by the content and bundle tests: a scratch folder, a tiny image and a way to make bundle bytes.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>

#include <filesystem>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "engine/assets/bundle.h"
#include "engine/assets/bundle_format.h"

namespace Engine::Testing {

/// A 2 × 2 RGBA image: red, green on the top row; blue, half-transparent white below.
inline const std::vector<uint8_t> kTinyPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49,
    0x49, 0x09, 0x78, 0x9c, 0x51, 0x17, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

inline std::vector<uint8_t> Data(std::string_view text) { return {text.begin(), text.end()}; }

inline BundleEntry Entry(std::string name, AssetKind kind, std::vector<uint8_t> data, std::string note = "") {
  return {std::move(name), kind, std::move(note), std::move(data)};
}

/// A folder of its own for each test, removed afterwards; bundles opened by the test are unloaded.
class ScratchTest : public ::testing::Test {
 protected:
  ScratchTest() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = (std::filesystem::temp_directory_path() /
              ("orrin-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" + std::to_string(::getpid())))
                 .string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~ScratchTest() override {
    Bundle::UnloadAll(true);
    std::filesystem::remove_all(folder);
  }
  std::string Path(std::string_view name) const { return folder + "/" + std::string(name); }

  std::string folder;
};

}  // namespace Engine::Testing
