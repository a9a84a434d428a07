#include "lib/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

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

// A value with a settle step: each holder's way out settles it, and only a value
// that cannot be settled is poisoned; taking it to replace it makes it sound again.
TEST(Guarded, ASettledValueStaysUsableAndOnlyAnUnsettledOneIsPoisoned) {
  // The value: {settled, sound}; settling marks it settled and tells whether it is sound.
  using Value = std::pair<int, bool>;
  Guarded<Value> value(Value{0, true}, [](Value& v) noexcept {
    ++v.first;
    return v.second;
  });
  try {
    auto lock = value.lock();
    throw std::runtime_error("inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.poisoned());
  {
    auto lock = value.lock();
    ASSERT_TRUE(lock);
    EXPECT_EQ((**lock).first, 1);  // settled once, by the holder that failed
    (**lock).second = false;       // this holder leaves it unsound
  }
  EXPECT_TRUE(value.poisoned());
  EXPECT_EQ(value.lock().error(), "poisoned lock: another task failed inside");
  {
    auto lock = value.lock_to_replace();
    EXPECT_EQ(*lock, Value{});
    *lock = Value{0, true};
  }
  EXPECT_FALSE(value.poisoned());
  EXPECT_TRUE(value.lock());
}

}  // namespace
}  // namespace harvel
