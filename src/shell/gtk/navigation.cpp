// Navigation: the view stays on harvel://, http(s) links the user clicked go
// to the system browser (decide_navigation), and the mouse's back button
// takes the page's back step.
#include "shell/c_callback.h"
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
  // A failure while deciding refuses the navigation.
  NavigationVerdict verdict = NavigationVerdict::refuse;
  guard_c_callback("deciding a navigation", [&] { verdict = decide_navigation({uri ? uri : "", new_window, clicked}); });
  switch (verdict) {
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

// X numbers the back button 8; WebKitGTK hands it to the page as a plain
// button press, so the page never sees a back button. Both halves of the
// press stop here; the release gives the page the back button's mouseup,
// which its back handler listens for.
gboolean on_back_button(GtkWidget* view, GdkEventButton* event, gpointer) {
  if (event->button != 8) return FALSE;
  if (event->type == GDK_BUTTON_RELEASE)
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.dispatchEvent(new MouseEvent('mouseup', {button: 3}))",
                                        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

}  // namespace

void take_back_button(WebKitWebView* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_back_button), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_back_button), nullptr);
}

void keep_navigation_inside(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
}

}  // namespace harvel::gtk
