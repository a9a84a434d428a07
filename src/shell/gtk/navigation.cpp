// Navigation: the view stays on harvel://, http(s) links go to the system
// browser, and the mouse's back button takes the page's back step.
#include <string>

#include "shell/gtk/gtk_parts.h"

namespace harvel::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer window) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.starts_with("harvel://localhost/")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (uri.starts_with("http://") || uri.starts_with("https://"))
    gtk_show_uri_on_window(GTK_WINDOW(window), uri.c_str(), GDK_CURRENT_TIME, nullptr);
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
