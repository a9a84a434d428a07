#include "lib/files.h"

#include <gtest/gtest.h>

#include "farms/current_farm.h"
#include "lib/run_event.h"
#include "lib/sql_bridge.h"
#include "lib/startup.h"
#include "test_support.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;

TEST(WriteFileAtomic, ReplacesWholeOrLeavesTheOldFile) {
  test::TempDir tmp;
  auto path = tmp / "farms.json";
  ASSERT_TRUE(write_file_atomic(path, "old"));
  ASSERT_TRUE(write_file_atomic(path, "new content"));
  EXPECT_EQ(*read_file(path), "new content");
  EXPECT_FALSE(fs::exists(tmp / "farms.json.tmp"));

  // A temporary name that cannot be created: the old file stays.
  fs::create_directory(tmp / "farms.json.tmp");
  auto r = write_file_atomic(path, "lost");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  EXPECT_EQ(*read_file(path), "new content");
  EXPECT_EQ(read_file(tmp / "missing").error(), "No such file or directory (os error 2)");
}

TEST(RunEvent, ExitClosesTheOpenFarmAndOtherEventsDoNothing) {
  test::TempDir tmp;
  auto state = *create_app_state(tmp.path());
  **state->db.lock() = std::move(*open_farm_db(tmp / "morva.db"));
  **state->current_farm.lock() = Farm{1, "Farm", "morva.db"};

  on_run_event(*state, RunEvent::exit_requested);
  on_run_event(*state, RunEvent::other);
  EXPECT_TRUE(**state->db.lock());

  on_run_event(*state, RunEvent::exit);
  EXPECT_FALSE(**state->db.lock());
  EXPECT_FALSE(**state->current_farm.lock());
}

}  // namespace
}  // namespace harvel
