/*
 * Picks the verdict by address prefix: the slash after "localhost" excludes longer host names, and
 * the page's own address in a new window is refused.
 */
#include "shell/navigation_policy.h"

namespace harvel {

NavigationVerdict decide_navigation(const Navigation& nav) {
  if (!nav.new_window && nav.uri.starts_with("harvel://localhost/")) return NavigationVerdict::load;
  const bool web = nav.uri.starts_with("http://") || nav.uri.starts_with("https://");
  return web && nav.user_clicked ? NavigationVerdict::system_browser : NavigationVerdict::refuse;
}

}  // namespace harvel
