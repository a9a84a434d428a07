// The harvel:// scheme handler: embedded files and the invoke bridge.
#include <cctype>

#include "shell/gtk/gtk_parts.h"

namespace harvel::gtk {
namespace {

constexpr std::string_view kOrigin = "harvel://localhost";

void finish(WebKitURISchemeRequest* request, HttpResponse out) {
  // The stream owns the body from here: a reply of several MB is not copied again.
  auto* body = new std::string(std::move(out.body));
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(out.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, out.content_type.c_str());
  // WebAssembly streaming compilation reads the type from the headers, not the response's own field.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", out.content_type.c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char chunk[65536];
  for (;;) {
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.append(chunk, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

HttpRequest to_request(WebKitURISchemeRequest* request) {
  HttpRequest r;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  r.method = method ? method : "GET";
  r.path = webkit_uri_scheme_request_get_path(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
          std::string lower = name;
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          (*static_cast<std::map<std::string, std::string, std::less<>>*>(data))[lower] = value;
        },
        &r.headers);
  }
  if (r.method == "POST") r.body = read_body(request);
  return r;
}

void serve_file(WebKitURISchemeRequest* request, const SchemeServer& server, std::string_view path) {
  const EmbeddedFile* file = server.files->find(path);
  if (!file) return finish(request, {404, "text/plain; charset=utf-8", "not found"});
  auto bytes = decompress(*file);
  if (!bytes) return finish(request, {500, "text/plain; charset=utf-8", bytes.error()});
  finish(request, {200, std::string(content_type_for(file->path)), std::move(*bytes)});
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* server = static_cast<SchemeServer*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with(std::string(kOrigin) + "/"))
    return finish(request, {404, "text/plain; charset=utf-8", "not found"});
  HttpRequest r = to_request(request);
  if (!is_ipc_path(r.path)) {
    if (r.method != "GET") return finish(request, refusal("unknown bridge path"));
    return serve_file(request, *server, r.path);
  }
  if (!server->state) return finish(request, refusal("the host is not ready"));
  // The request stays referenced until a dialog answers, possibly much later.
  g_object_ref(request);
  serve_ipc(r, server->gate, *server->state, *server->dialogs, [request](HttpResponse out) {
    finish(request, std::move(out));
    g_object_unref(request);
  });
}

}  // namespace

void register_scheme(WebKitWebContext* context, SchemeServer* server) {
  webkit_web_context_register_uri_scheme(context, "harvel", on_request, server, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "harvel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "harvel");
}

}  // namespace harvel::gtk
