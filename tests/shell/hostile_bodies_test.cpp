// Hostile request bodies through the bridge, as either transport hands them
// over: each gets its error reply, nothing is written, and the host answers on.
// The table is shared with the devhost's HTTP test (tests/e2e/devhost.test.mjs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "shell/ipc.h"
#include "sync/gzip.h"

namespace harvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Answers a dialog at once with JSON null, so a body that gets as far as a dialog still has its
// reply before serve_ipc returns.
struct NoDialogs final : DialogService {
  void show(DialogKind, const json&, std::function<void(Reply)> done) override { done(Reply::json(json(nullptr))); }
};

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not expanded again. The searched text must not be empty: it would be found at every
  // position and the loop would not end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(HostileBodies, EachIsAnErrorAndTheHostAnswersOn) {
  const fs::path dir = fs::temp_directory_path() / ("harvel-hostile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto state = create_app_state(dir / "data");
  ASSERT_TRUE(state) << state.error();
  // Opening a FIFO for reading normally blocks until a writer appears, so a command that opened
  // this path like a plain file would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // 64 << 20 is 67,108,864 opening brackets, which gzip packs into a small file: it is both huge
  // once unpacked and nested without end.
  write_bytes(dir / "bomb.morvasync", *gzip_bytes(std::string(64 << 20, '[')));
  // Nested to the sync reader's cap of 32 exactly.
  write_bytes(dir / "good.morvasync",
              *gzip_bytes(R"({"format":"morva-farm-sync","farmId":"0123456789abcdef01234567","farmName":"Inside","x":)" + std::string(31, '[') +
                          std::string(31, ']') + "}"));

  std::ifstream in(fs::path(HARVEL_FIXTURES_DIR) / "hostile-bodies.json");
  std::stringstream text;
  text << in.rdbuf();
  const IpcGate gate{"k", "harvel://localhost"};
  NoDialogs dialogs;
  // Returns what the callback stored, so it relies on the reply having come by the time serve_ipc
  // returns.
  auto post = [&](const std::string& command, const std::string& body) {
    HttpResponse out;
    serve_ipc({"POST", "/ipc/" + command, {{"x-harvel-key", "k"}}, body}, gate, **state, dialogs,
              [&](HttpResponse r) { out = std::move(r); });
    return out;
  };
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  for (const auto& c : json::parse(text.str())) {
    // $DEEP becomes 50,000 nested arrays and $DIR this run's folder, neither of which the shared
    // table could hold as plain text.
    std::string body = replace_all(replace_all(c["body"], "$DEEP", deep), "$DIR", dir.string());
    HttpResponse out = post(c["command"], body);
    // An error is compared as exact text, quotes included, because the body is a JSON string. A
    // reply is parsed first, so its spacing does not matter.
    if (c.contains("error")) {
      EXPECT_EQ(out.status, 500) << c["label"];
      EXPECT_EQ(out.body, json(c["error"]).dump()) << c["label"];
    } else {
      EXPECT_EQ(out.status, 200) << c["label"] << ": " << out.body;
      EXPECT_EQ(json::parse(out.body), c["reply"]) << c["label"];
    }
    // Asked after each case, so a host that stopped answering is pinned to the body that did it.
    // The empty list also shows that no farm was added.
    EXPECT_EQ(post("list_farms", "").body, "[]") << "after " << c["label"];
  }
  EXPECT_FALSE(fs::exists(dir / "out")) << "the NUL cut the export target short";
  EXPECT_FALSE(fs::exists((*state)->settings_path)) << "a relative external folder was saved";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace harvel
