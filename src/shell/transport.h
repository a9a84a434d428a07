// What both transports of the page (the window's scheme and the devhost's
// HTTP) do the same way around the bridge: request headers keyed in lower
// case, and the embedded files served by path.
#pragma once

#include <string>
#include <string_view>

#include "shell/embedded_files.h"
#include "shell/ipc.h"

namespace harvel {

// Adds a request header under its lower-case name; a later value of the same name wins.
void set_request_header(HttpRequest& request, std::string_view name, std::string value);

// The embedded file at `path` ("/" is the entry document) with its content
// type; 404 when absent, 500 when damaged. With `brotli` (the client accepts
// it) a file goes out as stored, compressed, with content encoding "br";
// otherwise decompressed, once per set. A non-empty `bridge_script` is placed
// first in the entry document's head, for a transport that cannot inject a
// script at document start; that document always goes out decompressed.
HttpResponse serve_embedded_file(const EmbeddedFileSet& files, std::string_view path,
                                 std::string_view bridge_script = {}, bool brotli = false);

// True when an Accept-Encoding value lists "br" with a weight above zero.
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace harvel
