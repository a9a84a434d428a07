#include "lib/startup.h"

#include <gtest/gtest.h>

#include <set>

#include "test_support.h"

namespace harvel {
namespace {
namespace fs = std::filesystem;

TEST(ChooseDataDir, FollowsTheFixedOrderOfChoices) {
  struct Case {
    const char* what;
    std::optional<fs::path> exe;
    std::set<fs::path> present;
    std::optional<fs::path> user;
    fs::path expected;
  };
  const Case cases[] = {
      {"portable file", "/opt/h/harvel", {"/opt/h/portable.txt"}, "/home/u/.local/share",
       "/opt/h/harvel-data"},
      {"portable wins over existing folder", "/opt/h/harvel",
       {"/opt/h/portable.txt", "/opt/h/harvel-data"}, "/home/u/.local/share", "/opt/h/harvel-data"},
      {"existing folder beside exe", "/opt/h/harvel", {"/opt/h/harvel-data"}, "/home/u/.local/share",
       "/opt/h/harvel-data"},
      {"nothing beside exe", "/opt/h/harvel", {}, "/home/u/.local/share",
       "/home/u/.local/share/app.harvel.farm"},
      {"no executable path", std::nullopt, {"/opt/h/portable.txt"}, "/home/u/.local/share",
       "/home/u/.local/share/app.harvel.farm"},
      {"executable without folder", "harvel", {"portable.txt"}, "/home/u/.local/share",
       "/home/u/.local/share/app.harvel.farm"},
      {"no user folder either", std::nullopt, {}, std::nullopt, "harvel-data"},
  };
  for (const auto& c : cases) {
    DataDirInputs in{c.exe, c.user, [&](const fs::path& p) { return c.present.contains(p); }};
    EXPECT_EQ(choose_data_dir(in), c.expected) << c.what;
  }
}

TEST(ChooseDataDir, PortableMarkerMayBeAFolderOnDisk) {
  test::TempDir tmp;
  fs::create_directory(tmp / "portable.txt");
  DataDirInputs in = system_data_dir_inputs();
  in.exe_path = tmp / "harvel-farm";
  EXPECT_EQ(choose_data_dir(in), tmp / "harvel-data");
}

TEST(CreateAppState, CreatesFoldersAndStartsWithNoFarm) {
  test::TempDir tmp;
  auto state = create_app_state(tmp / "a" / "harvel-data");
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(fs::is_directory(tmp / "a" / "harvel-data" / "backups"));
  EXPECT_EQ((*state)->settings_path, tmp / "a" / "harvel-data" / "backup-settings.json");
  EXPECT_FALSE(fs::exists((*state)->settings_path));
  EXPECT_FALSE(fs::exists(tmp / "a" / "harvel-data" / "farms.json"));
  EXPECT_FALSE(**(*state)->db.lock());
  EXPECT_FALSE(**(*state)->current_farm.lock());

  // An existing folder is reused unchanged.
  test::write_file(tmp / "a" / "harvel-data" / "keep.txt", "x");
  ASSERT_TRUE(create_app_state(tmp / "a" / "harvel-data"));
  EXPECT_TRUE(fs::exists(tmp / "a" / "harvel-data" / "keep.txt"));
}

TEST(CreateAppState, FailsWithTheSystemErrorWhenAFileIsInTheWay) {
  test::TempDir tmp;
  test::write_file(tmp / "harvel-data", "not a folder");
  auto state = create_app_state(tmp / "harvel-data");
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "File exists (os error 17)");

  fs::create_directory(tmp / "d");
  test::write_file(tmp / "d" / "backups", "");
  state = create_app_state(tmp / "d");
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "File exists (os error 17)");
}

TEST(CreateAppState, FailsUnderAFileWithoutFallingBack) {
  test::TempDir tmp;
  test::write_file(tmp / "plain", "");
  auto state = create_app_state(tmp / "plain" / "harvel-data");
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "Not a directory (os error 20)");
  EXPECT_FALSE(fs::exists("harvel-data"));
}

}  // namespace
}  // namespace harvel
