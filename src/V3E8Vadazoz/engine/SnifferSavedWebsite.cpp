/*
 * Holds a saved website's display title and hash, and writes and reads the JSON list of them.
 * encode() writes records in a compact or a sorted, indented layout, both with all six keys.
 * decode() runs the parser over ListReader, which fills one record at a time and moves it into the
 * contents when its object closes. The reader also takes a plain list of addresses, but not a mix
 * of the two. A handler that returns false stops the parser, so one bad record refuses the whole
 * list.
 */
#include "V3E8Vadazoz/engine/SnifferSavedWebsite.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "V3E8Vadazoz/engine/SavedWebsiteAddress.h"
#include "platform/Text.h"

// Falls back from the title to the host and then to the full address. A title that merely repeats
// the address counts as none.
std::string SnifferSavedWebsite::displayTitle() const {
  const std::string_view trimmed = Text::trimmedWhitespaceAndNewlines(title);
  if (!trimmed.empty() && trimmed != urlString) return std::string(trimmed);
  if (auto host = SavedWebsiteAddress::host(urlString)) return std::move(*host);
  return urlString;
}

std::size_t std::hash<SnifferSavedWebsite>::operator()(const SnifferSavedWebsite& website) const noexcept {
  std::size_t seed = std::hash<Uuid>{}(website.id);
  // Each step mixes in the seed so far, so the order matters: swapping title and address generally
  // gives another hash.
  const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4); };
  combine(std::hash<std::string>{}(website.title));
  combine(std::hash<std::string>{}(website.urlString));
  combine(std::hash<double>{}(website.savedAt));
  combine(website.isFavorite ? 1 : 0);
  combine(std::hash<std::int64_t>{}(website.visitCount));
  return seed;
}

// Counts from the reference date instead of the Unix epoch: Unix second 978307201 gives 1.0, and
// earlier moments give negative values.
double secondsSinceReferenceDate(std::chrono::system_clock::time_point time) {
  constexpr double referenceDateInUnixSeconds = 978307200.0;
  return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceDateInUnixSeconds;
}

namespace {

void appendString(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const char32_t c = Text::decodeCodePoint(text, offset);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else if (c == 0xFFFD) {
          Text::appendCodePoint(out, c);
        } else {
          out.append(text.substr(start, offset - start));
        }
    }
  }
  out += '"';
}

// JSON has no way to write NaN or infinity, so those become 0 and the list stays readable.
std::string number(double value) { return Text::formatNumber(std::isfinite(value) ? value : 0.0); }

void appendCompact(std::string& out, const SnifferSavedWebsite& website) {
  out += "{\"id\":";
  appendString(out, website.id.string());
  out += ",\"title\":";
  appendString(out, website.title);
  out += ",\"urlString\":";
  appendString(out, website.urlString);
  out += ",\"savedAt\":" + number(website.savedAt);
  out += website.isFavorite ? ",\"isFavorite\":true" : ",\"isFavorite\":false";
  out += ",\"visitCount\":" + Text::formatInteger(website.visitCount) + "}";
}

// Keys stand in alphabetical order here, unlike in the compact form. The reader accepts any order.
void appendPretty(std::string& out, const SnifferSavedWebsite& website) {
  out += "  {\n    \"id\" : ";
  appendString(out, website.id.string());
  out += website.isFavorite ? ",\n    \"isFavorite\" : true" : ",\n    \"isFavorite\" : false";
  out += ",\n    \"savedAt\" : " + number(website.savedAt);
  out += ",\n    \"title\" : ";
  appendString(out, website.title);
  out += ",\n    \"urlString\" : ";
  appendString(out, website.urlString);
  out += ",\n    \"visitCount\" : " + Text::formatInteger(website.visitCount) + "\n  }";
}

// Reads either form as the parser goes, so a file costs no more memory than
// the records it holds and nothing deeper than a record is ever built.
class ListReader final : public nlohmann::json::json_sax_t {
public:
  SavedWebsiteJson::Contents contents;

  bool finished() const { return sawArray_ && depth_ == 0; }

  bool null() override { return scalar(); }
  bool boolean(bool value) override {
    if (inRecordValue() && key_ == Key::isFavorite) {
      record_.isFavorite = value;
      return found(Key::isFavorite);
    }
    return scalar();
  }
  bool number_integer(number_integer_t value) override { return integer(static_cast<long double>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return integer(static_cast<long double>(value)); }
  bool number_float(number_float_t value, const string_t&) override {
    if (inRecordValue() && key_ == Key::visitCount) {
      // A whole count written as a float is accepted: 3.0 reads as 3, while 3.5 refuses the list.
      if (value != std::floor(value)) return false;
      return integer(static_cast<long double>(value));
    }
    if (inRecordValue() && key_ == Key::savedAt) return savedAt(value);
    return scalar();
  }
  bool string(string_t& value) override {
    if (depth_ == 1) {
      // The first element settles the form; a string after a record is refused here, and a record
      // after a string in start_object().
      if (form_ == Form::records) return false;
      form_ = Form::addresses;
      contents.holdsAddresses = true;
      contents.addresses.push_back(std::move(value));
      return true;
    }
    if (inRecordValue()) {
      switch (key_) {
        case Key::id: {
          const auto id = Uuid::parse(value);
          if (!id) return false;
          record_.id = *id;
          return found(Key::id);
        }
        case Key::title:
          record_.title = std::move(value);
          return found(Key::title);
        case Key::urlString:
          record_.urlString = std::move(value);
          return found(Key::urlString);
        case Key::other:
          return true;
        default:
          return false;
      }
    }
    return depth_ > 2;
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    if (!open()) return false;
    if (depth_ == 2) {
      if (form_ == Form::addresses) return false;
      form_ = Form::records;
      // Everything kept per record starts afresh, as the previous record was moved out and its key
      // bits would make an incomplete one look whole.
      record_ = {};
      present_ = 0;
      key_ = Key::other;
      return true;
    }
    return depth_ > 2;
  }
  bool key(string_t& name) override {
    // Names deeper down belong to an unknown key's value, so a "title" in there is not taken for
    // the record's own.
    if (depth_ != 2) return true;
    key_ = name == "id"           ? Key::id
           : name == "title"      ? Key::title
           : name == "urlString"  ? Key::urlString
           : name == "savedAt"    ? Key::savedAt
           : name == "isFavorite" ? Key::isFavorite
           : name == "visitCount" ? Key::visitCount
                                  : Key::other;
    return true;
  }
  bool end_object() override {
    if (depth_ == 2) {
      // All six keys are required. Without savedAt, bit 3 is missing and present_ is 0b110111, so
      // the list is refused.
      if (present_ != allKeys) return false;
      contents.websites.push_back(std::move(record_));
    }
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (!open()) return false;
    if (depth_ == 1) {
      sawArray_ = true;
      return true;
    }
    return depth_ > 2;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
  enum class Form { unknown, records, addresses };
  // The order matters: each key's position is its bit in present_, and the six required ones must
  // come before other to match allKeys.
  enum class Key { id, title, urlString, savedAt, isFavorite, visitCount, other };
  static constexpr unsigned allKeys = 0b111111;

  // A value directly inside a record: one of its keys.
  bool inRecordValue() const { return depth_ == 2; }
  // A container opens; inside a record it may only be the value of another key.
  bool open() {
    if (depth_ == 2 && key_ != Key::other) return false;
    if (depth_ == 0 && sawArray_) return false;
    // The limit also covers values that are skipped, so an unknown key cannot nest without end.
    return ++depth_ <= SavedWebsiteJson::deepestNesting;
  }
  bool found(Key key) {
    // A repeated key sets the same bit again, and its last value stands.
    present_ |= 1u << static_cast<unsigned>(key);
    return true;
  }
  // Decides on values no known key has claimed. Directly in the list they are refused, in a record
  // they pass only under an unknown key, so a null title refuses the list; deeper ones are
  // skipped.
  bool scalar() {
    if (depth_ <= 1) return false;
    if (depth_ == 2) return key_ == Key::other;
    return true;
  }
  bool savedAt(double value) {
    record_.savedAt = value;
    return found(Key::savedAt);
  }
  bool integer(long double value) {
    if (inRecordValue() && key_ == Key::visitCount) {
      // Checked before the cast, which is undefined for a value out of range. The parser also
      // delivers unsigned numbers, so 18446744073709551615 can arrive and is refused.
      if (value < static_cast<long double>(std::numeric_limits<std::int64_t>::min()) ||
          value > static_cast<long double>(std::numeric_limits<std::int64_t>::max())) {
        return false;
      }
      record_.visitCount = static_cast<std::int64_t>(value);
      return found(Key::visitCount);
    }
    // A time without a fraction arrives as an integer and is just as valid.
    if (inRecordValue() && key_ == Key::savedAt) return savedAt(static_cast<double>(value));
    return scalar();
  }

  // 0 is outside the list, 1 in it, 2 directly in a record, and more is inside an unknown key's
  // value. Nearly every handler decides by this.
  std::size_t depth_ = 0;
  bool sawArray_ = false;
  Form form_ = Form::unknown;
  Key key_ = Key::other;
  SnifferSavedWebsite record_;
  unsigned present_ = 0;
};

}  // namespace

namespace SavedWebsiteJson {

std::string encode(const std::vector<SnifferSavedWebsite>& websites, Layout layout) {
  std::string out = "[";
  // An estimate to save regrowth; longer records still fit, as the string grows.
  out.reserve(websites.size() * 200 + 2);
  bool first = true;
  for (const auto& website : websites) {
    if (layout == Layout::compact) {
      if (!first) out += ',';
      appendCompact(out, website);
    } else {
      out += first ? "\n" : ",\n";
      appendPretty(out, website);
    }
    first = false;
  }
  // Skipped for an empty list, which is "[]" in both layouts.
  if (layout == Layout::prettySorted && !websites.empty()) out += '\n';
  out += ']';
  return out;
}

std::optional<Contents> decode(std::string_view json) {
  ListReader reader;
  const bool parsed = nlohmann::json::sax_parse(json.begin(), json.end(), &reader);
  // An empty list passes and gives empty contents, which callers can tell from the absent result
  // of a refused one.
  if (!parsed || !reader.finished()) return std::nullopt;
  return std::move(reader.contents);
}

}  // namespace SavedWebsiteJson
