/*
 * Reads, rebuilds and writes the list of farms in the data folder. `load_registry` parses
 * `farms.json` strictly and, when that gives no list, makes one from the farm files on disk, with
 * blank names and no `last`. `registry_to_text` and `registry_from_text` must stay in step on the
 * members they write and require. Nothing is remembered between calls; the files on disk are the
 * only state.
 */
#include "farms/registry.h"

#include <algorithm>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "lib/files.h"

namespace harvel {
namespace fs = std::filesystem;
namespace {

using nlohmann::json;

// Where an object or array sits in the list file; decides which keys are checked for repeats.
enum class Role { registry, farms, entry, other };

// One for each object or array still open while the parser runs. `known` collects the known keys
// met so far, so that a second one is noticed.
struct Frame {
  Role role;
  std::string key;  // the latest key seen in this object
  std::set<std::string> known;
};

bool is_known_key(Role role, const std::string& key) {
  if (role == Role::registry) return key == "farms" || key == "last";
  if (role == Role::entry) return key == "id" || key == "name" || key == "file";
  return false;
}

// A whole number 0..4294967295, as a JSON number without fraction or exponent.
std::optional<std::uint32_t> as_u32(const json& v) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  // The parser stores plain non-negative numbers as unsigned, so 7 passes here. 4294967296 and -1
  // fail both range tests, and 1.0 is a float that neither branch takes.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= kMax) return static_cast<std::uint32_t>(v.get<std::uint64_t>());
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= kMax)
    return static_cast<std::uint32_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// Looks at a link itself, not its target, so a dangling symbolic link counts as existing. A status
// that cannot be read counts as absent.
bool exists_no_throw(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

std::string registry_to_text(const Registry& registry) {
  nlohmann::ordered_json farms = nlohmann::ordered_json::array();
  for (const auto& f : registry.farms) {
    nlohmann::ordered_json entry;
    entry["id"] = f.id;
    entry["name"] = f.name;
    entry["file"] = f.file;
    farms.push_back(std::move(entry));
  }
  nlohmann::ordered_json doc;
  doc["farms"] = std::move(farms);
  doc["last"] = registry.last ? nlohmann::ordered_json(*registry.last) : nlohmann::ordered_json(nullptr);
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<Registry> registry_from_text(std::string_view text) {
  // The JSON parser would skip this mark by itself, so it must be looked for before parsing.
  if (text.starts_with("\xEF\xBB\xBF")) return err_text("byte-order mark before the farm list");
  std::vector<Frame> stack;
  bool repeated = false;
  // The finished document holds one value per key, so a repeat shows only while the parser runs.
  // The callback tracks the place on `stack` and returns true to keep every value.
  auto on_event = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start: {
        bool object = event == json::parse_event_t::object_start;
        Role role = Role::other;
        if (stack.empty()) {
          role = object ? Role::registry : Role::other;
        } else if (!object && stack.back().role == Role::registry && stack.back().key == "farms") {
          role = Role::farms;
        } else if (object && stack.back().role == Role::farms) {
          role = Role::entry;
        }
        stack.push_back(Frame{role, {}, {}});
        break;
      }
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case json::parse_event_t::key: {
        Frame& f = stack.back();
        f.key = parsed.get<std::string>();
        if (is_known_key(f.role, f.key) && !f.known.insert(f.key).second) repeated = true;
        break;
      }
      default:
        break;
    }
    return true;
  };
  // Without exceptions, broken JSON and text after the document both give a discarded value.
  json doc = json::parse(text.begin(), text.end(), on_event, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return err_text("farm list is not JSON");
  if (repeated) return err_text("farm list repeats a key");
  if (!doc.is_object()) return err_text("farm list is not an object");
  auto farms = doc.find("farms");
  if (farms == doc.end() || !farms->is_array()) return err_text("farm list without farms");
  Registry out;
  for (const auto& e : *farms) {
    if (!e.is_object()) return err_text("farm entry is not an object");
    auto id = e.find("id");
    auto name = e.find("name");
    auto file = e.find("file");
    if (id == e.end() || name == e.end() || file == e.end()) return err_text("farm entry lacks a member");
    auto n = as_u32(*id);
    if (!n || !name->is_string() || !file->is_string()) return err_text("farm entry of the wrong type");
    out.farms.push_back(Farm{*n, name->get<std::string>(), file->get<std::string>()});
  }
  if (auto last = doc.find("last"); last != doc.end() && !last->is_null()) {
    auto n = as_u32(*last);
    if (!n) return err_text("farm list `last` of the wrong type");
    out.last = *n;
  }
  return out;
}

Registry farms_from_files(const fs::path& data_dir) {
  Registry out;
  std::set<std::uint32_t> taken;
  std::vector<std::pair<std::uint64_t, std::string>> numbered;  // farm-N.db by N
  std::error_code ec;
  fs::directory_iterator it(data_dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name == kLegacyFarmFile) {
      out.farms.push_back(Farm{1, "", name});
      taken.insert(1);
      continue;
    }
    if (!name.starts_with("farm-") || !name.ends_with(".db")) continue;
    std::string digits = name.substr(5, name.size() - 8);
    // At most ten digits keep `std::stoull` in range, and refusing a leading zero means two files
    // cannot share a number.
    if (digits.empty() || digits.size() > 10 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    numbered.emplace_back(std::stoull(digits), name);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> homeless;  // names whose number is no free id
  for (const auto& [n, name] : numbered) {
    // The range test comes first because the cast would wrap 4294967297 to 1. Here only id 1 can
    // be taken already, by `morva.db`.
    if (n > std::numeric_limits<std::uint32_t>::max() || !taken.insert(static_cast<std::uint32_t>(n)).second) {
      homeless.push_back(name);
      continue;
    }
    out.farms.push_back(Farm{static_cast<std::uint32_t>(n), "", name});
  }
  std::sort(out.farms.begin(), out.farms.end(), [](const Farm& a, const Farm& b) { return a.id < b.id; });
  for (const auto& name : homeless) {
    // The last farm has the highest id, so the search goes up from it and leaves gaps: `morva.db`,
    // `farm-1.db` and `farm-3.db` get 1, 4 and 3.
    std::uint32_t id = out.farms.empty() ? 1 : out.farms.back().id;
    while (taken.contains(id) && id < std::numeric_limits<std::uint32_t>::max()) ++id;
    // Reached when the highest possible id is in use; the remaining files are left out.
    if (!taken.insert(id).second) break;
    out.farms.push_back(Farm{id, "", name});
  }
  return out;
}

Registry load_registry(const fs::path& data_dir) {
  fs::path path = data_dir / kRegistryFile;
  // Only a list that was read and failed to parse is damaged; one that cannot be
  // read (a passing fault) is left in place and not replaced.
  bool replace = true;
  if (auto text = read_file(path)) {
    if (auto parsed = registry_from_text(*text)) return std::move(*parsed);
    // Keep the damaged list aside so no later save destroys what it held.
    replace = keep_aside(path, ".bad").has_value();
  } else if (exists_no_throw(path)) {
    replace = false;
  }
  Registry rebuilt = farms_from_files(data_dir);
  // A failed save is ignored, as the caller still gets the rebuilt list. Nothing is written when
  // the damaged list could not be put aside, so it stays where it was.
  if (replace && !rebuilt.farms.empty()) (void)save_registry(data_dir, rebuilt);
  return rebuilt;
}

Result<void> save_registry(const fs::path& data_dir, const Registry& registry) {
  return write_file_atomic(data_dir / kRegistryFile, registry_to_text(registry));
}

std::string next_farm_file(const fs::path& data_dir, std::uint32_t id,
                           const std::function<bool(const std::string&)>& taken) {
  std::string name = id == 1 ? std::string(kLegacyFarmFile) : "farm-" + std::to_string(id) + ".db";
  // `n` is 64 bits wide so that id 4294967295 goes on to 4294967296 instead of wrapping to 0. With
  // `farm-3.db` present, id 3 gets `farm-4.db`, so a file's number can differ from its farm's id.
  for (std::uint64_t n = std::uint64_t{id} + 1; exists_no_throw(data_dir / name) || (taken && taken(name)); ++n)
    name = "farm-" + std::to_string(n) + ".db";
  return name;
}

}  // namespace harvel
