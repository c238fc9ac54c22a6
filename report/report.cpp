#include "report/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "core/numbers.h"
#include "core/status.h"
#include "core/system_clock.h"
#include "core/text.h"
#include "harvest/table_commands.h"
#include "net/address.h"
#include "net/modes.h"
#include "report/collector.h"
#include "report/report_pictures.h"

namespace wd {

namespace {

class FileReport : public ReportWriter {
 public:
  explicit FileReport(std::FILE* f) : f_(f) {}
  void line(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), f_);
    std::fwrite("\r\n", 1, 2, f_);
  }

 private:
  std::FILE* f_;
};

// Characters that no report name may hold: the ones a file name cannot hold on the systems the
// report is opened on, and control characters, which would also cut or bend the name.
bool is_forbidden_name_char(char c) {
  return c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || code(c) < 32;
}

// A report stays inside output/: a name with a ".." folder part could reach any file the user
// may write, so it is treated like a name that cannot be created.
bool stays_in_output(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The report file. It is written under a name of its own in the folder of its name and renamed
// over that name when it is complete: a link standing at the name is replaced, never written
// through to the file it points to, and nobody opens half a report.
class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile() { discard(); }

  // false when the name cannot be created (its folder is missing, a folder stands at the name).
  bool create(const std::string& name) {
    for (char c : name)
      if (is_forbidden_name_char(c)) return false;
    if (!stays_in_output(name)) return false;
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
    static unsigned made = 0;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
      std::string temp = folder + "/.wendrel-" + std::to_string(::getpid()) + "-" +
                         std::to_string(made++) + ".tmp";
      // As a new file of the user's own (the usual rights after the umask), never through a link.
      int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      f_ = ::fdopen(fd, "wb");
      if (!f_) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
      }
      name_ = name;
      temp_ = std::move(temp);
      return true;
    }
    return false;
  }

  std::FILE* file() const { return f_; }

  // Puts the complete report at its name; false (and the name as it was) when that fails.
  bool commit() {
    const bool written = std::ferror(f_) == 0;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (written && closed && std::rename(temp_.c_str(), name_.c_str()) == 0) {
      temp_.clear();
      return true;
    }
    discard();
    return false;
  }

 private:
  static constexpr int kTempAttempts = 100;

  void discard() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  std::FILE* f_ = nullptr;
  std::string name_, temp_;
};

// An address where the report writes it. Bytes below 33 and 127 are percent-encoded, as the
// request line writes them: a tab or a line break in an address taken from a page would
// otherwise end the unquoted attribute and begin one of the page's choosing. Inside the
// attribute a double quote, "<" and ">" are encoded too, since they could end it as well.
std::string report_address(std::string_view address, bool in_attribute) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (char c : address) {
    const int u = code(c);
    if (u < 33 || u == 127 || (in_attribute && (c == '"' || c == '<' || c == '>'))) {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// A text the report shows: "&", "<", ">" and double quotes as entities, so that it stays text.
std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string shown_address(std::string_view address) {
  return shown_text(report_address(address, false));
}

std::string entry_link(const std::string& text) {
  return "<li><a href=" + report_address(text, true) + ">" + shown_address(text) + "</a>";
}

// The current page fields as they were before the export.
struct PageFields {
  std::string url, protocol, host;
  static PageFields of(const Session& s) {
    return {s.current_url, s.current_protocol, s.current_host};
  }
};

class Export {
 public:
  Export(Session& s, ReportWriter& out, bool info_wanted)
      : s_(s), out_(out), info_wanted_(info_wanted), before_(PageFields::of(s)) {}

  long write() {
    header();
    section_heading("Selected links with priority:");
    priority_section();
    section_end();
    section_heading("Selected links:");
    selected_section();
    section_end();
    section_heading("Not selected sites:");
    skipped_section();
    section_end();
    footer();
    finish();
    return links_written_;
  }

 private:
  void header() {
    out_.line("<html>");
    out_.line(
        "<body background=\"../achter.jpg\" bgcolor=\"#FFFFFF\" text=\"#0000FF\" "
        "link=\"#800000\" vlink=\"#0000FF\">");
    out_.line("<p><img src=\"../icon.jpg\">");
    out_.line("<center>");
    out_.line("<font size=6>Wendrel</font></p>");
    if (!s_.export_text.empty())
      out_.line("<p><font size=4>Search results on:     [ " + shown_text(s_.export_text) +
                " ]</font></p>");
    out_.line("<br>");
    out_.line("</center>");
  }

  void section_heading(const std::string& title) {
    out_.line("<p><font size=4>" + title + "</font></p>");
    out_.line("<ul>");
  }

  void section_end() {
    out_.line("</ul>");
    out_.line("<br>");
  }

  void footer() {
    // Today's web says so; the classic mode's line stays as it was.
    out_.line("<p><center>This page has been generated by  Wendrel " + std::string(kVersion) +
              mode(s_).report_note() + " </p>");
    out_.line("<p><a href=" + std::string(home_page_address) +
              "><img src=\"../banner.jpg\"></a></center></p>");
    out_.line("</body>");
    out_.line("</html>");
  }

  void priority_section() {
    const int n = s_.listbox_links.count();
    for (int row = 0; row < n; ++row) {
      if (s_.break_requested) return;
      // The user may remove rows while the information is gathered; the section then ends
      // where the table now ends.
      if (row >= s_.listbox_links.count()) return;
      // A copy: the table may change under the collector's yields.
      const Entry e = s_.listbox_links.entries[static_cast<size_t>(row)];
      if (!e.checked && s_.Checkbox_export_prio) continue;
      written_from_links(row);
      out_.line(entry_link(e.text));
      if (info_wanted_) {
        out_.line("<p><ul>");
        s_.show(Part::tables);
        collect_export_data(s_, e.text, out_);
        collected_ = true;
        if (!fields_are_from(e.text)) foreign_change_ = true;
        out_.line("</ul></p>");
      }
      out_.line("</li>");
    }
  }

  void selected_section() {
    const int n = s_.listbox_links.count();
    for (int row = 0; row < n && row < s_.listbox_links.count(); ++row) {
      const Entry& e = s_.listbox_links.entries[static_cast<size_t>(row)];
      if (e.checked) continue;
      written_from_links(row);
      out_.line(entry_link(e.text) + "</li>");
    }
  }

  void skipped_section() {
    const int n = s_.listbox_skipped.count();
    for (int row = 0; row < n; ++row) {
      ++links_written_;
      last_skipped_row_ = row;
      out_.line(entry_link(s_.listbox_skipped.text(row)) + "</li>");
    }
  }

  // The page fields as the collector sets them for address (resolve_link may add a "/").
  bool fields_are_from(const std::string& address) const {
    std::string protocol, host, pad;
    splits_url(address, protocol, host, pad);
    return s_.current_protocol == protocol && s_.current_host == host &&
           (s_.current_url == address || s_.current_url == address + "/");
  }

  void written_from_links(int row) {
    ++links_written_;
    last_links_row_ = row;
    s_.listbox_links.current = row;
  }

  void finish() {
    if (last_links_row_ >= 0 && last_links_row_ < s_.listbox_links.count()) {
      s_.listbox_links.current = last_links_row_;
      if (last_links_row_ < s_.Listbox_links2.count()) s_.Listbox_links2.current = last_links_row_;
    }
    if (last_skipped_row_ >= 0 && last_skipped_row_ < s_.listbox_skipped.count())
      s_.listbox_skipped.current = last_skipped_row_;
    s_.show(Part::tables);
    // The export may have run from the yield of a run that is scanning a page: that page's
    // links must go on resolving against its own address and host. When a command in the
    // collector's yields has set the fields to a page of its own, they stay.
    if (collected_ && !foreign_change_) {
      s_.current_url = before_.url;
      s_.current_protocol = before_.protocol;
      s_.current_host = before_.host;
    }
  }

  Session& s_;
  ReportWriter& out_;
  const bool info_wanted_;
  const PageFields before_;
  bool collected_ = false;
  bool foreign_change_ = false;
  // More than a 16-bit count: a report of every entry of two long tables counts them all.
  long links_written_ = 0;
  int last_links_row_ = -1;
  int last_skipped_row_ = -1;
};

struct ExportFlag {
  explicit ExportFlag(Session& s) : s_(s) { s_.export_in_progress = true; }
  ~ExportFlag() { s_.export_in_progress = false; }
  Session& s_;
};

}  // namespace

std::string report_text(std::string_view text) { return shown_text(text); }

std::string report_file_name(const std::string& export_text) {
  std::string name = "output/";
  for (char c : export_text) {
    if (c == ' ' || c == '+' || c == ':' || c == '"') continue;
    // Both count as folder separators; here the file system knows only "/".
    name += c == '\\' ? '/' : c;
  }
  return name + ".htm";
}

std::string export_command(Session& s) {
  // One report is written at a time; the second request is dropped without a word.
  if (s.export_in_progress) return {};
  ExportFlag flag(s);

  s.break_requested = false;
  SystemClock system_clock;
  const std::string hhmm = s.clock ? s.clock->hhmm() : system_clock.hhmm();
  const bool info_wanted = s.Checkbox_export_title || s.Checkbox_export_meta ||
                           s.Checkbox_export_href || s.Checkbox_export_img;

  std::string name = report_file_name(s.export_text);
  ReportFile file;
  bool created = file.create(name);
  if (!created) {
    name = "output/scan_" + hhmm + ".htm";
    created = file.create(name);
  }
  status(s, "Writing html to file " + name);
  if (!created) return {};
  write_report_pictures(name);

  FileReport out(file.file());
  const long links_written = Export(s, out, info_wanted).write();
  // A report that could not be written whole leaves the name as it was, and is not opened.
  if (!file.commit()) return {};

  status(s, std::to_string(links_written) + " links written");
  open_in_browser(s, name);
  return name;
}

void timer4_tick(Session& s) {
  if (!s.Timer4) return;
  const int16_t old = s.export_minutes;
  inc16(s.export_minutes);
  if (old != 4) return;
  // While a user's Export writes, this one is refused; that report stands for it and the count
  // starts again.
  export_command(s);
  s.export_minutes = 0;
}

void auto_export_changed(Session& s) { s.Timer4 = s.Checkbox_auto; }

void mask_tags(Session& s, ReportWriter& out, const std::string& tag_text) {
  std::string masked;
  for (size_t i = 0; i < tag_text.size(); ++i) {
    const char c = tag_text[i];
    masked += (c == '<' || c == '>') ? '#' : c;
    if (c == '<' && i + 1 < tag_text.size() && tag_text[i + 1] == '/') break;
  }

  long long value_at = 0;
  if (starts_with(tag_text, "href=\"") || starts_with(tag_text, " src=\""))
    value_at = 7;
  else if (starts_with(tag_text, "href=") || starts_with(tag_text, " src="))
    value_at = 6;
  if (value_at == 0) {
    out.line("<li>" + masked + "</li>");
    return;
  }

  std::string value = mid(masked, value_at, 120);
  const size_t cut = value.find_first_of(" #\"");
  if (cut != std::string::npos) value.resize(cut);
  const std::string address = resolve_link(s, value);
  out.line("<li>");
  out.line("<a href=\"" + report_address(address, true) + "\" > " + shown_address(address) +
           "</a>");
  out.line("</li>");
}

}  // namespace wd
