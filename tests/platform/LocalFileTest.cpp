/*
 * Checks reading a whole file into memory, the sentences given on refusal, and that items which
 * are not regular files are turned away unopened. The last point cannot be seen from the result,
 * so an inotify watch is put on each item before the read and asked afterwards how many opens the
 * kernel saw. In the tested refusals the output vector must come back empty, whatever it held
 * before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/LocalFile.h"
#include "support/TemporaryDirectory.h"
#include "support/UnixSocketFile.h"

namespace {

// Counts the opens of one file, as the kernel reports them.
class OpenWatch {
public:
  // Non-blocking, so that reading an empty queue returns at once instead of hanging the test.
  explicit OpenWatch(const std::filesystem::path& file) : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(descriptor_, 0);
    EXPECT_GE(::inotify_add_watch(descriptor_, file.c_str(), IN_OPEN), 0) << file;
  }
  ~OpenWatch() { ::close(descriptor_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Reads the queue until it is empty and so consumes it: a second call counts just the opens
  // since the first.
  int opens() const {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t size = ::read(descriptor_, buffer, sizeof buffer);
      if (size <= 0) return count;
      for (ssize_t offset = 0; offset < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if (event->mask & IN_OPEN) ++count;
        // Events vary in length, as a name of len bytes may follow the fixed part. Stepping by the
        // fixed size alone would land inside such a name.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

private:
  int descriptor_;
};

class LocalFileTest : public testing::Test {
protected:
  TemporaryDirectory directory;
};

TEST_F(LocalFileTest, ReadsARegularFileWhole) {
  writeFile(directory / "logo.png", "picture");
  std::vector<std::uint8_t> contents;
  EXPECT_EQ(LocalFile::readAll(directory / "logo.png", contents), std::nullopt);
  EXPECT_EQ(std::string(contents.begin(), contents.end()), "picture");
  // The text has 7 bytes against a limit of 3. The vector still holds the earlier contents here,
  // so the next check shows that a refusal clears them.
  EXPECT_EQ(LocalFile::readAll(directory / "logo.png", contents, 3), "The file is larger than 3 bytes.");
  EXPECT_TRUE(contents.empty());
}

// Opening some kinds of file acts on them (a terminal may become the
// process's own, a FIFO's writer sees a reader), so they are turned away
// before any open.
TEST_F(LocalFileTest, AnythingButARegularFileIsRefusedWithoutBeingOpened) {
  const auto fifo = directory / "fifo.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const auto socketPath = directory / "socket.png";
  const UnixSocketFile socketFile(socketPath);

  // Opens the controlling side of a new pseudo-terminal, without letting it become the test's own
  // terminal. The path tested below is the other side, which exists while this descriptor stays
  // open.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::filesystem::path terminalPath = ::ptsname(terminal);

  std::filesystem::create_directory(directory / "folder.png");

  const struct {
    const char* name;
    std::filesystem::path path;
    const char* sentence;
  } cases[] = {
      {"FIFO", fifo, "The chosen item is not a regular file."},
      {"socket", socketPath, "The chosen item is not a regular file."},
      {"terminal", terminalPath, "The chosen item is not a regular file."},
      {"folder", directory / "folder.png", "The chosen item is a folder, not a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made after the item was set up and before the read, so opens during setup are not counted.
    const OpenWatch watch(c.path);
    // Filled beforehand, so that an untouched vector would fail the check for emptiness.
    std::vector<std::uint8_t> contents{1, 2, 3};
    EXPECT_EQ(LocalFile::readAll(c.path, contents), c.sentence);
    EXPECT_TRUE(contents.empty());
    EXPECT_EQ(watch.opens(), 0) << "the file was opened";
  }
  std::vector<std::uint8_t> contents;
  EXPECT_EQ(LocalFile::readAll(directory / "none.png", contents), "The file does not exist.");
  ::close(terminal);
}

}  // namespace
