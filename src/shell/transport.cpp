/*
 * Serves the embedded files as HTTP responses and handles the headers around them. A caller can
 * feed the result of `accepts_brotli` to `serve_embedded_file`, which then sends the stored bytes
 * as they are unless a script has to be written into the page.
 */
#include "shell/transport.h"

#include <cctype>

namespace harvel {

void set_request_header(HttpRequest& request, std::string_view name, std::string value) {
  std::string lower(name);
  // The cast matters: `std::tolower` is undefined for a negative char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  request.headers[std::move(lower)] = std::move(value);
}

HttpResponse serve_embedded_file(const EmbeddedFileSet& files, std::string_view path,
                                 std::string_view bridge_script, bool brotli) {
  const EmbeddedFile* file = files.find(path);
  if (!file) return {404, "text/plain; charset=utf-8", "not found"};
  std::string type(content_type_for(file->path));
  // Compares the found file's own path, so a request for "/" gets the script too.
  const bool inject = !bridge_script.empty() && file->path == "/index.html";
  if (brotli && !inject) {
    const auto* stored = reinterpret_cast<const char*>(file->compressed.data());
    return {200, std::move(type), std::string(stored, file->compressed.size()), "br"};
  }
  auto bytes = files.unpacked(*file);
  if (!bytes) return {500, "text/plain; charset=utf-8", bytes.error()};
  std::string body(*bytes);
  if (inject) {
    std::string tag = "<script>" + std::string(bridge_script) + "</script>";
    auto head = body.find("<head>");
    // 6 is the length of "<head>": in "<html><head>" the tag is found at 6 and the script goes in
    // at 12. Without that exact tag it goes at the very front.
    body.insert(head == std::string::npos ? 0 : head + 6, tag);
  }
  return {200, std::move(type), std::move(body)};
}

bool accepts_brotli(std::string_view accept_encoding) {
  auto trim = [](std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
  };
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    // After the last item the rest becomes empty, which ends the loop.
    accept_encoding = comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    auto semi = item.find(';');
    std::string_view coding = trim(item.substr(0, semi));
    if (coding.size() != 2 || std::tolower(static_cast<unsigned char>(coding[0])) != 'b' ||
        std::tolower(static_cast<unsigned char>(coding[1])) != 'r')
      continue;
    if (semi == std::string_view::npos) return true;
    // "q=0", "q=0.0", "q=0.000": refused; any other weight accepts.
    std::string_view weight = trim(item.substr(semi + 1));
    if (!weight.starts_with("q=") && !weight.starts_with("Q=")) return true;
    weight.remove_prefix(2);
    // The first "br" item decides. "BR;q=0.5" leaves "0.5", whose 5 is neither zero nor dot, so it
    // accepts; "br;q=0.0" has no such digit and is refused.
    return weight.find_first_not_of("0.") != std::string_view::npos;
  }
  return false;
}

}  // namespace harvel
