/*
 * Compiles content rules into one filter and keeps the registered web views in step with it.
 * Compiling is asynchronous: the result replaces the shared filter and, while filters are
 * attached, goes to each live view. Views are held weakly, so registering one doesn't keep it
 * alive, and changes of filter or of the attached state reach a view through the same apply step.
 */
#include "webengine/WebKitFinderContentFilters.h"

#include <algorithm>

#include "platform/GLibPtr.h"
#include "webengine/WebKitFinderView.h"

WebKitFinderContentFilters& WebKitFinderContentFilters::instance() {
  // Never freed: its store and filter would outlive the main loop at exit.
  static auto* const filters = new WebKitFinderContentFilters();
  return *filters;
}

void WebKitFinderContentFilters::compile(const std::string& folder, const std::string& identifier,
                                         const std::string& json, CompileCompletion completion) {
  // The store is bound to its folder, so it is reused until another folder is asked for.
  if (!store_ || storeFolder_ != folder) {
    store_.reset(webkit_user_content_filter_store_new(folder.c_str()));
    storeFolder_ = folder;
  }
  const GBytesPtr source(g_bytes_new(json.data(), json.size()));
  // The C callback carries a single pointer, so the completion moves to the heap; saved takes it
  // back into a unique_ptr, which frees it on success and failure alike.
  webkit_user_content_filter_store_save(store_.get(), identifier.c_str(), source.get(), nullptr,
                                        &WebKitFinderContentFilters::saved, new CompileCompletion(std::move(completion)));
}

void WebKitFinderContentFilters::saved(GObject* store, GAsyncResult* result, gpointer pending) {
  const std::unique_ptr<CompileCompletion> completion(static_cast<CompileCompletion*>(pending));
  GError* rawError = nullptr;
  auto* filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &rawError);
  const WebKitSupport::ErrorOwner error(rawError);
  // On failure the earlier filter stays in place and the views keep what they had; only the
  // completion hears of it.
  if (!filter) {
    if (*completion) (*completion)(std::string(error ? error->message : "The rules could not be compiled."));
    return;
  }
  auto& self = instance();
  self.filter_.reset(filter);
  if (self.attached_) {
    for (const auto& view : self.liveViews()) self.apply(view.get());
  }
  if (*completion) (*completion)(std::nullopt);
}

// Getting a weak reference yields a strong one, so the returned owners keep the views alive while
// the caller works through them. Entries whose view is gone are dropped in the same pass.
std::vector<WebKitSupport::ObjectOwner<WebKitWebView>> WebKitFinderContentFilters::liveViews() {
  std::vector<WebKitSupport::ObjectOwner<WebKitWebView>> live;
  std::erase_if(views_, [&](const WeakView& ref) {
    auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(ref.get()));
    if (!view) return true;
    live.emplace_back(view);
    return false;
  });
  return live;
}

void WebKitFinderContentFilters::apply(WebKitWebView* view) const {
  auto* manager = webkit_web_view_get_user_content_manager(view);
  // Clearing first lets this run repeatedly without stacking filters, and it is also how detaching
  // takes effect. It removes every filter on the view's manager, whoever added it.
  webkit_user_content_manager_remove_all_filters(manager);
  if (attached_ && filter_) webkit_user_content_manager_add_filter(manager, filter_.get());
}

void WebKitFinderContentFilters::registerView(WebEngine::FinderView& view) {
  auto* webView = static_cast<WebKitFinderView&>(view).webView();
  const auto live = liveViews();
  const bool known = std::any_of(live.begin(), live.end(), [&](const auto& each) { return each.get() == webView; });
  // Registering a view again adds no second entry but still applies the current state to it.
  if (!known) {
    // GLib tracks a GWeakRef by its address, so each lives on the heap, where growth of the vector
    // can't move it.
    auto ref = WeakView(new GWeakRef);
    g_weak_ref_init(ref.get(), webView);
    views_.push_back(std::move(ref));
  }
  apply(webView);
}

void WebKitFinderContentFilters::unregisterView(WebEngine::FinderView& view) {
  forget(static_cast<WebKitFinderView&>(view).webView());
}

void WebKitFinderContentFilters::forget(WebKitWebView* webView) {
  std::erase_if(views_, [&](const WeakView& ref) {
    const WebKitSupport::ObjectOwner<GObject> view(static_cast<GObject*>(g_weak_ref_get(ref.get())));
    // Dead entries go along with the one asked for. The view's own filter is left as it is; it
    // just gets no further updates.
    return !view || view.get() == G_OBJECT(webView);
  });
}

void WebKitFinderContentFilters::setAttached(bool attached) {
  // Set before the loop, because apply reads it to choose between adding the filter and only
  // clearing.
  attached_ = attached;
  for (const auto& view : liveViews()) apply(view.get());
}

extern "C" __attribute__((visibility("default"))) WebEngine::FinderContentFilters&
velmora_web_engine_finder_content_filters() {
  return WebKitFinderContentFilters::instance();
}
