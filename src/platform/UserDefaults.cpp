#include "platform/UserDefaults.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "platform/AtomicFileWriter.h"
#include "platform/FileLock.h"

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

enum class FileState { read, missing, unreadable };

struct FileContents {
  FileState state = FileState::missing;
  std::string text;
};

// Reads the settings file. Only a regular file is opened, so a FIFO or device
// in its place never blocks the caller nor feeds it without end; the check is
// repeated on the open file in case the name changed in between.
FileContents readSettingsFile(const std::filesystem::path& file) {
  FileContents contents;
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    contents.state = errno == ENOENT || errno == ENOTDIR ? FileState::missing : FileState::unreadable;
    return contents;
  }
  contents.state = FileState::unreadable;
  if (!S_ISREG(status.st_mode)) return contents;
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno == ENOENT) contents.state = FileState::missing;
    return contents;
  }
  const auto finish = [&](FileState state) {
    ::close(descriptor);
    contents.state = state;
    return std::move(contents);
  };
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > UserDefaults::largestFile) {
    return finish(FileState::unreadable);
  }
  // A regular file never blocks; the flag only guarded the open.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return finish(FileState::unreadable);

  // The file may grow while it is read: reading stops one byte past the limit.
  contents.text.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == contents.text.size()) {
      if (filled > UserDefaults::largestFile) return finish(FileState::unreadable);
      contents.text.resize(std::min<std::size_t>(filled * 2 + 4096, UserDefaults::largestFile + 1));
    }
    const ssize_t count = ::read(descriptor, contents.text.data() + filled, contents.text.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return finish(FileState::unreadable);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  contents.text.resize(filled);
  return finish(FileState::read);
}

// Whether the text stays within the nesting and value bounds, in one pass with
// no recursion, before the parser builds anything. Text that is not JSON may
// pass; the parser refuses it.
bool withinShapeBounds(std::string_view text) {
  std::size_t depth = 0;
  std::size_t values = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > UserDefaults::deepestNesting) return false;
        if (++values > UserDefaults::mostValues) return false;
        break;
      case ',':
        if (++values > UserDefaults::mostValues) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

// The object the text holds, or absent when it is no object or is out of
// bounds. The parser and the destructor of its result do not recurse.
std::optional<nlohmann::json> parsedObject(std::string_view text) {
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  if (!withinShapeBounds(text)) return std::nullopt;
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// Appends `root` as compact JSON, walking it with a stack of its own rather
// than recursing, so the file's shape never decides how deep the call stack
// grows. Throws nlohmann::json::type_error for text that is not UTF-8.
void appendCompact(std::string& out, const nlohmann::json& root) {
  struct Level {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Level> levels;
  const nlohmann::json* value = &root;
  while (value) {
    if (value->is_object() || value->is_array()) {
      out += value->is_object() ? '{' : '[';
      levels.push_back({value, value->cbegin()});
    } else {
      // A scalar's text involves no recursion.
      out += value->dump();
    }
    value = nullptr;
    while (!value && !levels.empty()) {
      Level& level = levels.back();
      if (level.next == level.container->cend()) {
        out += level.container->is_object() ? '}' : ']';
        levels.pop_back();
        continue;
      }
      if (level.next != level.container->cbegin()) out += ',';
      if (level.container->is_object()) {
        out += nlohmann::json(level.next.key()).dump();
        out += ':';
      }
      value = &*level.next;
      ++level.next;
    }
  }
}

// The file's text: one top-level key a line, as people read it, and each
// value compact, so the text grows only with the values it holds.
std::string fileText(const nlohmann::json& values) {
  if (values.empty()) return "{}\n";
  std::string out = "{\n";
  bool first = true;
  for (const auto& [key, value] : values.items()) {
    if (!first) out += ",\n";
    first = false;
    out += "  ";
    out += nlohmann::json(key).dump();
    out += ": ";
    appendCompact(out, value);
  }
  out += "\n}\n";
  return out;
}

// A name mkostemp gives beside `file`: ".NAME." and six letters or digits.
bool isTemporaryName(std::string_view name, std::string_view fileName) {
  const std::size_t prefix = fileName.size() + 2;
  if (name.size() != prefix + 6 || name[0] != '.' || name.substr(1, fileName.size()) != fileName ||
      name[prefix - 1] != '.') {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
                     [](char c) { return g_ascii_isalnum(c); });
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

// The bytes of the data value under `key`, when there is one.
std::optional<UserDefaults::Bytes> dataIn(const nlohmann::json& values, const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end() || !found->is_object() || found->size() != 1) return std::nullopt;
  const auto encoded = found->find("data");
  if (encoded == found->end() || !encoded->is_string()) return std::nullopt;
  return base64Decoded(encoded->get_ref<const std::string&>());
}

nlohmann::json dataValue(const UserDefaults::Bytes& bytes) { return nlohmann::json{{"data", base64Encoded(bytes)}}; }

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

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), lockFile_(folderOf(file_) / ("." + file_.filename().string() + ".lock")) {
  load();
}

void UserDefaults::load() {
  std::lock_guard lock(mutex_);
  removeStaleTemporaryFiles();
  FileContents contents = readSettingsFile(file_);
  if (contents.state == FileState::missing) return;
  if (contents.state == FileState::read) {
    if (std::optional<nlohmann::json> parsed = parsedObject(contents.text)) {
      values_ = std::move(*parsed);
      return;
    }
  }
  // Whatever is there may still matter to someone, so it is moved aside rather
  // than overwritten by the next change. No lock is needed: a writer never
  // replaces a file it cannot read.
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

void UserDefaults::removeStaleTemporaryFiles() {
  const std::filesystem::path folder = folderOf(file_);
  const std::string fileName = file_.filename().string();
  const auto temporaryFiles = [&] {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      // Only regular files of the name's form: never a link, nor what it points to.
      std::error_code statusError;
      if (isTemporaryName(entry->path().filename().string(), fileName) &&
          entry->symlink_status(statusError).type() == std::filesystem::file_type::regular) {
        found.push_back(entry->path());
      }
    }
    return found;
  };
  // The lock is taken, and its file made, only when there is something to
  // remove; a start with nothing left over writes nothing.
  if (temporaryFiles().empty()) return;
  // While another writer holds the lock, one of these files may be its write
  // in progress: they wait for the next start. A start never waits for the
  // lock.
  const std::optional<FileLock> held = FileLock::acquire(lockFile_, std::chrono::milliseconds(0));
  if (!held) return;
  for (const auto& temporary : temporaryFiles()) {
    std::error_code error;
    std::filesystem::remove(temporary, error);
  }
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

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  if (found->is_number_integer()) {
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
    return found->get<std::int64_t>();
  }
  if (!found->is_number_float()) return std::nullopt;
  const double value = found->get<double>();
  // 2^63 is the first double beyond int64's range.
  if (!std::isfinite(value) || value != std::trunc(value) || value < -9.223372036854775808e18 ||
      value >= 9.223372036854775808e18) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

std::optional<UserDefaults::Bytes> UserDefaults::data(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return dataIn(values_, key);
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto found = values_.find(key);
  if (found == values_.end() || !found->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(found->size());
  for (const auto& element : *found) {
    if (!element.is_string()) return std::nullopt;
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return store(key, value);
}

bool UserDefaults::setNumber(const std::string& key, double value) {
  // JSON has no infinities or NaN; storing one would read back as null.
  if (!std::isfinite(value)) return false;
  return store(key, value);
}

bool UserDefaults::setInteger(const std::string& key, std::int64_t value) {
  return store(key, value);
}

bool UserDefaults::setBoolean(const std::string& key, bool value) {
  return store(key, value);
}

bool UserDefaults::setData(const std::string& key, const Bytes& value) {
  return store(key, dataValue(value));
}

bool UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
  return store(key, nlohmann::json(value));
}

bool UserDefaults::copy(const std::string& key, const std::string& toKey) {
  nlohmann::json value;
  {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return false;
    value = *found;
  }
  return store(toKey, std::move(value));
}

bool UserDefaults::remove(const std::string& key) {
  std::lock_guard writing(writerMutex_);
  {
    std::lock_guard lock(mutex_);
    values_.erase(key);
  }
  changedKeys_.insert(key);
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
  std::lock_guard writing(writerMutex_);
  {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
  }
  changedKeys_.insert(key);
  return writeLocked();
}

bool UserDefaults::changeData(const std::string& key, const DataChange& change) {
  std::lock_guard writing(writerMutex_);
  return writeLocked([&](nlohmann::json& values) { values[key] = dataValue(change(dataIn(values, key))); });
}

bool UserDefaults::writeLocked(const std::function<void(nlohmann::json& values)>& lastChange) {
  // Only writers change the values, one at a time under writerMutex_, so
  // they are read here without mutex_: readers go on meanwhile, and take
  // mutex_ only for the moment the written values replace them.
  if (!writable_) return false;
  const std::filesystem::path folder = folderOf(file_);
  // The folder may have been removed while we ran.
  g_mkdir_with_parents(folder.c_str(), 0700);

  // Another writer finishes within moments; one that holds the lock longer is
  // stopped or stuck, and this change waits for the next write instead.
  const std::optional<FileLock> held = FileLock::acquire(lockFile_, std::chrono::seconds(5));
  if (!held) return false;

  // Someone else may have written since: start from the file's keys and lay
  // this object's changes over them. Missing, the file is rebuilt from memory.
  FileContents current = readSettingsFile(file_);
  std::optional<nlohmann::json> merged;
  if (current.state == FileState::unreadable) return false;
  if (current.state == FileState::read) {
    merged = parsedObject(current.text);
    // Never overwrite what cannot be read; the next start sets it aside.
    if (!merged) return false;
    std::string().swap(current.text);
    for (const auto& key : changedKeys_) {
      const auto found = values_.find(key);
      if (found == values_.end()) {
        merged->erase(key);
      } else {
        (*merged)[key] = *found;
      }
    }
  }
  // A last change is made on a copy, so that memory keeps it only once the
  // file does.
  if (lastChange) {
    if (!merged) merged = values_;
    lastChange(*merged);
  }
  const nlohmann::json& values = merged ? *merged : values_;

  std::string contents;
  try {
    contents = fileText(values);
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  // A larger file would read as unreadable at the next start.
  if (contents.size() > largestFile) return false;

  // Temporary names that removeStaleTemporaryFiles() knows as ours.
  const AtomicFileWriter::Options options{.permissions = 0600,
                                          .temporaryPrefix = "." + file_.filename().string() + "."};
  if (AtomicFileWriter::replaceContents(file_, contents, options)) return false;
  if (merged) {
    std::lock_guard lock(mutex_);
    values_ = std::move(*merged);
  }
  changedKeys_.clear();
  return true;
}
