// Navigation policy: the view stays on harvel://; http(s) links the user
// clicked go to the system browser (decide_navigation).
#include "shell/gtk/gtk_parts.h"
#include "shell/navigation_policy.h"

namespace harvel::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer window) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // This signal does not say which frame navigates. A frame's load is neither
  // a clicked link nor a new window, and may inherit the gesture of the click
  // that made it, so a gesture counts only on a clicked link or a new window.
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const bool clicked = webkit_navigation_action_is_user_gesture(action) &&
                       (new_window || webkit_navigation_action_get_navigation_type(action) ==
                                          WEBKIT_NAVIGATION_TYPE_LINK_CLICKED);
  switch (decide_navigation({uri ? uri : "", new_window, clicked})) {
    case NavigationVerdict::load:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::system_browser:
      gtk_show_uri_on_window(GTK_WINDOW(window), uri, GDK_CURRENT_TIME, nullptr);
      break;
    case NavigationVerdict::refuse:
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void keep_navigation_inside(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
}

}  // namespace harvel::gtk
