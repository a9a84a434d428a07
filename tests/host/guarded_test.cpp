#include "lib/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace harvel {
namespace {

TEST(Guarded, HolderLeavingByExceptionPoisonsLaterTakers) {
  Guarded<int> value(1);
  {
    auto lock = value.lock();
    ASSERT_TRUE(lock);
    **lock = 2;
  }
  EXPECT_FALSE(value.poisoned());
  try {
    auto lock = value.lock();
    **lock = 3;
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  auto again = value.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "poisoned lock: another task failed inside");
  // The failed take released the mutex: a second take fails the same way instead of blocking.
  EXPECT_FALSE(value.lock());
}

}  // namespace
}  // namespace harvel
