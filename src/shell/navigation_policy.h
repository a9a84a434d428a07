// Where a navigation of the page may go: the view stays on its own scheme, and
// only an http(s) address the user clicked leaves for the system browser; a
// frame or a script loading an address by itself goes nowhere.
#pragma once

#include <string_view>

namespace harvel {

enum class NavigationVerdict { load, system_browser, refuse };

struct Navigation {
  std::string_view uri;
  bool new_window = false;    // a link with a target or window.open
  bool user_clicked = false;  // started by the user's gesture on a link of the page
};

NavigationVerdict decide_navigation(const Navigation& nav);

}  // namespace harvel
