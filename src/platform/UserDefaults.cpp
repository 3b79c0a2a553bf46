#include "platform/UserDefaults.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encoded(const UserDefaults::Bytes& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += base64Alphabet[(group >> 18) & 63];
    out += base64Alphabet[(group >> 12) & 63];
    out += base64Alphabet[(group >> 6) & 63];
    out += base64Alphabet[group & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    const unsigned group = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
    out += base64Alphabet[(group >> 18) & 63];
    out += base64Alphabet[(group >> 12) & 63];
    out += left == 2 ? base64Alphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Strict, unlike g_base64_decode, which skips stray characters: a damaged
// value must read as absent rather than as different bytes.
std::optional<UserDefaults::Bytes> base64Decoded(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  UserDefaults::Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    unsigned group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      unsigned digit = 0;
      if (c == '=') {
        if (!last || j < 4 - padding) return std::nullopt;
      } else {
        const auto position = base64Alphabet.find(c);
        if (position == std::string_view::npos) return std::nullopt;
        digit = static_cast<unsigned>(position);
      }
      group = (group << 6) | digit;
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (!last || padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (!last || padding < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

// Reads the whole file; absent with errno set when it cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string contents;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      const int saved = errno;
      ::close(descriptor);
      errno = saved;
      return std::nullopt;
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return contents;
}

bool writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Moves `from` to `to` only if nothing is at `to`.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Some file systems lack RENAME_NOREPLACE; a hard link fails just as safely
  // when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults([] {
    const std::filesystem::path folder = std::filesystem::path(g_get_user_config_dir()) / "velmora";
    g_mkdir_with_parents(folder.c_str(), 0700);
    return folder / "defaults.json";
  }());
  return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  load();
}

void UserDefaults::load() {
  std::lock_guard lock(mutex_);
  const std::optional<std::string> contents = readWholeFile(file_);
  if (!contents && (errno == ENOENT || errno == ENOTDIR)) return;
  if (contents) {
    std::string_view text = *contents;
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_object()) {
      values_ = std::move(parsed);
      return;
    }
  }
  // Whatever is there may still matter to someone, so it is moved aside rather
  // than overwritten by the next change.
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    std::filesystem::path candidate = file_;
    candidate += ".unreadable";
    if (attempt > 1) candidate += "-" + std::to_string(attempt);
    if (renameWithoutReplacing(file_, candidate)) {
      setAside_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) break;
  }
  // It could not be moved: refuse to write rather than destroy it.
  writable_ = false;
}

bool UserDefaults::contains(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<double> UserDefaults::number(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<UserDefaults::Bytes> UserDefaults::data(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_object() || found->size() != 1) return std::nullopt;
  const auto encoded = found->find("data");
  if (encoded == found->end() || !encoded->is_string()) return std::nullopt;
  return base64Decoded(encoded->get_ref<const std::string&>());
}

bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return store(key, value);
}

bool UserDefaults::setNumber(const std::string& key, double value) {
  // JSON has no infinities or NaN; storing one would read back as null.
  if (!std::isfinite(value)) return false;
  return store(key, value);
}

bool UserDefaults::setBoolean(const std::string& key, bool value) {
  return store(key, value);
}

bool UserDefaults::setData(const std::string& key, const Bytes& value) {
  return store(key, nlohmann::json{{"data", base64Encoded(value)}});
}

bool UserDefaults::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
  return writeLocked();
}

std::optional<std::filesystem::path> UserDefaults::setAsidePath() const {
  std::lock_guard lock(mutex_);
  return setAside_;
}

bool UserDefaults::store(const std::string& key, nlohmann::json value) {
  // Text that is not UTF-8 cannot go into the file; refusing it here keeps
  // memory and disk saying the same thing.
  try {
    (void)nlohmann::json(key).dump();
    (void)value.dump();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  return writeLocked();
}

bool UserDefaults::writeLocked() {
  if (!writable_) return false;
  const std::string contents = values_.dump(2) + "\n";
  const std::filesystem::path folder = folderOf(file_);
  // The folder may have been removed while we ran.
  g_mkdir_with_parents(folder.c_str(), 0700);

  std::string temporary = (folder / ("." + file_.filename().string() + ".XXXXXX")).string();
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool written = ::fchmod(descriptor, 0600) == 0 && writeAll(descriptor, contents) &&
                       ::fsync(descriptor) == 0;
  const bool closed = ::close(descriptor) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), file_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }

  // The rename is only durable once the folder entry is.
  const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderDescriptor < 0) return false;
  const bool synced = ::fsync(folderDescriptor) == 0 || errno == EINVAL;
  ::close(folderDescriptor);
  return synced;
}
