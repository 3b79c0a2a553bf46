/*
 * Turns local paths into file URIs and hands them to the desktop. A reveal runs as a chain of two
 * asynchronous steps, fetching the session bus and then calling the file manager, with one
 * heap-allocated request passed from callback to callback. If either step fails, the request's own
 * opener gets the folder URI instead. Opening a folder directly skips the bus and goes straight to
 * the opener.
 */
#include "platform/DesktopFileRevealer.h"

#include <string>
#include <utility>

#include <gio/gio.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"

namespace {

constexpr const char* fileManagerName = "org.freedesktop.FileManager1";
constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";
constexpr int callTimeoutMilliseconds = 5000;

std::string fileUri(const std::filesystem::path& path) {
  const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
  const GCharPtr uri(g_file_get_uri(file.get()));
  return uri ? uri.get() : "";
}

void launchDefault(const std::string& folderUri) {
  g_app_info_launch_default_for_uri_async(folderUri.c_str(), nullptr, nullptr,
                                          [](GObject*, GAsyncResult* result, gpointer) {
                                            // Nothing to report to: the user sees no file manager.
                                            g_app_info_launch_default_for_uri_finish(result, nullptr);
                                          },
                                          nullptr);
}

}  // namespace

namespace {

// What the asynchronous calls of one reveal carry along.
struct RevealRequest {
  // Both URIs and the opener are held by value, so the callbacks never touch the revealer, which
  // may be gone by then.
  std::string fileUri;
  std::string folderUri;
  DesktopFileRevealer::FolderOpener openFolder;
};

}  // namespace

DesktopFileRevealer::DesktopFileRevealer() : openFolder_(launchDefault) {}

DesktopFileRevealer::DesktopFileRevealer(FolderOpener openFolder) : openFolder_(std::move(openFolder)) {}

void DesktopFileRevealer::revealFile(const std::filesystem::path& file) {
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Owning the request again here frees it on the early return too.
        auto request = CallbackData<RevealRequest>::take(data);
        const auto connection = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
        if (!connection) {
          request->openFolder(request->folderUri);
          return;
        }
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
        // The builder copies the URI, so moving the request into the next callback's data below
        // cannot disturb the message.
        g_variant_builder_add(&items, "s", request->fileUri.c_str());
        // The call holds its own reference to the connection.
        g_dbus_connection_call(
            connection.get(), fileManagerName, fileManagerPath, fileManagerName, "ShowItems",
            g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              const auto request = CallbackData<RevealRequest>::take(data);
              const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
              // A null reply covers error replies and the time-out alike.
              if (!reply) request->openFolder(request->folderUri);
            },
            CallbackData<RevealRequest>::pass(std::move(*request)));
      },
      CallbackData<RevealRequest>::pass(RevealRequest{fileUri(file), fileUri(file.parent_path()), openFolder_}));
}

void DesktopFileRevealer::openFolder(const std::filesystem::path& folder) { openFolder_(fileUri(folder)); }
