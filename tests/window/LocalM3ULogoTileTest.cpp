#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include <gdkmm/memorytexture.h>
#include <glibmm/bytes.h>
#include <gtkmm/window.h>

#include "support/MainLoop.h"
#include "support/ScriptedFileChooser.h"
#include "support/TemporaryDirectory.h"
#include "support/gtk/GtkTestEnvironment.h"
#include "window/localm3u/LocalM3UItemEditView.h"

namespace {

// The link editor's tile follows the logo field as typed, through the shared
// loader: it never reads what it is handed on the main loop.
class LocalM3ULogoTileTest : public ::testing::Test {
protected:
  LocalM3ULogoTileTest() {
    parent.present();
    sheet.present();
    runMainLoopUntil([&] { return sheet.get_mapped() && sheet.logoTile().get_height() > 0; });
  }
  ~LocalM3ULogoTileTest() override { parent.hide(); }

  // A small red picture as a PNG file.
  std::filesystem::path writePng(const char* name) {
    const int width = 16, height = 12;
    std::vector<guint8> pixels(static_cast<std::size_t>(width * height * 4), 0);
    for (std::size_t index = 0; index < pixels.size(); index += 4) {
      pixels[index] = 255;
      pixels[index + 3] = 255;
    }
    auto bytes = Glib::Bytes::create(pixels.data(), pixels.size());
    auto texture = Gdk::MemoryTexture::create(width, height, Gdk::MemoryTexture::Format::R8G8B8A8, bytes, width * 4);
    const auto file = directory.path() / name;
    EXPECT_TRUE(texture->save_to_png(file.string()));
    return file;
  }

  Glib::RefPtr<Gtk::Application> application = gtkTestApplication();
  TemporaryDirectory directory;
  Gtk::Window parent;
  ScriptedFileChooser logoChooser;
  LocalM3UItemEditView sheet{parent, std::nullopt, [](const LocalM3UItem&) {}, [] {}, &logoChooser};
};

TEST_F(LocalM3ULogoTileTest, ATypedLogoFileShowsAndADeviceNeverIsRead) {
  auto& tile = sheet.logoTile();
  EXPECT_FALSE(tile.showsLogo()) << "the symbol while the field is empty";
  EXPECT_EQ(tile.get_width(), LocalM3ULogoTile::width);
  EXPECT_EQ(tile.get_height(), LocalM3ULogoTile::height);

  const auto png = writePng("logo.png");
  sheet.logoAddressEntry().set_text(Url::fromFilePath(png.string())->absoluteString());
  EXPECT_TRUE(runMainLoopUntil([&] { return tile.showsLogo(); }));

  // A device that never ends: typing it returns at once, and it is refused
  // as no regular file, so the symbol stays.
  const std::size_t known = LogoLoader::shared().cachedCount();
  sheet.logoAddressEntry().set_text("file:///dev/zero");
  EXPECT_FALSE(tile.showsLogo());
  EXPECT_TRUE(runMainLoopUntil([&] { return LogoLoader::shared().cachedCount() > known; }));
  EXPECT_FALSE(tile.showsLogo());

  sheet.logoAddressEntry().set_text("   ");
  EXPECT_FALSE(tile.showsLogo()) << "spaces alone give no address";
}

}  // namespace
