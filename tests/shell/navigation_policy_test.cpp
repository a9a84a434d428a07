// The view stays on its scheme; only an http(s) link the user clicked leaves it.
#include <gtest/gtest.h>

#include "shell/navigation_policy.h"

namespace harvel {
namespace {

TEST(NavigationPolicy, OnlyAClickedWebLinkLeavesForTheSystemBrowser) {
  using V = NavigationVerdict;
  struct Case {
    Navigation nav;
    V verdict;
  };
  const Case cases[] = {
      {{"harvel://localhost/index.html"}, V::load},
      {{"harvel://localhost/", false, true}, V::load},
      {{"harvel://localhost/", true, true}, V::refuse},  // no second window
      {{"harvel://elsewhere/"}, V::refuse},
      // An http(s) frame or a script loading an address by itself.
      {{"https://ads.example/frame"}, V::refuse},
      {{"http://example.com/", true, false}, V::refuse},
      {{"https://example.com/", false, true}, V::system_browser},
      {{"https://example.com/", true, true}, V::system_browser},
      {{"http://example.com/", false, true}, V::system_browser},
      {{"file:///etc/passwd", false, true}, V::refuse},
      {{"javascript:alert(1)", false, true}, V::refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide_navigation(c.nav), c.verdict) << c.nav.uri << " new_window=" << c.nav.new_window
                                                   << " clicked=" << c.nav.user_clicked;
}

}  // namespace
}  // namespace harvel
