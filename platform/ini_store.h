// The text of the settings file: `[section]` lines, `key=value` lines, comments and blank lines,
// held as the lines they were read as. A value is every byte after the first "=" of its line,
// as written; a line the program does not change is written back byte for byte, in its place.
//
// A value that holds a line break, a carriage return or a nul byte cannot stand on one line:
// it goes under its key with a "*" after it (`url1*=one\ntwo`), where "\n" is a line break,
// "\r" a carriage return, "\0" a nul byte and "\\" a backslash; a key that itself ends in "*"
// is always written so. Every other value stands as written, quotes, backslashes and bytes
// that are no UTF-8 included.
//
// The first line of a file in this form is kFormLine. A file without it was written by the
// program's earlier versions (through QSettings): a value there that is exactly what QSettings
// wrote for some text (`"a,b"`, `@ByteArray(b\xe9ta)`, `back\\slash`) reads as that text, any
// other value as written. When such a file is written again it gets the line, and those values
// are written in this form.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wd {

inline constexpr std::string_view kFormLine =
    "; wd settings: each value is the text after its \"=\", as written";

class IniText {
 public:
  // An empty file.
  IniText() = default;
  // The bytes of a file. Lines that are none of the four kinds (a "[" without its "]", a line
  // without "=", an empty key, a nul byte) make the file corrupt; they are left out when it is
  // written again, and so are the entries under a broken section line.
  explicit IniText(std::string_view bytes);

  bool corrupt() const { return corrupt_; }

  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  // False for a name that cannot stand in the file: an empty one, one with a line break, a nul
  // byte or blanks at either end; a key with "=" or beginning with "[", ";" or "#"; a section
  // with "]".
  bool set(const std::string& section, const std::string& key, const std::string& value);
  void erase_section(const std::string& section);
  void erase_key(const std::string& section, const std::string& key);

  // True when the text differs from the bytes it was read from (or last written as); a file
  // that was empty or missing stays so until a key is written.
  bool changed() const;
  // The file's bytes.
  std::string text() const { return text(false); }
  // The text was written: text() is now what the file holds.
  void written();

  static bool valid_section(std::string_view name);
  static bool valid_key(std::string_view name);

 private:
  struct Line {
    enum class Kind { other, header, entry, dropped };
    Kind kind = Kind::other;
    std::string raw;      // the bytes as read, without the line's end
    std::string section;  // a header's name; an entry's section
    std::string key;
    std::string value;
    bool live = true;        // an entry that was deleted keeps its place for a key written again
    bool fresh = false;      // written from key and value, not from raw
    bool preamble = false;   // before the first section line
    bool converted = false;  // fresh only to leave QSettings' form: raw still reads the same
  };
  using LineIt = std::list<Line>::iterator;
  struct Section {
    std::vector<LineIt> headers;
    LineIt tail;  // the last header or entry: a new key goes after it
    std::map<std::string, std::vector<LineIt>, std::less<>> keys;  // the last line wins
    int live = 0;
  };

  void add_line(std::string_view line, bool& broken_section, std::string& section);
  // as_read: the lines in the form they were read in, to tell whether a value changed.
  std::string render(const Line& line, bool as_read) const;
  std::string text(bool as_read) const;

  std::string original_;  // the bytes read or last written
  std::list<Line> lines_;
  std::map<std::string, Section, std::less<>> sections_;
  std::string eol_ = "\n";
  std::string bom_;
  bool marked_ = false;  // the first line is kFormLine
  bool corrupt_ = false;
};

// What QSettings (as the program's earlier versions used it) read from a value it wrote: the
// text whose written form is exactly `raw`, or nothing when QSettings never writes `raw`.
std::optional<std::string> qsettings_written_value(std::string_view raw);
// The form QSettings gave a value when those versions wrote it.
std::string qsettings_form(std::string_view value);

}  // namespace wd
