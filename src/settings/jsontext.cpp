#include "settings/jsontext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace hushden {

namespace {

using Entries = Json::object_t::Container;

// Objects up to this size are searched for a repeated key by walking them.
constexpr size_t WALKED_ENTRIES = 8;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte a string holds as it is, with nothing to check: printable ASCII other
// than the quote and the backslash.
bool is_plain(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `p`, or 0.
size_t sequence_length(const char* p, const char* end) {
  const auto at = [&](size_t i) { return p + i < end ? static_cast<unsigned char>(p[i]) : 0u; };
  const auto follows = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(i) >= lo && at(i) <= hi; };
  const unsigned lead = at(0);
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
  if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
  if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
  if (lead >= 0xE1 && lead <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
  if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
  if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
  return 0;
}

// Whether a number that did not fit a double was too large rather than too small:
// its first significant digit stands at a power of ten of 0 or more.
bool is_too_large(std::string_view number) {
  size_t i = number[0] == '-' ? 1 : 0;
  long long whole_digits = 0, zeros_after_point = 0;
  bool significant = false;
  for (; i < number.size() && is_digit(number[i]); ++i)
    if (significant || number[i] != '0') significant = true, ++whole_digits;
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && is_digit(number[i]); ++i) {
      if (significant) continue;
      if (number[i] == '0') ++zeros_after_point;
      else significant = true;
    }
  }
  if (!significant) return false;
  long long exponent = 0;
  if (i < number.size()) {
    const bool negative = number[++i] == '-';
    if (number[i] == '-' || number[i] == '+') ++i;
    // Held short of overflowing: anything this large is out of range either way.
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return (whole_digits > 0 ? whole_digits - 1 : -(zeros_after_point + 1)) + exponent >= 0;
}

class Reader {
 public:
  Reader(std::string_view text, int max_depth, std::string_view what)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth), what_(what),
        gathered_(static_cast<size_t>(std::max(max_depth, 0)) + 1),
        gathered_items_(gathered_.size()) {}

  Json read() {
    if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
    Json value;
    skip_space();
    read_value(value, 0);
    skip_space();
    if (p_ != end_) fail("more text after the value");
    return value;
  }

 private:
  const char* const begin_;
  const char* p_;
  const char* const end_;
  const int max_depth_;
  const std::string_view what_;
  // The entries of the object open at each depth.
  using Gathered = std::vector<std::pair<std::string, Json>>;
  std::vector<Gathered> gathered_;
  std::vector<std::vector<Json>> gathered_items_;  // of the array open at each depth

  [[noreturn]] void fail(const std::string& problem) const {
    size_t line = 1, column = 1;
    for (const char* q = begin_; q < p_; ++q) {
      if (*q == '\n') ++line, column = 1;
      else ++column;
    }
    throw std::runtime_error(std::string(what_) + " is not valid JSON at line " + std::to_string(line) + ", column " +
                             std::to_string(column) + ": " + problem);
  }

  bool at(char c) const { return p_ < end_ && *p_ == c; }

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void expect(char c, const char* problem) {
    if (!at(c)) fail(problem);
    ++p_;
  }

  void read_value(Json& out, int depth) {
    if (p_ == end_) fail("the text ends where a value should be");
    switch (*p_) {
      case '{': return read_object(out, depth + 1);
      case '[': return read_array(out, depth + 1);
      case '"': {
        std::string s;
        read_string(s);
        out = std::move(s);
        return;
      }
      case 't': return read_word("true", true, out);
      case 'f': return read_word("false", false, out);
      case 'n': return read_word("null", nullptr, out);
      default:
        if (*p_ == '-' || is_digit(*p_)) return read_number(out);
        fail("a value cannot begin here");
    }
  }

  // Steps past an object's or array's opening bracket (refusing it when it lies too
  // deep); true when it is closed at once.
  bool open_empty(int depth, char closing) {
    if (depth > max_depth_)
      throw std::runtime_error(std::string(what_) + " is nested more than " + std::to_string(max_depth_) +
                               " levels deep");
    ++p_;
    skip_space();
    if (!at(closing)) return false;
    ++p_;
    return true;
  }

  // After a member of an object or array: true past a comma, when another member
  // follows; false past the closing mark.
  bool another(char closing, const char* problem) {
    skip_space();
    if (at(',')) {
      ++p_;
      skip_space();
      return true;
    }
    expect(closing, problem);
    return false;
  }

  void read_object(Json& out, int depth) {
    out = Json(Json::value_t::object);
    if (open_empty(depth, '}')) return;
    // Gathered with keys that can move: the ordered map's own entries hold their
    // keys const, so each time its storage grew every entry would be copied whole.
    Gathered& entries = gathered_[static_cast<size_t>(depth)];
    entries.clear();
    do {
      if (!at('"')) fail("a key in quotes should be here");
      std::string key;
      read_string(key);
      skip_space();
      expect(':', "a colon should follow the key");
      skip_space();
      // Appended without looking for the key; a repeated one is found once the
      // object is whole.
      entries.emplace_back(std::move(key), nullptr);
      read_value(entries.back().second, depth);
    } while (another('}', "a comma or a closing brace should be here"));
    drop_repeated_keys(entries);
    auto& object = static_cast<Entries&>(out.get_ref<Json::object_t&>());
    object.reserve(entries.size());
    for (auto& [key, value] : entries) object.emplace_back(std::move(key), std::move(value));
    entries.clear();
  }

  void read_array(Json& out, int depth) {
    out = Json(Json::value_t::array);
    if (open_empty(depth, ']')) return;
    // Gathered first, so that the array is allocated once at its size.
    std::vector<Json>& items = gathered_items_[static_cast<size_t>(depth)];
    items.clear();
    do {
      read_value(items.emplace_back(), depth);
    } while (another(']', "a comma or a closing bracket should be here"));
    auto& array = out.get_ref<Json::array_t&>();
    array.reserve(items.size());
    std::move(items.begin(), items.end(), std::back_inserter(array));
    items.clear();
  }

  void read_string(std::string& out) {
    ++p_;
    for (;;) {
      const char* run = p_;
      const char* q = p_;  // a local: writes to `out` could otherwise alias the member
      while (q < end_ && is_plain(*q)) ++q;
      out.append(run, q);
      p_ = q;
      if (p_ == end_) fail("the text ends inside a string");
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c == '\\') {
        read_escape(out);
      } else if (c < 0x20) {
        fail("a control character must be escaped in a string");
      } else {
        const size_t n = sequence_length(p_, end_);
        if (n == 0) fail("a string holds bytes that are not UTF-8");
        out.append(p_, n);
        p_ += n;
      }
    }
  }

  char32_t read_hex4() {
    if (end_ - p_ < 4) fail("four hexadecimal digits should follow \\u");
    char32_t value = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      const int digit = is_digit(c) ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      if (digit < 0) fail("four hexadecimal digits should follow \\u");
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
  }

  void read_escape(std::string& out) {
    ++p_;
    if (p_ == end_) fail("the text ends inside a string");
    switch (*p_++) {
      case '"': out += '"'; return;
      case '\\': out += '\\'; return;
      case '/': out += '/'; return;
      case 'b': out += '\b'; return;
      case 'f': out += '\f'; return;
      case 'n': out += '\n'; return;
      case 'r': out += '\r'; return;
      case 't': out += '\t'; return;
      case 'u': break;
      default: --p_; fail("no such escape");
    }
    char32_t point = read_hex4();
    if (point >= 0xDC00 && point <= 0xDFFF) fail("a low surrogate without a high one before it");
    if (point >= 0xD800 && point <= 0xDBFF) {
      if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail("a high surrogate without a low one after it");
      p_ += 2;
      const char32_t low = read_hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail("a high surrogate without a low one after it");
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
    }
    utf8::append(out, point);
  }

  void read_word(std::string_view word, Json value, Json& out) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
      fail("a value cannot begin here");
    p_ += word.size();
    out = std::move(value);
  }

  void skip_digits(const char* problem) {
    if (!(p_ < end_ && is_digit(*p_))) fail(problem);
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }

  void read_number(Json& out) {
    const char* start = p_;
    const bool negative = at('-');
    if (negative) ++p_;
    if (at('0')) ++p_;
    else skip_digits("a digit should be here");
    bool whole = true;
    if (at('.')) {
      ++p_;
      skip_digits("a digit should follow the decimal point");
      whole = false;
    }
    if (at('e') || at('E')) {
      ++p_;
      if (at('+') || at('-')) ++p_;
      skip_digits("a digit should follow the exponent's sign");
      whole = false;
    }
    if (whole && negative) {
      int64_t n = 0;
      if (std::from_chars(start, p_, n).ec == std::errc()) return void(out = n);
    } else if (whole) {
      uint64_t n = 0;
      if (std::from_chars(start, p_, n).ec == std::errc()) return void(out = n);
    }
    // A whole number beyond 64 bits is kept as a double, as are fractions.
    double x = 0;
    if (std::from_chars(start, p_, x).ec == std::errc()) return void(out = x);
    if (is_too_large(std::string_view(start, static_cast<size_t>(p_ - start)))) {
      p_ = start;
      fail("a number too large to hold");
    }
    out = negative ? -0.0 : 0.0;
  }

  // The object with each repeated key's last value in the place of its first.
  // The configuration's ObjectBuilder finds repeated keys as well, but growing its
  // index entry by entry cost reading large remembered maps 8 % more instructions:
  // here the whole object is known, so one index of the right size does.
  static void drop_repeated_keys(Gathered& entries) {
    const size_t n = entries.size();
    if (n < 2) return;
    std::vector<bool> dropped;
    const auto repeat_of = [&](size_t first, size_t later) {
      if (dropped.empty()) dropped.assign(n, false);
      entries[first].second = std::move(entries[later].second);
      dropped[later] = true;
    };
    if (n <= WALKED_ENTRIES) {
      for (size_t j = 1; j < n; ++j)
        for (size_t i = 0; i < j; ++i)
          if ((dropped.empty() || !dropped[i]) && entries[i].first == entries[j].first) {
            repeat_of(i, j);
            break;
          }
    } else {
      // Open addressing, at most half full: entry index + 1, 0 for a free slot.
      std::vector<uint32_t> slots(std::bit_ceil(2 * n), 0);
      const size_t mask = slots.size() - 1;
      for (size_t j = 0; j < n; ++j) {
        size_t s = std::hash<std::string_view>{}(entries[j].first) & mask;
        for (; slots[s] != 0; s = (s + 1) & mask)
          if (entries[slots[s] - 1].first == entries[j].first) break;
        if (slots[s] == 0) slots[s] = static_cast<uint32_t>(j + 1);
        else repeat_of(slots[s] - 1, j);
      }
    }
    if (dropped.empty()) return;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
      if (!dropped[i]) {
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
      }
    entries.resize(kept);
  }
};

}  // namespace

Json read_json_text(std::string_view text, int max_depth, std::string_view what) {
  return Reader(text, max_depth, what).read();
}

}  // namespace hushden
