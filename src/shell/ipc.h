// The invoke bridge's protocol, shared by the window's scheme and the devhost:
// POST <base>/ipc/<command> with the run key, JSON or raw bytes in, JSON or raw
// bytes out, a failure as status 500 with the error text as a JSON string (and
// its parts, when it has them, as JSON in the header x-error-parts).
//
// Invariants:
//  1. A request without the run key, or with an Origin other than the page's
//     own, is refused with 403 before anything is parsed or run.
//  2. Every name is looked up in one list, `bridge_names`: the command table,
//     the token commands and the dialog service's three dialogs, each name
//     once. A "plugin:" name that is not one of the dialogs is refused (403);
//     any other unknown name answers "Command X not found".
//  3. `done` is called exactly once per request.
//  4. A JSON body is parsed with its nesting capped before anything walks it,
//     and no exception leaves `serve_ipc`: a failure anywhere, allocation
//     failure included, is the request's error reply.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/app_state.h"
#include "lib/command.h"
#include "shell/dialogs.h"

namespace harvel {

inline constexpr std::string_view kKeyHeader = "x-harvel-key";

struct HttpRequest {
  std::string method;
  std::string path;  // "/ipc/db_select", percent-encoded as sent
  std::map<std::string, std::string, std::less<>> headers;  // names in lower case
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string content_encoding = {};  // "br" for an embedded file sent as stored
  std::string error_parts = {};       // a failure's parts as JSON, sent as the header x-error-parts
};

struct IpcGate {
  std::string key;         // the run key every request must carry
  std::string own_origin;  // the page's origin, e.g. "harvel://localhost"
};

// 128 random bits from the system, as 32 lower-case hex digits.
std::string new_run_key();

// True for paths the bridge answers ("/ipc/…").
bool is_ipc_path(std::string_view path);

// One name the bridge answers: a command run at once, or a dialog of the service.
struct BridgeName {
  std::string_view name;
  CommandFn run = nullptr;            // the command's body; null for a dialog
  std::optional<DialogKind> dialog;  // the dialog; none for a command
};

// Every name the bridge answers, built once; a repeated name stops the program there.
std::span<const BridgeName> bridge_names();

// The entry of `name`, or null.
const BridgeName* find_bridge_name(std::string_view name);

// Serves one bridge request; commands run synchronously on the caller's thread.
// Taken by value: a caller that moves it in hands its body on uncopied.
void serve_ipc(HttpRequest request, const IpcGate& gate, AppState& state, DialogService& dialogs,
               const std::function<void(HttpResponse)>& done) noexcept;

// The reply of a command or dialog as the bridge sends it; the body is moved, not copied.
HttpResponse to_http(Reply reply);

// A refusal (403) whose body is the reason as a JSON string.
HttpResponse refusal(std::string_view reason);

// The refusal of a request without the run key or from a foreign origin
// (invariant 1); none for a request that may go on.
std::optional<HttpResponse> gate_refusal(const HttpRequest& request, const IpcGate& gate);

// The script that hands the page its bridge settings; the invoke module reads
// `globalThis.__HARVEL_IPC__`.
std::string page_bridge_script(std::string_view base, std::string_view key);

}  // namespace harvel
