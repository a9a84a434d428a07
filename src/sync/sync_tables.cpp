/*
 * Holds the constant list of synced tables and answers lookups on it. Each entry joins a table's
 * name to its reference columns, to whether rows may be matched by name, and to the columns whose
 * values must not clash. The order of the list is itself a rule, since a row's required parents
 * must already have been handled. Nothing here changes at run time, so the spans and pointers
 * handed out stay valid for the whole run.
 */
#include "sync/sync_tables.h"

namespace harvel {
namespace {

// None is required, because order alone cannot satisfy them: a dam or sire is another row of this
// same table, and lambings come after animals in the list.
constexpr RefColumn kAnimalRefs[] = {
    {"dam_id", "animals", false},     {"sire_id", "animals", false}, {"purchase_id", "purchases", false},
    {"lambing_id", "lambings", false}, {"zone_id", "zones", false},
};
constexpr RefColumn kLambingRefs[] = {{"ewe_id", "animals", true}, {"sire_id", "animals", false}};
constexpr RefColumn kAnimalRequired[] = {{"animal_id", "animals", true}};
constexpr RefColumn kTreatmentRefs[] = {{"type_id", "treatment_types", true}};
constexpr RefColumn kTreatmentAnimalRefs[] = {{"treatment_id", "treatments", true}, {"animal_id", "animals", true}};
constexpr RefColumn kFeedMoveRefs[] = {{"type_id", "feed_types", true}};
constexpr RefColumn kSlideRefs[] = {{"lesson_id", "lessons", true}};

constexpr std::string_view kNameClash[] = {"name"};
constexpr std::string_view kAnimalClashes[] = {"code", "ear_tag"};

constexpr SyncedTable kTables[] = {
    {"zones", {}, true, kNameClash},
    {"purchases", {}, false, {}},
    {"treatment_types", {}, true, kNameClash},
    {"feed_types", {}, true, kNameClash},
    {"lessons", {}, false, {}},
    {"animals", kAnimalRefs, false, kAnimalClashes},
    {"lambings", kLambingRefs, false, {}},
    {"weights", kAnimalRequired, false, {}},
    {"sales", kAnimalRequired, false, {}},
    {"treatments", kTreatmentRefs, false, {}},
    {"treatment_animals", kTreatmentAnimalRefs, false, {}},
    {"feed_moves", kFeedMoveRefs, false, {}},
    {"expenses", {}, false, {}},
    {"incomes", {}, false, {}},
    {"lesson_slides", kSlideRefs, false, {}},
    {"audit_log", {}, false, {}},
};

}  // namespace

std::span<const SyncedTable> synced_tables() { return kTables; }

const SyncedTable* find_synced_table(std::string_view name) {
  for (const auto& t : kTables)
    if (t.name == name) return &t;
  return nullptr;
}

bool counts_in_summary(std::string_view table) { return table != "audit_log"; }

// The same word can mean different things by table: "sale" in incomes gives sales, but in expenses
// it gives nothing, as does an unknown type.
std::optional<std::string_view> source_table_for(std::string_view table, std::string_view source_type) {
  if (table == "incomes") {
    if (source_type == "sale") return "sales";
  } else if (table == "expenses") {
    if (source_type == "purchase") return "purchases";
    if (source_type == "treatment") return "treatments";
    if (source_type == "feed") return "feed_moves";
  }
  return std::nullopt;
}

}  // namespace harvel
