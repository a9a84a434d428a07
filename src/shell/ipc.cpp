/*
 * Turns an HTTP request into a bridge call and its outcome into an HTTP response. `serve_ipc`
 * wraps the caller's `done` so that it fires once, then runs `serve` and turns exceptions into
 * error replies. `serve` checks method, run key, origin and path before it decodes the name or
 * touches the body. The name's entry in the shared list then decides between a dialog, an
 * asynchronous token command and a command run at once.
 */
#include "shell/ipc.h"

#include <sys/random.h>

#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "lib/bounded_json.h"
#include "lib/errors.h"
#include "app/command_table.h"
#include "shell/token_store.h"

namespace harvel {
namespace {

constexpr std::string_view kIpcPrefix = "/ipc/";
// Far beyond what the page sends, far below what a recursive walk of the value can take.
constexpr std::size_t kMaxRequestDepth = 128;

// Compares without stopping at the first difference.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // XOR gives zero for equal bytes and OR keeps every set bit, so one difference anywhere leaves
  // `diff` non-zero: 'a' against 'b' adds 0x61 ^ 0x62 = 3.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding of the command name; none for a broken escape.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after the percent sign: in "a%4" the size is 3 and i is 1, so
    // i + 2 reaches the size and the name is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%7C" gives 7 * 16 + 12 = 124, the "|" in the dialog names.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// An absent header reads the same as an empty one, so callers that must tell them apart ask
// `contains` first. The view points into the request's map.
std::string_view header(const HttpRequest& r, std::string_view name) {
  auto it = r.headers.find(name);
  return it == r.headers.end() ? std::string_view{} : std::string_view(it->second);
}

}  // namespace

std::string new_run_key() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may give fewer bytes than asked, or -1 when a signal interrupts it; only bytes
    // received move `got` on.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string key;
  for (unsigned char b : bytes) {
    // Two hex digits and the terminating null.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    key += pair;
  }
  return key;
}

bool is_ipc_path(std::string_view path) { return path.starts_with(kIpcPrefix); }

std::optional<HttpResponse> gate_refusal(const HttpRequest& request, const IpcGate& gate) {
  // Presence is checked separately, because a missing header would read as empty and equal an
  // empty gate key.
  if (!request.headers.contains(kKeyHeader) || !same_key(header(request, kKeyHeader), gate.key))
    return refusal("missing or wrong run key");
  // A request with no Origin header passes on its key alone.
  if (request.headers.contains("origin") && header(request, "origin") != gate.own_origin)
    return refusal("foreign origin refused");
  return std::nullopt;
}

HttpResponse refusal(std::string_view reason) {
  return {403, "application/json", nlohmann::json(std::string(reason)).dump()};
}

HttpResponse to_http(Reply reply) {
  switch (reply.kind) {
    case Reply::Kind::json: return {200, "application/json", std::move(reply.body)};
    case Reply::Kind::bytes: return {200, "application/octet-stream", std::move(reply.body)};
    case Reply::Kind::error: break;
  }
  // Error texts come from SQLite and files and may hold bytes that are not UTF-8.
  auto [sentence, parts] = split_parts(reply.body);
  // The default handler throws on invalid UTF-8; `replace` puts U+FFFD there, so the error text
  // still reaches the page.
  return {500, "application/json",
          nlohmann::json(sentence).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {},
          std::move(parts)};
}

namespace {

void serve(HttpRequest& request, const IpcGate& gate, AppState& state, DialogService& dialogs,
           const std::function<void(HttpResponse)>& done) {
  if (request.method != "POST") return done(refusal("the bridge answers POST only"));
  if (auto refused = gate_refusal(request, gate)) return done(std::move(*refused));
  if (!is_ipc_path(request.path)) return done(refusal("unknown bridge path"));

  // The path check above guarantees the prefix, so `substr` stays in range.
  auto name = percent_decode(std::string_view(request.path).substr(kIpcPrefix.size()));
  if (!name || name->empty()) return done(refusal("unknown bridge path"));

  Request call;
  call.name = *name;
  call.headers = request.headers;
  // Commands get the headers without the run key. Only the copy changes; `type` below still views
  // the request's own map.
  call.headers.erase(std::string(kKeyHeader));
  std::string_view type = header(request, "content-type");
  if (type.starts_with("application/octet-stream")) {
    call.raw = std::move(request.body);  // a site copy of a hundred MB is not held twice
  } else if (!request.body.empty()) {
    // An empty body skips parsing and leaves `args` at its default.
    auto args = parse_json_bounded(request.body, {kMaxRequestDepth});
    if (!args && args.error() == JsonFault::too_deep)
      return done(to_http(Reply::error("the request body nests deeper than " + std::to_string(kMaxRequestDepth) +
                                       " levels")));
    if (!args) return done(to_http(Reply::error("the request body is not JSON")));
    call.args = std::move(*args);
  }

  const BridgeName* entry = find_bridge_name(call.name);
  if (!entry) {
    if (call.name.starts_with("plugin:")) return done(refusal(call.name + " not allowed"));
    return done(to_http(command_not_found(call.name)));
  }
  if (entry->dialog) {
    if (call.raw) return done(to_http(Reply::error(call.name + " expects JSON arguments")));
    // The lambda copies `done`, since the dialog may answer after `serve` and its caller's locals
    // are gone.
    dialogs.show(*entry->dialog, call.args, [done](Reply reply) { done(to_http(std::move(reply))); });
    return;
  }
  // The keyring may ask for a password: `token_set` answers when it is stored, the window drawing meanwhile.
  if (serve_token_command_async(call, token_store(), [done](Reply reply) { done(to_http(std::move(reply))); }))
    return;
  // Dialog entries, whose `run` is null, have already returned above.
  done(to_http(run_command(entry->run, state, call)));
}

std::vector<BridgeName> build_bridge_names() {
  std::vector<BridgeName> list;
  for (auto group : {command_table(), token_commands()})
    for (const auto& c : group) list.push_back({c.name, c.run, std::nullopt});
  list.push_back({"plugin:dialog|message", nullptr, DialogKind::message});
  list.push_back({"plugin:dialog|open", nullptr, DialogKind::open});
  list.push_back({"plugin:dialog|save", nullptr, DialogKind::save});
  std::vector<std::string_view> names;
  for (const auto& entry : list) names.push_back(entry.name);
  require_unique_names(names);
  return list;
}

// Building the reply allocates and may fail in turn; the fallback then sends status 500 with an
// empty body.
HttpResponse failure_response(const char* text) noexcept {
  try {
    return to_http(Reply::error(text));
  } catch (...) {
    return {500, "application/json", {}};
  }
}

}  // namespace

void serve_ipc(HttpRequest request, const IpcGate& gate, AppState& state, DialogService& dialogs,
               const std::function<void(HttpResponse)>& done) noexcept {
  // The answer goes out once even when a failure follows it; a dialog may answer much later.
  auto answered = std::make_shared<bool>(false);
  // Copies of `once` held by dialogs or token commands share this flag through the pointer.
  std::function<void(HttpResponse)> once = [done, answered](HttpResponse out) {
    // The flag is set before `done` runs, so if `done` itself throws, the handlers below do not
    // answer a second time.
    if (std::exchange(*answered, true)) return;
    done(std::move(out));
  };
  try {
    serve(request, gate, state, dialogs, once);
  } catch (const std::bad_alloc&) {
    once(failure_response("out of memory"));
  } catch (const std::exception& e) {
    once(failure_response(e.what()));
  } catch (...) {
    once(failure_response("unknown failure"));
  }
}

std::span<const BridgeName> bridge_names() {
  // The list never changes once built, so the span and the entry pointers from `find_bridge_name`
  // stay valid.
  static const std::vector<BridgeName> list = build_bridge_names();
  return list;
}

const BridgeName* find_bridge_name(std::string_view name) {
  for (const auto& entry : bridge_names())
    if (entry.name == name) return &entry;
  return nullptr;
}

std::string page_bridge_script(std::string_view base, std::string_view key) {
  nlohmann::json settings = {{"base", base}, {"key", key}};
  // `dump` quotes and escapes both values for the script. Freezing locks the fields, and the
  // property flags stop page code from replacing the object.
  return "Object.defineProperty(globalThis,'__HARVEL_IPC__',{value:Object.freeze(" + settings.dump() +
         "),writable:false,configurable:false});";
}

}  // namespace harvel
