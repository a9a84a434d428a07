#include "shell/transport.h"

#include <cctype>

namespace harvel {

void set_request_header(HttpRequest& request, std::string_view name, std::string value) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  request.headers[std::move(lower)] = std::move(value);
}

HttpResponse serve_embedded_file(const EmbeddedFileSet& files, std::string_view path,
                                 std::string_view bridge_script) {
  const EmbeddedFile* file = files.find(path);
  if (!file) return {404, "text/plain; charset=utf-8", "not found"};
  auto bytes = decompress(*file);
  if (!bytes) return {500, "text/plain; charset=utf-8", bytes.error()};
  if (!bridge_script.empty() && file->path == "/index.html") {
    std::string tag = "<script>" + std::string(bridge_script) + "</script>";
    auto head = bytes->find("<head>");
    bytes->insert(head == std::string::npos ? 0 : head + 6, tag);
  }
  return {200, std::string(content_type_for(file->path)), std::move(*bytes)};
}

}  // namespace harvel
