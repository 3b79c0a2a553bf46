// The desktop entry as desktops read it: valid, handing addresses over as
// well as files, and claiming media types the shared MIME database knows,
// among them every kind of file the open panel offers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <glibmm/keyfile.h>
#include <glibmm/spawn.h>

#include "platform/GLibPtr.h"
#include "playback/PlayerModel.h"

namespace {

const std::string entryPath = std::string(VELMORA_SOURCE_DIR) + "/data/org.velmora.Velmora.desktop";

Glib::RefPtr<Glib::KeyFile> entry() {
  auto file = Glib::KeyFile::create();
  file->load_from_file(entryPath);
  return file;
}

std::vector<std::string> mimeTypes() {
  std::vector<std::string> types;
  for (const auto& type : entry()->get_string_list("Desktop Entry", "MimeType")) types.push_back(type);
  return types;
}

// The database's own types, without their aliases.
std::set<std::string> registeredTypes() {
  std::set<std::string> types;
  GList* list = g_content_types_get_registered();
  for (GList* item = list; item; item = item->next) types.insert(static_cast<const char*>(item->data));
  g_list_free_full(list, g_free);
  return types;
}

}  // namespace

TEST(DesktopEntryTest, TheEntryIsValidAndHandsOverAddresses) {
  std::string output;
  std::string errors;
  int status = -1;
  Glib::spawn_sync("", std::vector<std::string>{"desktop-file-validate", entryPath}, Glib::SpawnFlags::SEARCH_PATH,
                   {}, &output, &errors, &status);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << errors;
  EXPECT_EQ(output + errors, "") << "no errors, no warnings, no hints";
  // %F would drop the http and https addresses a browser or GIO hands over.
  EXPECT_EQ(std::string(entry()->get_string("Desktop Entry", "Exec")), "velmora %U");
}

TEST(DesktopEntryTest, EveryMediaTypeIsTheDatabasesOwnAndEveryOpenableFileIsClaimed) {
  const auto registered = registeredTypes();
  ASSERT_GT(registered.size(), 100u) << "the shared MIME database is missing";
  const auto claimed = mimeTypes();
  for (const auto& type : claimed) EXPECT_TRUE(registered.count(type)) << type << " is no type of the database's own";

  // The open panel's files, and the playlists a file manager hands over.
  std::vector<std::string> extensions = PlayerModel::openableFileExtensions();
  extensions.insert(extensions.end(), {"m3u", "m3u8"});
  for (const auto& extension : extensions) {
    gboolean uncertain = FALSE;
    const GCharPtr guessed(g_content_type_guess(("clip." + extension).c_str(), nullptr, 0, &uncertain));
    const std::string type = guessed ? guessed.get() : "";
    // A kind the database does not know (Core Audio's .caf) cannot be claimed.
    if (uncertain || !registered.count(type) || type == "application/octet-stream") continue;
    bool found = false;
    for (const auto& mine : claimed) found = found || g_content_type_equals(mine.c_str(), type.c_str());
    EXPECT_TRUE(found) << "." << extension << " (" << type << ") is not claimed";
  }
}
