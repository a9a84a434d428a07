/*
 * Checks the file helpers against real files: replacing a file whole, copying, setting a file
 * aside and holding a lock. The tests work in temporary folders of their own and share no state,
 * so their order does not matter. Failures are compared with the system's exact error text, since
 * the helpers pass it on to the caller. The last test goes further and puts an open farm into the
 * app state to see which run event closes it.
 */
#include "lib/files.h"

#include <gtest/gtest.h>

#include "backup/current_farm.h"
#include "app/run_event.h"
#include "lib/sql_bridge.h"
#include "app/startup.h"
#include "test_support.h"

namespace harvel {
namespace {
using test::error_of;
namespace fs = std::filesystem;

TEST(WriteFileAtomic, ReplacesWholeOrLeavesTheOldFile) {
  test::TempDir tmp;
  auto path = tmp / "farms.json";
  // Occupies the plain ".tmp" name, so the writer has to pick a different one for its temporary
  // file.
  test::write_file(tmp / "farms.json.tmp", "the user's own file");
  ASSERT_TRUE(write_file_atomic(path, "old"));
  ASSERT_TRUE(write_file_atomic(path, "new content"));
  EXPECT_EQ(*read_file(path), "new content");
  // Pins the mode, because the finished file is a new one put in place of the old and does not
  // inherit its permissions.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
  EXPECT_EQ(*read_file(tmp / "farms.json.tmp"), "the user's own file");

  // A target that cannot be replaced: nothing is left behind.
  fs::create_directory(tmp / "folder");
  test::write_file(tmp / "folder" / "x", "");
  auto r = write_file_atomic(tmp / "folder", "lost");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Is a directory (os error 21)");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // The full listing proves that the failed write removed its temporary file too.
  EXPECT_EQ(names, (std::vector<std::string>{"farms.json", "farms.json.tmp", "folder"}));
  EXPECT_EQ(error_of(read_file(tmp / "missing")), "No such file or directory (os error 2)");
}

TEST(WriteFileAtomic, TemporaryNamesAreKnownAsLeftovers) {
  // Exactly six characters must follow "-". The others have no ending, five or seven characters,
  // or belong to another target.
  EXPECT_TRUE(is_atomic_write_leftover("farms.json.tmp-a1B2c3", "farms.json"));
  for (const char* other : {"farms.json.tmp", "farms.json.tmp-a1B2c", "farms.json.tmp-a1B2c3d", "farms.json",
                            "x.json.tmp-a1B2c3"})
    EXPECT_FALSE(is_atomic_write_leftover(other, "farms.json")) << other;
}

TEST(CopyFileBytes, CopiesWholeAndKeepsTheSystemsReason) {
  test::TempDir tmp;
  std::string big(300000, 'x');
  // Every seventh byte varies with its position, such as 1 at offset 252, so a chunk that is lost,
  // repeated or misplaced shows up.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(i % 251);
  test::write_file(tmp / "from", big);
  test::write_file(tmp / "to", std::string(500000, 'o'));  // a longer old file is cut to the copy
  ASSERT_TRUE(copy_file_bytes(tmp / "from", tmp / "to"));
  EXPECT_EQ(*read_file(tmp / "to"), big);
  EXPECT_EQ(error_of(copy_file_bytes(tmp / "missing", tmp / "to")), "No such file or directory (os error 2)");
}

TEST(CopyFileBytes, AFullDeviceGivesTheSystemsReason) {
  // Where /dev/full is missing or a plain file, a copy to it succeeds: nothing to show there.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full device here";
  test::TempDir tmp;
  test::write_file(tmp / "from", std::string(300000, 'x'));
  // This device can be opened but refuses every write, so the error has to come from the writing
  // itself.
  auto r = copy_file_bytes(tmp / "from", "/dev/full");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No space left on device (os error 28)");
}

TEST(KeepAside, NeverReplacesAnEarlierCopy) {
  test::TempDir tmp;
  for (const char* text : {"first", "second", "third"}) {
    // Written anew each round, since keep_aside moves the file away.
    test::write_file(tmp / "farms.json", text);
    ASSERT_TRUE(keep_aside(tmp / "farms.json", ".bad"));
  }
  EXPECT_FALSE(fs::exists(tmp / "farms.json"));
  EXPECT_EQ(*read_file(tmp / "farms.json.bad"), "first");
  EXPECT_EQ(*read_file(tmp / "farms.json.bad.1"), "second");
  EXPECT_EQ(*read_file(tmp / "farms.json.bad.2"), "third");
  EXPECT_EQ(error_of(keep_aside(tmp / "missing", ".bad")), "No such file or directory (os error 2)");
}

TEST(FileLock, OneHolderAtATime) {
  test::TempDir tmp;
  {
    auto first = FileLock::take(tmp / "harvel.lock");
    ASSERT_TRUE(first) << first.error();
    // A second take fails at once instead of waiting, even within the same process.
    EXPECT_EQ(error_of(FileLock::take(tmp / "harvel.lock")), "busy");
  }
  // The lock went with its holder at the end of the block, so it can be taken again.
  EXPECT_TRUE(FileLock::take(tmp / "harvel.lock"));
}

TEST(RunEvent, ExitClosesTheOpenFarmAndOtherEventsDoNothing) {
  test::TempDir tmp;
  auto state = *create_app_state(tmp.path());
  **state->db.lock() = std::move(*open_farm_db(tmp / "morva.db"));
  **state->current_farm.lock() = Farm{1, "Farm", "morva.db"};

  // A request to exit is not yet the exit, so the farm must stay open through it.
  on_run_event(*state, RunEvent::exit_requested);
  on_run_event(*state, RunEvent::other);
  EXPECT_TRUE(**state->db.lock());

  on_run_event(*state, RunEvent::exit);
  EXPECT_FALSE(**state->db.lock());
  EXPECT_FALSE(**state->current_farm.lock());
}

}  // namespace
}  // namespace harvel
