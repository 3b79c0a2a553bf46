#pragma once

#include <memory>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "toolkit/FinderWebEngine.h"
#include "webengine/WebKitSupport.h"


// The finder's content rule list on WebKit's content-filter store (see
// FinderWebEngine.h). One for the process, never freed. Main thread only.
class WebKitFinderContentFilters final : public WebEngine::FinderContentFilters {
public:
  static WebKitFinderContentFilters& instance();

  void compile(const std::string& folder, const std::string& identifier, const std::string& json,
               CompileCompletion completion) override;
  void registerView(WebEngine::FinderView& view) override;
  void unregisterView(WebEngine::FinderView& view) override;
  void setAttached(bool attached) override;
  // Drops `view` and every dead view from the list.
  void forget(WebKitWebView* view);

private:
  struct WeakRefClear {
    void operator()(GWeakRef* ref) const {
      g_weak_ref_clear(ref);
      delete ref;
    }
  };
  using WeakView = std::unique_ptr<GWeakRef, WeakRefClear>;
  struct FilterUnref {
    void operator()(WebKitUserContentFilter* filter) const { webkit_user_content_filter_unref(filter); }
  };

  WebKitFinderContentFilters() = default;
  // The live views, in registration order; dead ones are dropped on the way.
  std::vector<WebKitSupport::ObjectOwner<WebKitWebView>> liveViews();
  void apply(WebKitWebView* view) const;
  static void saved(GObject* store, GAsyncResult* result, gpointer pending);

  WebKitSupport::ObjectOwner<WebKitUserContentFilterStore> store_;
  std::string storeFolder_;
  std::unique_ptr<WebKitUserContentFilter, FilterUnref> filter_;
  std::vector<WeakView> views_;
  bool attached_ = false;
};
