// The harvel:// scheme handler: embedded files and the invoke bridge.
#include "shell/gtk/gtk_parts.h"
#include "shell/transport.h"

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
  if (!out.error_parts.empty()) soup_message_headers_replace(headers, "x-error-parts", out.error_parts.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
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
          set_request_header(*static_cast<HttpRequest*>(data), name, value);
        },
        &r);
  }
  return r;
}

void serve_request(WebKitURISchemeRequest* request, SchemeServer* server) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with(std::string(kOrigin) + "/"))
    return finish(request, {404, "text/plain; charset=utf-8", "not found"});
  HttpRequest r = to_request(request);
  if (r.method == "POST") {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    auto body = stream ? read_stream(stream) : Result<std::string>{};
    if (stream) g_object_unref(stream);
    // A body cut short is not a shorter body: the request is refused unread.
    if (!body) return finish(request, to_http(Reply::error(body.error())));
    r.body = std::move(*body);
  }
  if (!is_ipc_path(r.path)) {
    if (r.method != "GET") return finish(request, refusal("unknown bridge path"));
    // The bridge settings come from a user script at document start.
    return finish(request, serve_embedded_file(*server->files, r.path));
  }
  if (!server->state) return finish(request, refusal("the host is not ready"));
  // The request stays referenced until a dialog answers, possibly much later.
  g_object_ref(request);
  serve_ipc(std::move(r), server->gate, *server->state, *server->dialogs, [request](HttpResponse out) {
    finish(request, std::move(out));
    g_object_unref(request);
  });
}

// No exception may cross into WebKit: a failure before the bridge took the
// request (reading its body, serving a file) is answered here.
void on_request(WebKitURISchemeRequest* request, gpointer data) {
  try {
    serve_request(request, static_cast<SchemeServer*>(data));
  } catch (const std::exception& e) {
    finish(request, {500, "text/plain; charset=utf-8", e.what()});
  } catch (...) {
    finish(request, {500, "text/plain; charset=utf-8", "unknown failure"});
  }
}

}  // namespace

Result<std::string> read_stream(GInputStream* stream) {
  std::string body;
  char chunk[65536];
  for (;;) {
    GError* error = nullptr;
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
    if (n == 0) return body;
    if (n < 0) {
      std::string text = "the request body could not be read: ";
      text += error && error->message ? error->message : "unknown error";
      if (error) g_error_free(error);
      return err_text(std::move(text));
    }
    body.append(chunk, static_cast<std::size_t>(n));
  }
}

void register_scheme(WebKitWebContext* context, SchemeServer* server) {
  webkit_web_context_register_uri_scheme(context, "harvel", on_request, server, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "harvel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "harvel");
}

}  // namespace harvel::gtk
