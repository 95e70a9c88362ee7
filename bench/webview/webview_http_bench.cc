// A bare WebKitGTK window on a page served over HTTP, for the web-view benchmark's engine-fixed
// road: the test server's page in the same engine the application runs it in, without the
// application's own transport.
//
//   bench_webview_http URL SCRIPT REPORT
//
// Opens a window of the application's main-window size with one web view made as the application
// makes its own (default web context, default settings), injects SCRIPT at document start in the
// top frame, appends every message the page posts to the "benchReport" handler as one line to
// REPORT, and loads URL. The page sees no "phorvex" handler, so it takes its HTTP road. A failed
// load or a lost web process is reported too, as "load-failed <uri> <error>" and
// "web-process-terminated <reason>". Runs until killed. Single-threaded (the GTK main thread).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// The application's main window (app_context.cc), so that the grid paints as many tiles.
constexpr int kWidth = 1440;
constexpr int kHeight = 900;

const char* report_path = nullptr;

void report(const std::string& line) {
  std::ofstream out(report_path, std::ios::app);
  out << line << '\n';
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  char* text = jsc_value_to_string(message);
  report(text ? text : "");
  g_free(text);
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  return TRUE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) {
  report(std::string("load-failed ") + uri + " " + error->message);
  return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  report("web-process-terminated " + std::to_string(static_cast<int>(reason)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bench_webview_http URL SCRIPT REPORT" << std::endl;
    return 2;
  }
  const char* url = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read the script " << argv[2] << std::endl;
    return 1;
  }
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  report_path = argv[3];
  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchReport",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::benchReport",
                   G_CALLBACK(on_message), nullptr);
  WebKitUserScript* probe =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, probe);
  webkit_user_script_unref(probe);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            webkit_web_context_get_default(),
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bench_webview_http");
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(view, url);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return 0;
}
