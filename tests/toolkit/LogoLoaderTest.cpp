/*
 * Checks `LogoLoader` end to end: images are built in memory, put on a local HTTP server or into a
 * temporary directory, and loaded while the main loop turns. What a caller gets is a callback with
 * a texture, or with an empty pointer as the fallback. The server's request log shows what was
 * fetched, what came from memory and in which order. Limits on time, concurrency and cache size
 * are set through the options, small enough for a test to reach them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/texture.h>
#include <gtkmm/init.h>
#include <zlib.h>

#include "platform/GLibPtr.h"
#include "platform/GObjectPtr.h"
#include "support/MainLoop.h"
#include "support/ManualScheduler.h"
#include "support/TemporaryDirectory.h"
#include "support/TestHttpServer.h"
#include "toolkit/LogoLoader.h"

using namespace std::chrono_literals;

namespace {

// At 60 × 44 the test image of 200 × 100 is bound by its width, which makes a wrongly stretched
// result easy to tell from a fitted one.
constexpr LogoLoader::PixelSize tile{60, 44};

// An image of 200 × 100 pixels in `format` ("png", "jpeg", "webp").
std::string encodedImage(const char* format) {
  const auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 200, 100));
  gdk_pixbuf_fill(pixbuf.get(), 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, format, nullptr, nullptr)) << format;
  // GLib allocated the buffer, so this owner frees it once the bytes are copied into the returned
  // string.
  const GCharPtr owned(buffer);
  return std::string(owned.get(), size);
}

// Writes a chunk as PNG lays it out: length, type, data, checksum, both numbers with the high byte
// first. A header of 13 bytes thus starts with 00 00 00 0D. The length counts the data alone,
// while the checksum covers type and data.
void appendChunk(std::string& png, const char* type, const std::string& data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((length >> shift) & 0xFF));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((crc >> shift) & 0xFF));
}

// A valid grey PNG. Zero pixels compress a thousandfold (a decompression
// bomb); random ones do not compress at all (a file as large as its image).
enum class Pixels { zero, random };
std::string greyPng(std::uint32_t width, std::uint32_t height, Pixels pixels) {
  // PNG puts a filter byte before each row, hence the extra column: 3000 × 3000 pixels take 3001 ×
  // 3000 = 9,003,000 bytes. Zero there means the row is unfiltered.
  std::string raw(static_cast<std::size_t>(width + 1) * height, '\0');
  if (pixels == Pixels::random) {
    // A fixed seed gives the same bytes on each run, so the file size the tests assert does not
    // vary.
    std::mt19937 random(7);
    // Columns start at 1 to leave the filter byte at zero; a random one would name a filter that
    // does not exist and spoil the image.
    for (std::size_t row = 0; row < height; ++row)
      for (std::size_t column = 1; column <= width; ++column)
        raw[row * (width + 1) + column] = static_cast<char>(random() & 0xFF);
  }
  // `compressBound` gives the room needed in the worst case. `compress2` then writes the true size
  // back into `packedSize`, and the string must shrink to it or the chunk would carry trailing
  // padding. Level 9 packs the zeros hard; level 0 merely stores the random bytes.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                      static_cast<uLong>(raw.size()), pixels == Pixels::zero ? 9 : 0),
            Z_OK);
  packed.resize(packedSize);
  std::string header;
  for (const std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((value >> shift) & 0xFF));
  // The length is given because the bytes contain zeros: built from the bare literal, the string
  // would end after the first byte.
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", "");
  return png;
}

// `arrived` is kept apart from `logo` because an empty logo is a proper answer too; without it, a
// fallback and a missing callback would look alike.
struct Delivered {
  bool arrived = false;
  Glib::RefPtr<Gdk::Texture> logo;
};

class LogoLoaderTest : public ::testing::Test {
protected:
  // Registers gtkmm's wrapper types, which textures need, without initialising GTK itself, so no
  // display is required.
  static void SetUpTestSuite() { Gtk::init_gtkmm_internals(); }

  // The default of 20 s stays under the 30 s that `loadAndWait` allows, so a stuck download ends
  // as a delivered fallback before the wait gives up.
  LogoLoader::Options options(std::chrono::milliseconds timeLimit = 20s) {
    LogoLoader::Options result;
    result.remoteTimeLimit = timeLimit;
    return result;
  }

  // Loads and waits for the delivery.
  static Delivered loadAndWait(LogoLoader& loader, const std::optional<Url>& address,
                               LogoLoader::PixelSize size = tile) {
    Delivered delivered;
    // The ticket has to stay in scope until the wait is over, since letting go of it cancels the
    // delivery. The callback may also run inside `load` itself; the condition below then holds
    // from the start.
    const LogoLoader::Ticket ticket = loader.load(address, size, [&](const Glib::RefPtr<Gdk::Texture>& logo) {
      delivered = {true, logo};
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return delivered.arrived; }, 30s)) << "no delivery";
    return delivered;
  }

  Url fileUrl(const std::string& name, const std::string& contents) {
    writeFile(directory / name, contents);
    return *Url::fromFilePath((directory / name).string());
  }

  TemporaryDirectory directory;
  TestHttpServer server;
};

}  // namespace

TEST_F(LogoLoaderTest, DecodesFilesAndDownloadsToFitTheTile) {
  LogoLoader loader(options());
  for (const char* format : {"png", "jpeg", "webp"}) {
    SCOPED_TRACE(format);
    const std::string image = encodedImage(format);
    server.serve(std::string("/logo.") + format, {.body = image});
    for (const Url& address : {server.url(std::string("/logo.") + format), fileUrl(std::string("logo.") + format, image)}) {
      const Delivered delivered = loadAndWait(loader, address);
      ASSERT_TRUE(delivered.logo) << address.absoluteString();
      // 200 × 100 fitted into 60 × 44 keeps its shape.
      EXPECT_EQ(delivered.logo->get_width(), 60);
      // The scale is the smaller of 60 / 200 = 0.3 and 44 / 100 = 0.44, so the height is 100 × 0.3
      // = 30.
      EXPECT_EQ(delivered.logo->get_height(), 30);
    }
  }
  // A small image is not enlarged.
  const Delivered small = loadAndWait(loader, fileUrl("small.png", encodedImage("png")), {400, 400});
  ASSERT_TRUE(small.logo);
  // The box would leave room for a scale of two, 400 / 200, yet the width stays as it was.
  EXPECT_EQ(small.logo->get_width(), 200);
}

TEST_F(LogoLoaderTest, HostileOrBrokenSourcesGiveTheFallback) {
  LogoLoader loader(options());
  const std::string bomb = greyPng(6000, 6000, Pixels::zero);
  const std::string huge = greyPng(3000, 3000, Pixels::random);
  // These two checks keep the cases apart. The bomb is a small file of 36 million pixels, so a
  // limit on bytes cannot be what stops it. The huge file has 9 million pixels, fewer than the 16
  // million accepted at the end, so its bytes must be what stops it.
  ASSERT_LT(bomb.size(), 1024u * 1024u);
  ASSERT_GT(huge.size(), 8u * 1024u * 1024u);
  // The body is a good image on purpose: nothing but the status can lead to the fallback here.
  server.serve("/missing.png", {.status = 404, .body = encodedImage("png")});
  server.serve("/text.png", {.body = "<html>not an image</html>", .contentType = "text/html"});
  server.serve("/bomb.png", {.body = bomb});
  server.serve("/huge.png", {.body = huge});
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the job. /dev/zero
  // below is the opposite trap, a source that never ends.
  ASSERT_EQ(::mkfifo((directory / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(directory / "folder.png");

  const struct {
    const char* label;
    std::optional<Url> address;
  } cases[] = {
      {"404", server.url("/missing.png")},
      {"not an image", server.url("/text.png")},
      {"remote decompression bomb", server.url("/bomb.png")},
      {"remote image over 8 MiB", server.url("/huge.png")},
      {"file decompression bomb", fileUrl("bomb.png", bomb)},
      {"file over 8 MiB", fileUrl("huge.png", huge)},
      {"FIFO", *Url::fromFilePath((directory / "fifo.png").string())},
      {"/dev/zero", *Url::parse("file:///dev/zero")},
      {"folder", *Url::fromFilePath((directory / "folder.png").string())},
      {"missing file", *Url::fromFilePath((directory / "none.png").string())},
  };
  for (const auto& c : cases) {
    const Delivered delivered = loadAndWait(loader, c.address);
    EXPECT_TRUE(delivered.arrived) << c.label;
    EXPECT_FALSE(delivered.logo) << c.label;
  }
  // The bomb's limit is one of pixels, not of the image's shape.
  const Delivered within = loadAndWait(loader, fileUrl("wide.png", greyPng(4000, 4000, Pixels::zero)));
  // 4000 × 4000 is 16 million pixels and passes, while 6000 × 6000 is 36 million and does not; the
  // limit lies between the two.
  EXPECT_TRUE(within.logo);
}

TEST_F(LogoLoaderTest, NoAddressOrAnotherSchemeFallsBackAtOnce) {
  LogoLoader loader(options());
  for (const std::optional<Url>& address :
       {std::optional<Url>(), Url::parse("ftp://example.com/logo.png"), Url::parse("data:image/png;base64,AAAA"),
        Url::parse("av://lavfi:color")}) {
    bool arrived = false;
    Glib::RefPtr<Gdk::Texture> logo;
    // No main loop runs in this test, so the callback has to come before `load` returns. A
    // delivery put off to a later turn would leave `arrived` false.
    const LogoLoader::Ticket ticket = loader.load(address, tile, [&](const Glib::RefPtr<Gdk::Texture>& given) {
      arrived = true;
      logo = given;
    });
    EXPECT_TRUE(arrived) << (address ? address->absoluteString() : "(none)");
    EXPECT_FALSE(logo);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(LogoLoaderTest, ADownloadIsCutAtItsTimeLimitEvenWhileItTrickles) {
  // Forty parts 100 ms apart take about 4 s, ten times this limit, while no single pause comes
  // near 400 ms. A timeout on silence alone would let the trickle through; the limit has to cover
  // the whole transfer.
  LogoLoader loader(options(400ms));
  const std::string image = encodedImage("png");
  server.serve("/silent.png", {.body = image, .neverAnswer = true});
  // Never silent for long, but far slower than the limit allows.
  server.serve("/trickle.png", {.body = image, .parts = 40, .partInterval = 100ms});
  for (const char* path : {"/silent.png", "/trickle.png"}) {
    const Delivered delivered = loadAndWait(loader, server.url(path));
    EXPECT_TRUE(delivered.arrived) << path;
    EXPECT_FALSE(delivered.logo) << path;
  }
}

// Two logos of a host never answer; a third one of the same host still
// arrives, whether it runs beside them or waits for their limit.
TEST_F(LogoLoaderTest, LogosThatNeverAnswerHoldUpNoOtherLogoOfTheirHost) {
  // In the second case the two hung downloads fill both places, so the good one starts after their
  // second has run out. It can still arrive because its own time counts from its start and not
  // from the call to `load`.
  const struct {
    const char* name;
    std::size_t concurrentDownloads;
    std::chrono::milliseconds timeLimit;
  } cases[] = {
      {"beside them", LogoLoader::Options{}.maximumConcurrentDownloads, 10s},
      {"after them", 2, 1s},
  };
  const std::string image = encodedImage("png");
  server.serve("/hung1.png", {.body = image, .neverAnswer = true});
  server.serve("/hung2.png", {.body = image, .neverAnswer = true});
  server.serve("/good.png", {.body = image});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogoLoader::Options limited = options(c.timeLimit);
    limited.maximumConcurrentDownloads = c.concurrentDownloads;
    LogoLoader loader(std::move(limited));
    // Holding the tickets keeps the hung downloads wanted. Dropped tickets would free their places
    // at once and the test would prove nothing.
    std::vector<LogoLoader::Ticket> hung;
    for (const char* path : {"/hung1.png", "/hung2.png"}) {
      hung.push_back(loader.load(server.url(path), tile, [](const auto&) {}));
    }
    // The server outlives both cases and its counts run on, so the check compares with the count
    // before. Each case has a loader of its own and thus begins with nothing remembered.
    const int before = server.requestCount("/good.png");
    const Delivered good = loadAndWait(loader, server.url("/good.png"));
    EXPECT_TRUE(good.logo) << "the logo's time ran out while it waited";
    // What arrived is remembered; nothing else was.
    EXPECT_TRUE(loadAndWait(loader, server.url("/good.png")).logo);
    EXPECT_EQ(server.requestCount("/good.png"), before + 1);
  }
}

TEST_F(LogoLoaderTest, AReboundTileNeverGetsTheOldEntrysLogo) {
  // Worker jobs run inline and deliver on the next turn, so the rebinding
  // surely comes first.
  ManualScheduler scheduler;
  LogoLoader loader({.scheduler = scheduler});
  const Url first = fileUrl("first.png", encodedImage("png"));
  const Url second = fileUrl("second.webp", encodedImage("webp"));
  std::vector<std::string> shown;
  LogoLoader::Ticket ticket = loader.load(first, tile, [&](const auto& logo) { shown.push_back(logo ? "first" : "none"); });
  // The new load is made before the assignment lets go of the old ticket, so for a moment both are
  // held. From then on the first callback must stay silent, although its job is already under way.
  ticket = loader.load(second, tile, [&](const auto& logo) { shown.push_back(logo ? "second" : "none"); });
  scheduler.runPending();
  EXPECT_EQ(shown, (std::vector<std::string>{"second"}));
  // The first logo was still decoded, and is remembered for the next tile.
  EXPECT_EQ(loader.cachedCount(), 2u);
}

TEST_F(LogoLoaderTest, ADownloadStopsWhenNoTileWaitsAndGoesOnWhileOneDoes) {
  LogoLoader loader(options());
  const std::string image = encodedImage("png");
  server.serve("/slow.png", {.body = image, .delay = 300ms});
  server.serve("/other.png", {.body = image, .delay = 600ms});
  bool oldDelivered = false;
  Delivered kept;
  // Two tickets now wait for the same address and size. Rebinding one of them below must not stop
  // the download the other still needs.
  LogoLoader::Ticket rebound = loader.load(server.url("/slow.png"), tile, [&](const auto&) { oldDelivered = true; });
  LogoLoader::Ticket waiting =
      loader.load(server.url("/slow.png"), tile, [&](const auto& logo) { kept = {true, logo}; });
  Delivered fresh;
  rebound = loader.load(server.url("/other.png"), tile, [&](const auto& logo) { fresh = {true, logo}; });
  ASSERT_TRUE(runMainLoopUntil([&] { return kept.arrived && fresh.arrived; }, 30s));
  EXPECT_FALSE(oldDelivered);
  EXPECT_TRUE(kept.logo);
  EXPECT_TRUE(fresh.logo);
  // A single request means that the two tickets shared one download, and that it was not started
  // again after the first ticket went.
  EXPECT_EQ(server.requestCount("/slow.png"), 1);

  // A download no ticket waits for any more is dropped: asked again, the
  // logo is fetched anew rather than waited for from a server that never
  // answers.
  server.serve("/dropped.png", {.body = image, .neverAnswer = true});
  {
    // The inner scope ends the ticket's life while its request is still unanswered.
    const LogoLoader::Ticket dropped =
        loader.load(server.url("/dropped.png"), tile, [&](const auto&) { oldDelivered = true; });
  }
  server.serve("/dropped.png", {.body = image});
  // Had the loader joined the abandoned download, this would end in the fallback at the 20 s
  // limit, so a logo proves a fresh request.
  EXPECT_TRUE(loadAndWait(loader, server.url("/dropped.png")).logo);
  EXPECT_FALSE(oldDelivered);
}

TEST_F(LogoLoaderTest, FewDownloadsRunAtOnceTheNewestWaitingFirst) {
  // One at a time, so the order the server sees is the order they started.
  LogoLoader::Options oneAtOnce = options();
  // With one place, q0 starts at once and the other four queue behind it.
  oneAtOnce.maximumConcurrentDownloads = 1;
  LogoLoader loader(std::move(oneAtOnce));
  const std::string image = encodedImage("png");
  std::vector<LogoLoader::Ticket> tickets;
  std::size_t delivered = 0;
  for (const char* path : {"/q0.png", "/q1.png", "/q2.png", "/q3.png", "/q4.png"}) {
    server.serve(path, {.body = image, .delay = 50ms});
    tickets.push_back(loader.load(server.url(path), tile, [&delivered](const auto& logo) {
      if (logo) ++delivered;
    }));
  }
  // A waiting download whose tile went is never fetched.
  tickets[3].reset();
  // Five were asked for and one is given up, so four deliveries are the full number.
  ASSERT_TRUE(runMainLoopUntil([&] { return delivered == 4; }, 30s));
  std::vector<std::string> requested;
  for (const TestHttpServer::Request& request : server.requests()) requested.push_back(request.path);
  // Behind q0 the waiting ones go newest first: q4, then q3, which is skipped because its ticket
  // is gone, then q2 and q1.
  EXPECT_EQ(requested, (std::vector<std::string>{"/q0.png", "/q4.png", "/q2.png", "/q1.png"}));
}

TEST_F(LogoLoaderTest, RemembersTheNewestLogosAndFailuresBySize) {
  LogoLoader::Options small = options();
  // Two entries are the fewest that can tell the least recently used from the first loaded: a is
  // loaded first, but used again before c comes.
  small.cacheCapacity = 2;
  LogoLoader loader(std::move(small));
  const std::string image = encodedImage("png");
  for (const char* path : {"/a.png", "/b.png", "/c.png"}) server.serve(path, {.body = image});
  const auto load = [&](const char* path) { return loadAndWait(loader, server.url(path)); };

  load("/a.png");
  load("/b.png");
  EXPECT_TRUE(load("/a.png").logo);  // remembered: now the newest
  load("/c.png");                    // pushes out b, the oldest
  load("/a.png");
  // The cache held a and b, the repeat made a the newer, and c pushed out b. The fourth load of
  // the run therefore finds a without a request.
  EXPECT_EQ(server.requestCount("/a.png"), 1);
  load("/b.png");
  // The second request for b confirms that it was the one dropped.
  EXPECT_EQ(server.requestCount("/b.png"), 2);

  // Another tile size is another logo.
  EXPECT_EQ(loadAndWait(loader, server.url("/b.png"), {20, 20}).logo->get_width(), 20);
  // The size is part of the key: 20 × 20 is fetched although the 60 × 44 logo of the same address
  // was loaded just before.
  EXPECT_EQ(server.requestCount("/b.png"), 3);

  // A failure is remembered too, so a broken logo is not fetched on every bind.
  LogoLoader fresh(options());
  // This path was never given to the server, so the load ends in a fallback; the second call must
  // get that answer without asking again.
  loadAndWait(fresh, server.url("/gone.png"));
  loadAndWait(fresh, server.url("/gone.png"));
  EXPECT_EQ(server.requestCount("/gone.png"), 1);
}
