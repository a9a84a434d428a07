// A command request from the page and the one reply it gets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/errors.h"

namespace harvel {

struct AppState;

struct Request {
  std::string name;
  nlohmann::json args = nlohmann::json::object();  // the JSON payload
  std::optional<std::string> raw;                   // set when the payload is raw bytes
  std::map<std::string, std::string, std::less<>> headers;  // names in lower case

  bool has_header(std::string_view name) const { return headers.contains(name); }
};

struct Reply {
  enum class Kind { json, bytes, error };
  Kind kind = Kind::json;
  std::string body;  // compact JSON text, raw bytes, or the error text

  static Reply json_text(std::string text) { return {Kind::json, std::move(text)}; }
  static Reply bytes(std::string data) { return {Kind::bytes, std::move(data)}; }
  static Reply error(std::string text) { return {Kind::error, std::move(text)}; }

  // Compact JSON of `value`; a value the writer refuses becomes a failure with its message.
  template <class Json>
  static Reply json(const Json& value) {
    try {
      return json_text(value.dump());
    } catch (const nlohmann::json::exception& e) {
      return error(e.what());
    }
  }

  bool operator==(const Reply&) const = default;
};

// Turns a command body's outcome into its reply.
template <class Json>
Reply to_reply(const Result<Json>& outcome) {
  if (!outcome) return Reply::error(outcome.error());
  return Reply::json(*outcome);
}

using CommandFn = Reply (*)(AppState&, const Request&);

struct Command {
  std::string_view name;
  CommandFn run;
};

}  // namespace harvel
