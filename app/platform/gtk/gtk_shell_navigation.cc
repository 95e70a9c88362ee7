#include "app/platform/gtk/gtk_shell.h"

#include "app/context/capability.h"
#include "app/platform/gtk/desktop_opener.h"
#include "app/platform/gtk/smoke_report.h"
#include "app/platform/gtk/web_window.h"

namespace phorvex {

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
  // Left to WebKit's default. This has to come before the cast below, because a response decision
  // is not a navigation decision.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* request_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = request_uri ? request_uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri.rfind("app://localhost/", 0) == 0) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Everything else stays out of the web view. A primary-button link click that leaves the page
  // (a "_blank" target, or any link with Ctrl or Shift held; never with Meta or Alt) opens with the
  // system for the schemes the opener allows.
  bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  bool primary = webkit_navigation_action_get_mouse_button(action) == 1;
  bool meta_or_alt = modifiers & (GDK_META_MASK | GDK_SUPER_MASK | GDK_MOD1_MASK);
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  bool ctrl_or_shift = modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if (link && primary && !meta_or_alt && (new_window || ctrl_or_shift) && opener_url_in_scope(uri)) {
    smoke_report("open-url " + uri);
    launch_uri(uri);
  }
  // Ignored even when launch_uri was called, so the view itself stays on its page. A plain click
  // on a link to another site ends here with no effect.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page has its own menus; the web view's (Back, Forward, Stop, Reload, ...) never shows. A text
// field keeps its editing items: Cut, Copy and Paste.
gboolean GtkShell::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                   WebKitHitTestResult* hit, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  if (!webkit_hit_test_result_context_is_editable(hit)) {
    smoke_report(window->label + " context-menu none");
    return TRUE;
  }
  std::string kept;
  // Walks a copy of the list, because webkit_context_menu_remove changes the menu's own list
  // during the loop. The copy shares its items with the menu, so only its nodes are freed.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it; it = it->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(it->data);
    const char* name = nullptr;
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_CUT: name = "cut"; break;
      case WEBKIT_CONTEXT_MENU_ACTION_COPY: name = "copy"; break;
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE: name = "paste"; break;
      default: break;
    }
    if (name) {
      kept += kept.empty() ? name : std::string(" ") + name;
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  smoke_report(window->label + " context-menu " + (kept.empty() ? "none" : kept));
  // TRUE suppresses the menu, so one with nothing kept does not pop up empty.
  return kept.empty() ? TRUE : FALSE;
}

void GtkShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Earlier stages are passed over: an event script run then could find no receiver in the page
  // and be lost.
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* window = static_cast<WebWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  smoke_report(window->label + " loaded " + (uri ? uri : ""));
  window->shell->page_loaded(window);
}
std::optional<std::string> GtkShell::open_url(const std::string& url) {
  if (!opener_url_in_scope(url)) return "Not allowed to open this address: " + url;
  return launch_uri(url);
}

std::optional<std::string> GtkShell::open_path_with(const std::string& path, const std::string& app) {
  return launch_path_with(path, app);
}

std::optional<std::string> GtkShell::reveal_path(const std::string& path) {
  return reveal_in_file_manager(path);
}

}  // namespace phorvex
