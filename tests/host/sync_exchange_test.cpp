// Two copies of one farm exchanging files through the command table: once they
// have met, an exchange with no edit on either side reports nothing, whichever
// copy's uids sort first.
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "sync_test_support.h"

namespace harvel {
namespace {

using nlohmann::json;

// Imports `from`'s file into `to` and gives [added, updated, deleted, renamed].
json send(test::FarmFolder& from, test::FarmFolder& to) {
  Reply bytes = handle_request(test::raw_request("sync_export_bytes", ""), *from.state);
  EXPECT_EQ(bytes.kind, Reply::Kind::bytes) << bytes.body;
  Reply r = handle_request(test::raw_request("sync_import_bytes", bytes.body), *to.state);
  EXPECT_EQ(r.kind, Reply::Kind::json) << r.body;
  EXPECT_EQ(test::check_farm(to.db()), "ok");
  if (r.kind != Reply::Kind::json) return nullptr;
  json s = json::parse(r.body);
  return json::array({s["added"], s["updated"], s["deleted"], s["renamed"]});
}

// A zone Est and a feed type Orge made on this copy alone, with an animal placed
// in the one and a stock move of the other; `tag` keeps the copies' uids apart.
void make_est_and_orge(test::FarmFolder& copy, const std::string& tag, const std::string& code) {
  copy.exec("INSERT INTO zones (name, uid) VALUES ('Est', 'zone-" + tag + "');"
            "INSERT INTO feed_types (name, unit, uid) VALUES ('Orge', 'kg', 'feed-" + tag + "');"
            "INSERT INTO animals (code, sex, origin, entry_date, zone_id, uid) VALUES ('" + code +
            "', 'F', 'initial', '2024-01-01', (SELECT id FROM zones WHERE name = 'Est'), 'animal-" + tag + "');"
            "INSERT INTO feed_moves (type_id, date, kind, qty, uid) VALUES "
            "((SELECT id FROM feed_types WHERE name = 'Orge'), '2024-03-01', 'in', 100, 'move-" + tag + "');");
}

TEST(SyncExchange, CopiesThatHaveMetReportNothingOnAnIdleExchange) {
  const json nothing = json::parse("[0, 0, 0, []]");
  struct Case {
    const char* a_tag;
    const char* b_tag;
  };
  // Either copy's uids first: the tie between equal versions must not depend on it.
  for (const Case& c : {Case{"a", "b"}, Case{"b", "a"}}) {
    SCOPED_TRACE(std::string("A's uids end in ") + c.a_tag);
    test::FarmFolder a, b;
    send(a, b);  // b starts empty and takes a's identity
    make_est_and_orge(a, c.a_tag, "S-0001");
    make_est_and_orge(b, c.b_tag, "S-0002");
    send(a, b);
    send(b, a);
    ASSERT_EQ(test::count(a.db(), "SELECT COUNT(*) FROM zones"), 1);
    ASSERT_EQ(test::count(b.db(), "SELECT COUNT(*) FROM feed_types"), 1);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(send(a, b), nothing) << "round " << round << ", A to B";
      EXPECT_EQ(send(b, a), nothing) << "round " << round << ", B to A";
    }
  }
}

}  // namespace
}  // namespace harvel
