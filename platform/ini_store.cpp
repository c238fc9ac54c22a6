/*
 * Keeps an ini file as a list of its lines, with a map from section and key to the lines that hold
 * them, so that unedited lines can keep their bytes and their place. The constructor sorts the
 * lines into headers, entries, others and dropped ones; value(), set() and the erase methods work
 * through the map, and text() writes the list out. In a file without the form line, values are
 * first tried as QSettings wrote them. Once the bytes of text() are saved, written() makes them
 * the state that changed() compares with.
 */
#include "platform/ini_store.h"

#include <cstdint>
#include <iterator>

#include "core/text.h"

namespace wd {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool has_line_break(std::string_view s) {
  // The length is given because the literal holds a NUL, where a plain C string would end.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The "*" form: the four signs that cannot stand in a line, and the backslash that escapes them.
bool needs_escape(std::string_view value) { return has_line_break(value); }

// The backslash is doubled so that unescape_value() can tell a written backslash and "n" from a
// line feed: the first goes out as "\\n", the second as "\n".
std::string escape_value(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (const char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Any other backslash stands for itself, so that a value written by hand under a "*" key
// loses nothing.
std::string unescape_value(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    switch (raw[i + 1]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      default:
        // Only the backslash is taken; the next turn reads the sign after it, so "\q" stays "\q".
        out += raw[i];
        continue;
    }
    ++i;
  }
  return out;
}

// Well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool is_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool is_hex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes no leading zero: byte 5 becomes "\x5", byte 31 "\x1f". The escape has no fixed length, so
// a hex digit right after it would be read as part of it.
void append_hex(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  out += "\\x";
  if (c >= 16) out += digits[c >> 4];
  out += digits[c & 15];
}

// QSettings' escaping of one text: `bytes` as its characters, each byte a Latin-1 one when the
// text is a byte array's (`codec` false), else UTF-8 passed through.
std::string qsettings_escape(std::string_view bytes, bool codec) {
  std::string out;
  bool quotes = false;
  bool escape_next_if_digit = false;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // The flag stays set through a run of hex digits: byte 1 followed by "ab" gives "\x1\x61\x62".
    if (escape_next_if_digit && is_hex(c)) {
      append_hex(out, c);
      continue;
    }
    escape_next_if_digit = false;
    switch (c) {
      case '\0':
        out += "\\0";
        escape_next_if_digit = true;
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case ';':
      case ',':
      case '=':
        quotes = true;
        out += ch;
        break;
      default:
        // Bytes from 0x7F up pass through for a text, but a byte array has them as hex escapes:
        // 0xE9 becomes "\xe9".
        if (c <= 0x1F || (c >= 0x7F && !codec)) {
          append_hex(out, c);
          escape_next_if_digit = true;
        } else {
          out += ch;
        }
    }
  }
  if (quotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
  return out;
}

// A text as QSettings wrote it, its bytes passed through.
std::string qsettings_text_form(std::string_view value) {
  // A leading "@" marks a typed value, so the text "@home" goes out as "@@home", and a text with a
  // NUL is wrapped in "@String(" and ")".
  std::string text(value);
  if (text.find('\0') != std::string::npos)
    text = "@String(" + text + ")";
  else if (text.starts_with('@'))
    text = "@" + text;
  return qsettings_escape(text, true);
}

}  // namespace

std::string qsettings_form(std::string_view value) {
  // Valid UTF-8 went in as text, any other bytes as a byte array.
  if (is_utf8(value)) return qsettings_text_form(value);
  return qsettings_escape("@ByteArray(" + std::string(value) + ")", false);
}

// Decodes raw and accepts the result only when encoding it again gives raw back exactly. Nothing
// means that the caller takes raw as it stands: C:\dir has an escape QSettings does not write, and
// "abc" in quotes would have been written without them, so both keep every sign.
std::optional<std::string> qsettings_written_value(std::string_view raw) {
  // Without these signs QSettings reads a value as it stands.
  if (raw.find_first_of("\"\\@") == std::string_view::npos && !raw.starts_with(' ') &&
      !raw.ends_with(' '))
    return std::nullopt;
  std::string_view body = raw;
  if (body.size() >= 2 && body.front() == '"' && body.back() == '"')
    body = body.substr(1, body.size() - 2);
  std::string text;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // A bare quote inside shows several quoted pieces, as in "a", "b", not one value.
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    const char e = body[i];
    // Pairs of an escape letter and its byte. Only an even position is a letter, so a raw tab
    // after a backslash, found at an odd one, is refused.
    static constexpr std::string_view kNamed = "a\ab\bf\fn\nr\rt\tv\v\"\"\\\\";
    const size_t named = kNamed.find(e);
    if (named != std::string_view::npos && named % 2 == 0) {
      text += kNamed[named + 1];
    } else if (e == 'x' || (e >= '0' && e <= '7')) {
      unsigned code = 0;
      if (e == 'x') {
        if (i + 1 == body.size() || hex_value(body[i + 1]) < 0) return std::nullopt;
        // Reading stops once the code passes 0xFF, so it cannot overflow: "\x41" gives 4 * 16 + 1
        // = 65, while "\x141" goes 1, 20, 321 and is refused below as more than one byte.
        while (i + 1 < body.size() && hex_value(body[i + 1]) >= 0 && code <= 0xFF)
          code = code * 16 + static_cast<unsigned>(hex_value(body[++i]));
      } else {
        code = static_cast<unsigned>(e - '0');
        while (i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7' && code <= 0xFF)
          code = code * 8 + static_cast<unsigned>(body[++i] - '0');
      }
      if (code > 0xFF) return std::nullopt;
      text += static_cast<char>(code);
    } else {
      return std::nullopt;
    }
  }
  std::string value;
  auto between = [&](std::string_view open) {
    return text.size() > open.size() && text.starts_with(open) && text.ends_with(')')
               ? std::optional<std::string>(text.substr(open.size(), text.size() - open.size() - 1))
               : std::nullopt;
  };
  if (auto bytes = between("@ByteArray(")) {
    value = std::move(*bytes);
  } else if (auto nul = between("@String(")) {
    value = std::move(*nul);
  } else if (text.starts_with("@@")) {
    value = text.substr(1);
  } else if (text.starts_with('@')) {
    return std::nullopt;
  } else {
    value = std::move(text);
  }
  // A value written by hand in a Latin-1 editor was read the same way, its bytes as they stand.
  if (qsettings_form(value) != raw && qsettings_text_form(value) != raw) return std::nullopt;
  return value;
}

// The name has to survive being read back: a "]" inside it would close the section line early and
// make it a broken one.
bool IniText::valid_section(std::string_view name) {
  return !name.empty() && !has_line_break(name) && trim_blanks(name) == name &&
         name.find(']') == std::string_view::npos;
}

// A key must read back as itself: "a=b" with value "c" would return as key "a" with value "b=c",
// and a first "[", ";" or "#" would make the line a section or a comment.
bool IniText::valid_key(std::string_view name) {
  return !name.empty() && !has_line_break(name) && trim_blanks(name) == name &&
         name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
         name.front() != '#';
}

IniText::IniText(std::string_view bytes) : original_(bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    // The byte order mark is set apart so that the first line can match kFormLine; text() puts it
    // back in front.
    bom_ = bytes.substr(0, 3);
    bytes.remove_prefix(3);
  }
  const size_t first_end = bytes.find('\n');
  if (first_end != std::string_view::npos && first_end > 0 && bytes[first_end - 1] == '\r')
    eol_ = "\r\n";
  std::string section;
  bool in_header = false;  // a [section] line was read: the preamble is over
  bool broken = false;     // the last section line was broken
  size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view raw = bytes.substr(start, end - start);
    start = end + 1;
    std::string_view content = raw;
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (first && content == kFormLine) marked_ = true;
    first = false;

    Line line;
    line.raw = std::string(raw);
    line.section = section;
    line.preamble = !in_header;
    const std::string_view trimmed = trim_blanks(content);
    if (content.find('\0') != std::string_view::npos) {
      line.kind = Line::Kind::dropped;
      corrupt_ = true;
    } else if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
      line.kind = broken ? Line::Kind::dropped : Line::Kind::other;
    } else if (trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      const std::string_view after =
          close == std::string_view::npos ? "" : trim_blanks(trimmed.substr(close + 1));
      in_header = true;
      if (close == std::string_view::npos || close == 1 ||
          !(after.empty() || after.front() == ';' || after.front() == '#')) {
        // A broken section line opens no section. What follows is dropped up to the next good one,
        // since its keys would otherwise land in the section before.
        line.kind = Line::Kind::dropped;
        corrupt_ = broken = true;
      } else {
        broken = false;
        section = std::string(trimmed.substr(1, close - 1));
        line.kind = Line::Kind::header;
        line.section = section;
        line.preamble = false;
      }
    } else {
      // The first "=" ends the key, and only the key is trimmed: "a = b=c" is key "a" with value "
      // b=c".
      const size_t eq = content.find('=');
      std::string_view key = eq == std::string_view::npos ? "" : trim_blanks(content.substr(0, eq));
      if (key.empty()) {
        line.kind = Line::Kind::dropped;
        corrupt_ = true;
      } else if (broken) {
        line.kind = Line::Kind::dropped;
      } else {
        line.kind = Line::Kind::entry;
        const std::string_view value = content.substr(eq + 1);
        // The star says that the value is escaped. Just one is taken off, so "a**" is the escaped
        // form of key "a*".
        if (key.ends_with('*')) {
          key.remove_suffix(1);
          line.value = unescape_value(value);
        } else if (auto written = marked_ ? std::nullopt : qsettings_written_value(value)) {
          line.value = std::move(*written);
          line.fresh = line.converted = true;  // written again in this file's form
        } else {
          line.value = std::string(value);
        }
        line.key = std::string(key);
      }
    }
    lines_.push_back(std::move(line));
    // The map holds iterators into lines_, which must stay valid while set() and written() insert
    // lines; a deleted entry is marked as not live rather than taken out of the list.
    const LineIt it = std::prev(lines_.end());
    if (it->kind == Line::Kind::header) {
      // A section written twice shares one Section: its keys are merged, and tail ends at its last
      // header or entry.
      Section& s = sections_[it->section];
      s.headers.push_back(it);
      s.tail = it;
    } else if (it->kind == Line::Kind::entry) {
      Section& s = sections_[it->section];
      if (s.headers.empty()) s.tail = it;  // the preamble's entries
      s.keys[it->key].push_back(it);
      s.tail = it;
      ++s.live;
    }
  }
}

// With a key on several lines the last one counts. Entries read before any section line are found
// under the empty section name, which set() refuses.
std::optional<std::string> IniText::value(const std::string& section,
                                          const std::string& key) const {
  const auto s = sections_.find(section);
  if (s == sections_.end()) return std::nullopt;
  const auto k = s->second.keys.find(key);
  if (k == s->second.keys.end() || !k->second.back()->live) return std::nullopt;
  return k->second.back()->value;
}

bool IniText::set(const std::string& section, const std::string& key, const std::string& value) {
  if (!valid_section(section) || !valid_key(key)) return false;
  auto s = sections_.find(section);
  if (s == sections_.end()) {
    // A new section at the end, after a blank line.
    if (!lines_.empty()) {
      const Line& last = lines_.back();
      std::string_view content = last.fresh ? std::string_view() : std::string_view(last.raw);
      if (content.ends_with('\r')) content.remove_suffix(1);
      const bool blank = last.kind != Line::Kind::entry && last.kind != Line::Kind::header &&
                         trim_blanks(content).empty();
      if (!blank) {
        // The gap counts as part of the section before it and is left out together with it.
        Line gap;
        gap.section = last.section;
        gap.preamble = last.preamble;
        gap.fresh = true;
        lines_.push_back(std::move(gap));
      }
    }
    Line header;
    header.kind = Line::Kind::header;
    header.section = section;
    header.fresh = true;
    lines_.push_back(std::move(header));
    s = sections_.emplace(section, Section{}).first;
    s->second.headers.push_back(std::prev(lines_.end()));
    s->second.tail = std::prev(lines_.end());
  }
  Section& sec = s->second;
  auto k = sec.keys.find(key);
  if (k == sec.keys.end()) {
    Line entry;
    entry.kind = Line::Kind::entry;
    entry.section = section;
    entry.key = key;
    entry.value = value;
    entry.fresh = true;
    entry.preamble = sec.tail->preamble;
    // The entry goes right after the section's last header or entry, ahead of comments and blank
    // lines that stand before the next section.
    const LineIt it = lines_.insert(std::next(sec.tail), std::move(entry));
    sec.tail = it;
    sec.keys[key].push_back(it);
    ++sec.live;
    return true;
  }
  std::vector<LineIt>& found = k->second;
  // An earlier line of the same key is left out: the file holds the key once.
  for (size_t i = 0; i + 1 < found.size(); ++i) {
    // The section's count is of lines, not keys, and text() drops the section at 0, so each change
    // of a line's flag must move it once.
    if (found[i]->live) --sec.live;
    found[i]->live = false;
  }
  Line& line = *found.back();
  if (!line.live) ++sec.live;
  line.live = true;
  // The same value keeps its line as it was written, a deleted line written again too.
  if (line.value != value) {
    line.value = value;
    line.fresh = true;
    // With converted cleared, text(true) writes the new value too, which is how changed() notices
    // it.
    line.converted = false;
  }
  return true;
}

// The lines stay in the list, so a later set() writes the key in its old place.
void IniText::erase_key(const std::string& section, const std::string& key) {
  const auto s = sections_.find(section);
  if (s == sections_.end()) return;
  const auto k = s->second.keys.find(key);
  if (k == s->second.keys.end()) return;
  for (const LineIt& it : k->second) {
    if (it->live) --s->second.live;
    it->live = false;
  }
}

// The section stays known with a count of 0; a later set() brings back its header, comments and
// place, but only the key that is set.
void IniText::erase_section(const std::string& section) {
  const auto s = sections_.find(section);
  if (s == sections_.end()) return;
  for (auto& [key, found] : s->second.keys)
    for (const LineIt& it : found) it->live = false;
  s->second.live = 0;
}

std::string IniText::render(const Line& line, bool as_read) const {
  // raw still holds its "\r", so adding "\n" restores the line end it was read with.
  if (!line.fresh || (as_read && line.converted)) return line.raw + "\n";
  switch (line.kind) {
    case Line::Kind::header:
      return "[" + line.section + "]" + eol_;
    case Line::Kind::entry:
      // Under key k, "a", a line feed and "b" become "k*=a\nb" on one line. A key that itself ends
      // in a star takes this form whatever its value, as the constructor strips one star.
      if (needs_escape(line.value) || line.key.ends_with('*'))
        return line.key + "*=" + escape_value(line.value) + eol_;
      return line.key + "=" + line.value + eol_;
    default:
      return eol_;
  }
}

// With as_read the change of form is left out: no form line is added, and values decoded from
// QSettings' form go out as they were read.
std::string IniText::text(bool as_read) const {
  std::string out = bom_;
  if (!marked_ && !as_read) out += std::string(kFormLine) + eol_;
  for (const Line& line : lines_) {
    if (line.kind == Line::Kind::dropped) continue;
    if (line.kind == Line::Kind::entry && !line.live) continue;
    // A section without a key left goes whole: its section line, comments and blank lines.
    if (!line.preamble) {
      const auto sec = sections_.find(line.section);
      if (sec == sections_.end() || sec->second.live == 0) continue;
    }
    out += render(line, as_read);
  }
  return out;
}

// Dropped lines and sections without a key count as a change, because text() leaves them out.
bool IniText::changed() const {
  // A file in the earlier versions' form is written in this form only with a change of its own.
  return text(true) != original_;
}

// Call this only after the bytes of text() have been saved; it takes them as the file's content
// without checking.
void IniText::written() {
  if (!marked_) {
    Line form;
    form.raw = std::string(kFormLine);
    // render() adds only "\n" to raw, so the "\r" must be in it for this line to equal the one
    // text() wrote.
    if (eol_ == "\r\n") form.raw += '\r';
    // As part of the preamble the line is kept even when no section has a key left.
    form.preamble = true;
    lines_.push_front(std::move(form));
    marked_ = true;
    // The file now holds these values in the new form, so text(true) must no longer give their old
    // bytes.
    for (Line& line : lines_) line.converted = false;
  }
  // The dropped lines are gone from the file now, and so are deleted keys: a key written
  // again goes where it was, yet is no longer in the file.
  original_ = text();
}

}  // namespace wd
