/*
 * Serves the web view's two custom schemes: app for the page's own files and stored answers, asset
 * for thumbnails. Each handler resolves the request's URL through app_url_path or
 * resolve_thumbnail_url, loads the content and ends the request with either a response or a
 * refusal. register_page_schemes hooks the handlers into a web context, which then owns their
 * data. The asset table and the answer store are held by reference and must outlive that use.
 */
#include "app/platform/gtk/page_schemes.h"

#include <string>

#include "app/platform/asset_scope.h"
#include "app/platform/gtk/answer_input_stream.h"
#include "app/platform/page_policy.h"
#include "app/platform/regular_file.h"

namespace phorvex {

namespace {

using ThumbnailsDir = std::function<std::optional<std::filesystem::path>()>;

// The origin allowed to read the responses; it has to be named because asset: URLs are
// cross-origin to a page on app:.
constexpr const char* kPageOrigin = "app://localhost";

void refuse(WebKitURISchemeRequest* request) {
  // The page sees the same error whatever the cause of the refusal.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Answers the request with `stream` as its body (`length` bytes, or -1 when not known yet).
void respond_with(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length,
                  const std::string& content_type, bool page_document) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  if (page_document) {
    soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy().c_str());
  }
  // Hands the headers over to the response, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void respond(WebKitURISchemeRequest* request, std::string bytes, const std::string& content_type,
             bool page_document) {
  // The bytes move into a heap string that GBytes points at without copying. It is deleted with
  // the last reference, which can be after this function returns, as the stream holds one while
  // WebKit reads.
  auto* owned = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  respond_with(request, stream, static_cast<gint64>(g_bytes_get_size(data)), content_type, page_document);
  g_object_unref(stream);
  g_bytes_unref(data);
}

struct AppScheme {
  const EmbeddedAssetTable& assets;
  AnswerStore& answers;
};

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const EmbeddedAssetTable* assets = &static_cast<AppScheme*>(data)->assets;
  auto path = app_url_path(webkit_uri_scheme_request_get_uri(request));
  // Checked before the assets: a path under this prefix is either a stored answer or refused, and
  // is never looked up as a file. The body is sent with no length because the answer may still be
  // being written.
  if (path && path->rfind(AnswerStore::kPathPrefix, 0) == 0) {
    std::shared_ptr<AnswerStream> answer = static_cast<AppScheme*>(data)->answers.take(*path);
    if (!answer) return refuse(request);
    GInputStream* body = answer_input_stream_new(std::move(answer));
    respond_with(request, body, -1, "application/json", false);
    g_object_unref(body);
    return;
  }
  std::optional<LoadedAsset> asset;
  try {
    // A URL without a usable path leaves `asset` empty and is refused below, so *path is read
    // later only when it is set.
    if (path) asset = assets->load(*path);
  } catch (const std::exception&) {
    asset.reset();  // a damaged asset is not served
  }
  if (!asset) return refuse(request);
  bool document = *path == "/index.html";
  if (document) asset->bytes = with_content_security_policy(asset->bytes);
  respond(request, std::move(asset->bytes), asset->content_type, document);
}

// Reads a file that the scope check resolved; the last component is opened without following a
// link, so a link swapped in after the check is refused too, and never blocks.
std::optional<std::string> read_resolved_file(const std::filesystem::path& path) {
  try {
    return read_regular_file(path, Links::kRefuse);
  } catch (const std::exception&) {
    // Failures become nullopt, since an exception must not unwind through the C code that calls
    // the handler.
    return std::nullopt;
  }
}

void serve_thumbnail(WebKitURISchemeRequest* request, gpointer data) {
  const auto& thumbnails_dir = *static_cast<ThumbnailsDir*>(data);
  // Asked anew for each request, so a folder that becomes available later is picked up. No
  // function or no folder means a refusal.
  auto folder = thumbnails_dir ? thumbnails_dir() : std::nullopt;
  if (!folder) return refuse(request);
  auto file = resolve_thumbnail_url(webkit_uri_scheme_request_get_uri(request), *folder);
  if (!file) return refuse(request);
  auto bytes = read_resolved_file(*file);
  if (!bytes) return refuse(request);
  respond(request, std::move(*bytes), content_type_for(file->string()), false);
}

}  // namespace

void register_page_schemes(WebKitWebContext* context, const EmbeddedAssetTable& assets,
                           AnswerStore& answers, ThumbnailsDir thumbnails_dir) {
  webkit_web_context_register_uri_scheme(context, "app", serve_page, new AppScheme{assets, answers},
                                         [](gpointer p) { delete static_cast<AppScheme*>(p); });
  webkit_web_context_register_uri_scheme(
      context, "asset", serve_thumbnail, new ThumbnailsDir(std::move(thumbnails_dir)),
      [](gpointer p) { delete static_cast<ThumbnailsDir*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"app", "asset"}) {
    // Secure keeps these schemes from being treated as insecure content; CORS-enabled lets the
    // page's cross-origin requests reach them, where the allowed-origin header then applies.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace phorvex
