// A command request from the page and the one reply it gets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

// A record that writes itself as JSON (`FarmInfo`, `BackupEntry`, `ExecResult`, …).
template <class T>
concept JsonRecord = requires(const T& value) { value.to_json(); };

template <class T>
struct is_record_list : std::false_type {};
template <JsonRecord T>
struct is_record_list<std::vector<T>> : std::true_type {};

// The JSON value a command's success value replies: a record by its `to_json`,
// a list of records as an array of them (objects keep the record's member
// order), a JSON value as it is, and a number or text as that JSON value.
template <class T>
auto reply_value(const T& value) {
  if constexpr (JsonRecord<T>) {
    return value.to_json();
  } else if constexpr (is_record_list<T>::value) {
    using Json = decltype(value.front().to_json());
    Json out = Json::array();
    for (const auto& item : value) out.push_back(item.to_json());
    return out;
  } else if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
    return value;
  } else {
    return nlohmann::json(value);
  }
}

// Turns a command body's outcome into its one reply: the failure's text, or
// the success value written as compact JSON (`reply_value`).
template <class T>
Reply to_reply(const Result<T>& outcome) {
  if (!outcome) return Reply::error(outcome.error());
  return Reply::json(reply_value(*outcome));
}

// An outcome without a value replies null.
inline Reply to_reply(const Result<void>& outcome) {
  if (!outcome) return Reply::error(outcome.error());
  return Reply::json_text("null");
}

using CommandFn = Reply (*)(AppState&, const Request&);

struct Command {
  std::string_view name;
  CommandFn run;
};

}  // namespace harvel
