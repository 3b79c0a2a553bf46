/*
 * Builds a throwaway device folder for each case, lets SoftwareGraphics look through it and checks
 * whether GL is judged to be software only, given those devices and a value of
 * LIBGL_ALWAYS_SOFTWARE.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/SoftwareGraphics.h"
#include "support/TemporaryDirectory.h"

namespace {

// A /dev holding the given entries (plain files stand in for the devices).
void makeEntries(const std::filesystem::path& dev, std::initializer_list<const char*> entries) {
  for (const char* entry : entries) {
    // An entry such as dri/card0 needs its dri folder first, since opening an output stream
    // creates the file but no folders.
    std::filesystem::create_directories((dev / entry).parent_path());
    std::ofstream(dev / entry).put('\n');
  }
}

}  // namespace

TEST(SoftwareGraphicsTest, GlIsSoftwareOnlyWithoutAGpuDeviceOrWhenMesaIsToldSo) {
  struct Case {
    std::initializer_list<const char*> entries;
    const char* libglAlwaysSoftware;
    bool softwareOnly;
  };
  // A card node alone does not count as a GPU; a render node of either number or the NVIDIA nodes
  // do. The values 1 and true override a device that is present, while 0 and false leave the
  // decision to the devices.
  for (const Case& test : {
           Case{{}, "", true},
           Case{{"dri/card0"}, "", true},
           Case{{"dri/renderD128"}, "", false},
           Case{{"dri/card0", "dri/renderD129"}, "0", false},
           Case{{"dri/renderD128"}, "false", false},
           Case{{"dri/renderD128"}, "1", true},
           Case{{"dri/renderD128"}, "true", true},
           Case{{"nvidiactl", "nvidia0"}, "", false},
           Case{{"nvidiactl"}, "1", true},
       }) {
    TemporaryDirectory dev;
    makeEntries(dev.path(), test.entries);
    const SoftwareGraphics::Devices devices = SoftwareGraphics::devicesIn(dev.path());
    std::string entries;
    for (const char* entry : test.entries) entries += std::string(entry) + ' ';
    EXPECT_EQ(SoftwareGraphics::isSoftwareOnly(devices, test.libglAlwaysSoftware), test.softwareOnly)
        << entries << "LIBGL_ALWAYS_SOFTWARE=" << test.libglAlwaysSoftware;
  }
}
