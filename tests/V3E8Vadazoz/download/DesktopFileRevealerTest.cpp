/*
 * Checks that revealing a file calls ShowItems on the desktop's file manager with that file's URI.
 * A fake file manager owns the well-known name on a private bus, records the call through a
 * user-data pointer, and the test reads the record after running the main loop. The fake must own
 * its name before the revealer is used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "V3E8Vadazoz/download/DesktopFileRevealer.h"
#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/PrivateSessionBus.h"
#include "support/TemporaryDirectory.h"

namespace {

// GDBus checks incoming calls against this description, so the handler sees only an array of
// strings followed by one string.
constexpr const char* fileManagerInterface =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='URIs' direction='in'/>"
    "<arg type='s' name='StartupId' direction='in'/></method>"
    "</interface></node>";

// A file manager on the test's own bus that remembers what it was asked to show.
struct FakeFileManager {
  std::vector<std::string> shownItems;
  // Stays empty until a call arrives, which tells "never asked" from "asked with an empty id".
  std::optional<std::string> startupId;
  bool nameOwned = false;
};

}  // namespace

TEST(DesktopFileRevealerTest, TheSessionFileManagerIsAskedToSelectTheFile) {
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.isRunning());
  // The process's shared session connection, which the revealer uses, would
  // end the test program when this bus goes away.
  const auto shared = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  ASSERT_TRUE(shared);
  g_dbus_connection_set_exit_on_close(shared.get(), FALSE);
  GErrorOwner error;
  // The fake gets a connection of its own, apart from the shared one the revealer uses. The
  // message bus flag makes GDBus register with the bus, which owning a name requires.
  const auto connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
      bus.address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error.out()));
  ASSERT_TRUE(connection) << (error ? error.get()->message : "");
  const std::unique_ptr<GDBusNodeInfo, GLibFree<g_dbus_node_info_unref>> node(
      g_dbus_node_info_new_for_xml(fileManagerInterface, nullptr));
  // Both callbacks get its raw address, so it must outlive the registration and the name, which
  // end at the foot of the test.
  FakeFileManager fileManager;
  static const GDBusInterfaceVTable vtable{
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer data) {
        auto* fake = static_cast<FakeFileManager*>(data);
        if (g_strcmp0(method, "ShowItems") == 0) {
          GVariantIter* iterator = nullptr;
          const gchar* startup = nullptr;
          // The iterator is newly allocated and must be freed; the startup string is borrowed from
          // the parameters, so it is copied below.
          g_variant_get(parameters, "(as&s)", &iterator, &startup);
          const std::unique_ptr<GVariantIter, GLibFree<g_variant_iter_free>> items(iterator);
          const gchar* item = nullptr;
          while (g_variant_iter_next(items.get(), "&s", &item)) fake->shownItems.emplace_back(item);
          fake->startupId = startup;
        }
        // A null value replies with an empty tuple, matching a method without out arguments.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      nullptr, nullptr, {}};
  const guint registration = g_dbus_connection_register_object(
      connection.get(), "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, &fileManager, nullptr, nullptr);
  // Zero means the registration failed.
  ASSERT_GT(registration, 0u);
  const guint owner = g_bus_own_name_on_connection(
      connection.get(), "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer data) { static_cast<FakeFileManager*>(data)->nameOwned = true; },
      nullptr, &fileManager, nullptr);
  // Ownership is reported through the main loop; without this wait the request could go out before
  // the name has an owner.
  ASSERT_TRUE(runMainLoopUntil([&] { return fileManager.nameOwned; }));

  TemporaryDirectory folder;
  // The space in the name makes the URI's escaping visible.
  writeFile(folder / "Clip One.ts", "x");
  DesktopFileRevealer revealer;
  revealer.revealFile(folder / "Clip One.ts");
  ASSERT_TRUE(runMainLoopUntil([&] { return !fileManager.shownItems.empty(); }));
  const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path((folder / "Clip One.ts").c_str()));
  const GCharPtr uri(g_file_get_uri(file.get()));
  EXPECT_EQ(fileManager.shownItems, std::vector<std::string>{uri.get()});
  // The expected URI above comes from GIO itself, so this pins the escaping on its own: the space
  // must be %20.
  EXPECT_NE(std::string(uri.get()).find("Clip%20One.ts"), std::string::npos);
  // Passes only if an id was received and it is empty.
  EXPECT_EQ(fileManager.startupId, "");

  // The callbacks are withdrawn before the record they point at is destroyed.
  g_bus_unown_name(owner);
  g_dbus_connection_unregister_object(connection.get(), registration);
  g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
}
