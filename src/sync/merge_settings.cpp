// The merge of the file's settings, key by key.

#include "sync/merger.h"

#include "farms/farm_names.h"
#include "sync/text_caps.h"

namespace harvel::merging {

Result<void> Merger::merge_settings(const CompactDocument& doc, bool adopt) {
  for (const auto e : doc.settings()) {
    if (!e.is_array() || e.empty() || !e[0].is_string()) continue;
    const std::string key(e[0].text());
    if (is_local_setting(key)) continue;
    json value = e.size() > 1 ? e[1].to_json() : json(nullptr);
    if (key == "farmName" && value.is_string()) value = cap_farm_name(value.get_ref<const std::string&>());
    std::int64_t time = e.size() > 2 ? e[2].whole().value_or(0) : 0;
    SqlValue k = key;
    auto st = sql_.bind("SELECT COALESCE(mtime, 0), value FROM settings WHERE key = ?", {&k, 1});
    if (!st) return std::unexpected(st.error());
    auto row = sql_.step(*st);
    if (!row) return std::unexpected(row.error());
    bool exists = *row;
    std::int64_t local_time = exists ? sqlite3_column_int64(*st, 0) : 0;
    // At equal times the greater value wins, as for rows.
    bool tie_won = exists && time == local_time && compare_document_values(value, document_value(*st, 1)) > 0;
    sqlite3_reset(*st);
    if (!(adopt || !exists || time > local_time || tie_won)) continue;
    SqlValue stored = json_to_sql_value(value);
    // An array or object is stored as its JSON text, cut as a text there would have been.
    if (auto* text = std::get_if<std::string>(&stored)) cut_to_chars(*text, setting_cap(key));
    SqlValue params[] = {key, std::move(stored), time};
    auto w = sql_.run("INSERT INTO settings (key, value, mtime) VALUES (?1, ?2, ?3) "
                      "ON CONFLICT(key) DO UPDATE SET value = ?2, mtime = ?3",
                      params);
    if (!w) return std::unexpected(w.error());
  }
  return {};
}

}  // namespace harvel::merging
