// The sync document of the open farm and its sync file bytes.
//
// Invariants:
//  1. The only write is the farm's first `syncFarmId`, which stays even when a
//     later step of the build fails.
//  2. No local id leaves the farm: every reference travels as its parent's uid.
//  3. Settings whose key begins with "sync", and `lambAlertsHidden` (it holds
//     local ids), never travel.
#pragma once

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "lib/errors.h"

namespace harvel {

inline constexpr const char* kSyncFormat = "morva-farm-sync";

// The kind of device this host runs on, as the document's `device` names it.
const char* host_device_kind();

// True for a setting that never travels in a document and is never taken from one.
bool is_local_setting(std::string_view key);

// The farm's document as compact JSON text, keys in byte order: the text the
// JSON writer would make of it, written straight from the rows. Or the first
// database error. `device` names the writer (the host's kind by default).
Result<std::string> sync_document_text(sqlite3* db, std::string_view device = host_device_kind());

// The same document as a JSON value.
Result<nlohmann::json> build_sync_document(sqlite3* db);

// "N KB": the size in KiB, rounded up.
std::string kib_text(std::size_t bytes);

}  // namespace harvel
