// harvel-devhost: the command table and the embedded front end served over
// HTTP on 127.0.0.1, for browser tests and front-end work.
//   harvel-devhost --data-dir DIR [--port N] [--key K]
// Prints "http://127.0.0.1:PORT" then the run key, one per line, once listening.
// POST /test/dialog (a JSON array, with the run key) queues the answers of the
// next dialogs.
//   harvel-devhost --bridge-names
// Prints every name the bridge answers, one per line, for the front end's check
// of its command map against them.
//   harvel-devhost --error-texts
// Prints every failure text the front end words, "name<TAB>text" a line, for
// its check of its own copy against them.
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "devhost/dialog_queue.h"
#include "lib/bounded_json.h"
#include "app/error_texts.h"
#include "app/run_event.h"
#include "app/startup.h"
#include "shell/embedded_files.h"
#include "shell/ipc.h"
#include "shell/transport.h"

namespace {

using namespace harvel;

struct Options {
  std::string data_dir;
  int port = 0;
  std::optional<std::string> key;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    std::string value = argv[++i];
    if (arg == "--data-dir") {
      o.data_dir = value;
    } else if (arg == "--port") {
      try {
        std::size_t used = 0;
        o.port = std::stoi(value, &used);
        if (used != value.size() || o.port < 0 || o.port > 65535) return std::nullopt;
      } catch (...) {
        return std::nullopt;
      }
    } else if (arg == "--key") {
      if (value.empty()) return std::nullopt;
      o.key = value;
    } else {
      return std::nullopt;
    }
  }
  if (o.data_dir.empty()) return std::nullopt;
  return o;
}

HttpRequest to_request(const httplib::Request& req, std::string body) {
  HttpRequest r{req.method, req.path, {}, std::move(body)};
  for (const auto& [name, value] : req.headers) set_request_header(r, name, value);
  return r;
}

HttpRequest to_request(const httplib::Request& req) { return to_request(req, req.body); }

// The body read straight into the request the bridge takes: a site copy of a
// hundred MB is not held twice, nor copied once more on the way in.
std::optional<HttpRequest> read_request(const httplib::Request& req, const httplib::ContentReader& read) {
  std::string body;
  if (!read([&](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
      }))
    return std::nullopt;
  return to_request(req, std::move(body));
}

// The body is handed over, not copied, and goes out as it is: a content
// provider of known length is never compressed, where set_content would be
// Brotli-compressed at the highest quality for any client that accepts it
// (seconds for a reply of several MB, for a loopback connection). An embedded
// file already compressed says so.
void send(httplib::Response& res, HttpResponse out) {
  res.status = out.status;
  if (!out.content_encoding.empty()) res.set_header("Content-Encoding", out.content_encoding);
  if (!out.error_parts.empty()) res.set_header("x-error-parts", out.error_parts);
  auto body = std::make_shared<std::string>(std::move(out.body));
  res.set_content_provider(body->size(), out.content_type.c_str(),
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--bridge-names") {
    for (const auto& entry : bridge_names()) std::cout << entry.name << "\n";
    return std::cout.flush() ? 0 : 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--error-texts") {
    for (const auto& entry : error_texts()) std::cout << entry.name << '\t' << entry.text << "\n";
    return std::cout.flush() ? 0 : 1;
  }
  auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << "usage: harvel-devhost --data-dir DIR [--port N] [--key K]\n";
    return 2;
  }
  auto state = create_app_state(options->data_dir);
  if (state) {
    if (auto claimed = claim_data_dir(**state); !claimed) state = std::unexpected(claimed.error());
  }
  if (!state) {
    std::cerr << "Failed to setup app: error encountered during setup hook: " << state.error() << "\n";
    return 1;
  }

  // SIGINT and SIGTERM are taken by one thread that stops the server.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  const EmbeddedFileSet files(embedded_files());
  DialogQueue dialogs;
  std::mutex one_at_a_time;  // commands run one at a time, as on the window's main thread
  IpcGate gate{options->key.value_or(new_run_key()), ""};

  httplib::Server server;
  server.set_payload_max_length(512u << 20);
  server.set_keep_alive_timeout(1);  // a stop waits for open connections to go idle
  // Replies go out at once: with Nagle each one waited for the ACK of the
  // previous segment, milliseconds per call when a page sends several at a time.
  server.set_tcp_nodelay(true);
  const int port = options->port == 0 ? server.bind_to_any_port("127.0.0.1")
                   : server.bind_to_port("127.0.0.1", options->port) ? options->port
                                                                     : -1;
  if (port < 0) {
    std::cerr << "harvel-devhost: cannot listen on 127.0.0.1:" << options->port << "\n";
    return 1;
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  gate.own_origin = base;
  const std::string bridge_script = page_bridge_script(base, gate.key);

  server.Post(R"(/ipc/.*)", [&](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    auto request = read_request(req, read);
    // A body cut short is not a shorter body: the request is refused unread.
    if (!request) return send(res, to_http(Reply::error("the request body could not be read")));
    std::lock_guard lock(one_at_a_time);
    serve_ipc(std::move(*request), gate, **state, dialogs, [&](HttpResponse out) { send(res, std::move(out)); });
  });
  server.Post("/test/dialog", [&](const httplib::Request& req, httplib::Response& res) {
    // A test's answers are as much the page's input as a command: same key, same origin.
    if (auto refused = gate_refusal(to_request(req), gate)) return send(res, std::move(*refused));
    auto answers = parse_json_bounded(req.body, {});
    if (!answers || !answers->is_array()) return send(res, to_http(Reply::error("expected a JSON array of answers")));
    dialogs.push(*answers);
    send(res, to_http(Reply::json_text("null")));
  });
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    // The bridge settings go first in the entry document, as the window's user script does.
    // Files go out as stored for a client that takes Brotli, else decompressed once for all.
    const bool brotli = accepts_brotli(req.get_header_value("Accept-Encoding"));
    send(res, serve_embedded_file(files, req.path, bridge_script, brotli));
    res.set_header("Cache-Control", "no-store");
    res.set_header("Vary", "Accept-Encoding");
  });

  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // A stop before the server runs would be lost and leave it listening for ever.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
  });
  stopper.detach();

  std::cout << base << "\n" << gate.key << std::endl;
  const bool ok = server.listen_after_bind();
  {
    std::lock_guard lock(one_at_a_time);
    on_run_event(**state, RunEvent::exit);
  }
  return ok ? 0 : 1;
}
