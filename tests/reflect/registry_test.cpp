#include "core/registry.h"

#include <gtest/gtest.h>

#include "reflect/fixture/gauge.h"

namespace Orrin::Fixture {
namespace {

TEST(Registry, FindsClassesByNameAndType) {
  const ClassInfo* gauge = Registry::FindClass("Orrin.Fixture.Gauge");
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(Registry::ClassOf<Gauge>(), gauge);
  EXPECT_EQ(&Gauge::StaticClass(), gauge);
}

}  // namespace
}  // namespace Orrin::Fixture
