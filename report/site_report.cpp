/*
 * Turns the results of a link check held in the session into a report, as an HTML page or as
 * Markdown, and writes the HTML one to a new file. Both forms start from gather, which sorts the
 * session's broken links, redirects and unchecked rows into one Contents, so their counts agree.
 * Contents mostly points into the session, which must stay unchanged until the text is built.
 * export_site_check is the whole path: it fills the figures, stamps the time, builds the page,
 * picks a file name and opens the result.
 */
#include "report/site_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "core/status.h"
#include "core/text.h"
#include "net/modes.h"
#include "net/web_fetch.h"
#include "net/web_url.h"
#include "report/report.h"

namespace wd {

namespace {

constexpr const char* kHex = "0123456789ABCDEF";
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// An address as the report shows it: a byte below 33, 127 and any byte that is not part of a
// well-formed UTF-8 sequence percent-encoded, so that it stays on one line and is valid UTF-8.
std::string clean_address(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (size_t i = 0; i < address.size();) {
    // The tests work on single bytes, but a well-formed sequence is copied whole. A "%" passes
    // unchanged, so an address that is already encoded is not encoded twice.
    const int u = code(address[i]);
    const size_t len = utf8_sequence(address, i);
    if (u < 33 || u == 127 || len == 0) {
      // The high four bits give the first digit and the low four the second: a stray byte 0xE9 has
      // 14 and 9, and becomes "%E9".
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
      ++i;
    } else {
      out.append(address.substr(i, len));
      i += len;
    }
  }
  return out;
}

// A text as the report shows it: valid UTF-8, a control byte as a blank.
std::string clean_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const int u = code(text[i]);
    const size_t len = utf8_sequence(text, i);
    // Only one byte is skipped, so reading can pick up again at the next good sequence; two stray
    // bytes give two replacement signs.
    if (len == 0) {
      out += kReplacement;
      ++i;
    } else {
      // Line breaks become blanks here too, which keeps a heading, a list item or a table cell on
      // one line in the Markdown form.
      if (u < 32 || u == 127)
        out += ' ';
      else
        out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool is_http(std::string_view address) {
  const std::string head = lcase(std::string(address.substr(0, 8)));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

std::string seconds_text(std::chrono::milliseconds elapsed) {
  // Tenths are cut off, not rounded, and a negative time counts as zero: 12390 ms is 123 tenths,
  // shown as "12.3 s".
  const int64_t tenths = std::max<int64_t>(elapsed.count(), 0) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

bool not_checked_reason(Reason r) {
  // The same four reasons are listed in gather, which makes a group for each. A reason added only
  // here would raise the total but appear under no heading.
  return r == Reason::skip_text || r == Reason::robots || r == Reason::not_web ||
         r == Reason::not_checked;
}

// The HTTP status known for a broken link: its own for Reason::status, else the last answer
// seen for its address; 0 when none came.
int broken_status(const Session& s, const Session::Broken& b) {
  if (b.reason == Reason::status) return b.status;
  auto it = s.web_status.find(web_status_key(b.url));
  return it == s.web_status.end() ? 0 : it->second;
}

// What the report lists, gathered once for both forms.
struct Contents {
  std::string title;
  std::string summary;
  // The broken links other than the anchors not found, by the page they are on (in the order
  // the pages were first met).
  std::vector<std::pair<uint32_t, std::vector<const Session::Broken*>>> broken_by_page;
  // These pointers, like those in broken_by_page and in the groups below, lead into the session's
  // own containers. Adding or removing rows there while a Contents is in use could leave them
  // dangling.
  std::vector<const Session::Broken*> anchors;
  std::vector<RedirectRow> redirects;
  struct NotChecked {
    Reason reason;
    int64_t count = 0;
    // At most kNotCheckedShown rows are kept here, while count goes on counting, so a long list
    // stays short in the report but its number is exact.
    std::vector<const Entry*> first;
  };
  std::vector<NotChecked> not_checked;
  int64_t not_checked_count = 0;
  std::vector<std::pair<std::string, std::string>> figures;
};

Contents gather(const Session& s, const SiteCheckFigures& f) {
  Contents c;
  c.title = "Site check";
  for (size_t i = 0; i < f.sites.size(); ++i) c.title += (i ? ", " : ": ") + f.sites[i];
  // Gives each page's place in broken_by_page. The map alone would order pages by number; with
  // found_on values 7, 3, 7 the groups are 7 (two links) and then 3 (one link).
  std::map<uint32_t, size_t> page_at;
  for (const Session::Broken& b : s.broken_links) {
    if (b.reason == Reason::anchor_not_found) {
      c.anchors.push_back(&b);
      continue;
    }
    // The size is taken before the push below, so it is the index the new group is about to get.
    // For a page already met, try_emplace changes nothing and returns the old index.
    auto [it, fresh] = page_at.try_emplace(b.found_on, c.broken_by_page.size());
    if (fresh) c.broken_by_page.push_back({b.found_on, {}});
    c.broken_by_page[it->second].second.push_back(&b);
  }
  c.redirects = redirect_rows(s);
  // The order here is the order of the headings in the report. Every group starts at zero, and
  // those still at zero are removed after the count.
  for (Reason r : {Reason::skip_text, Reason::robots, Reason::not_web, Reason::not_checked})
    c.not_checked.push_back({r, 0, {}});
  // Rows of both tables are counted together, so one heading can hold entries from the links and
  // from the skipped list.
  for (const ListBox* box : {&s.listbox_links, &s.listbox_skipped})
    for (const Entry& e : box->entries) {
      if (!not_checked_reason(e.reason)) continue;
      for (Contents::NotChecked& group : c.not_checked)
        if (group.reason == e.reason) {
          ++group.count;
          if (group.first.size() < kNotCheckedShown) group.first.push_back(&e);
        }
      ++c.not_checked_count;
    }
  std::erase_if(c.not_checked, [](const Contents::NotChecked& g) { return g.count == 0; });
  // The anchors not found are included in this total, unlike in the section heading. With five
  // broken links, two of them anchors, the summary says 5 broken and the heading of the broken
  // links says 3.
  const int64_t broken = static_cast<int64_t>(s.broken_links.size());
  const int64_t redirects = static_cast<int64_t>(c.redirects.size());
  c.summary = "checked " + std::to_string(f.links_checked) + " links on " +
              std::to_string(s.pages_count) + " pages in " + seconds_text(f.elapsed) + ": " +
              std::to_string(broken) + " broken, " + std::to_string(redirects) + " redirected, " +
              std::to_string(c.not_checked_count) + " not checked";
  // The order of the pairs is the order of the rows in the HTML table and of the columns in the
  // Markdown one.
  c.figures = {{"pages", std::to_string(s.pages_count)},
               {"links checked", std::to_string(f.links_checked)},
               {"broken", std::to_string(broken)},
               {"anchors not found", std::to_string(c.anchors.size())},
               {"redirects", std::to_string(redirects)},
               {"not checked", std::to_string(c.not_checked_count)},
               {"time", seconds_text(f.elapsed)}};
  return c;
}

std::string hops_text(int hops) { return std::to_string(hops) + (hops == 1 ? " hop" : " hops"); }

// The address of a row, without the followed mark of the table.
std::string row_address(const Entry& e) { return web_status_key(e.text); }

// The words after an address not checked, when they say more than its group's heading.
std::string not_checked_detail(const Session& s, const Entry& e) {
  // Compares the full words for the row with the bare words for its reason, which already stand in
  // the heading; equal texts would only repeat it.
  const std::string full = reason_text(s, e);
  return full == reason_text(e.reason, 0) ? std::string() : full;
}

// ---- HTML

std::string h(std::string_view text) { return report_text(clean_text(text)); }

// An address: a link when it is http or https, else text only.
std::string h_address(std::string_view address) {
  // The test for http runs on the cleaned address, the same text that goes into the link. Other
  // schemes stay plain text and cannot be clicked. report_text turns double quotes into entities,
  // so an address cannot end the attribute it stands in.
  const std::string shown = clean_address(address);
  if (!is_http(shown)) return "<code>" + report_text(shown) + "</code>";
  return "<a href=\"" + report_text(shown) + "\">" + report_text(shown) + "</a>";
}

// Goes into the page itself, so the report needs no style file beside it. The class names must
// match the ones site_report_html writes.
constexpr const char* kStyle =
    "body{font-family:system-ui,-apple-system,'Segoe UI',sans-serif;margin:2em auto;"
    "max-width:60em;padding:0 1em;color:#222;background:#fff;line-height:1.4}"
    "h1{font-size:1.6em;margin-bottom:.2em}h2{font-size:1.25em;margin-top:1.6em;"
    "border-bottom:1px solid #ccc;padding-bottom:.2em}h3{font-size:1em;margin:1.2em 0 .4em}"
    ".when{color:#666;margin-top:0}.summary{font-weight:600}"
    "table{border-collapse:collapse;width:100%}th,td{text-align:left;padding:.25em .6em;"
    "border-bottom:1px solid #eee;vertical-align:top;overflow-wrap:anywhere}"
    "th{background:#f4f4f4}table.figures{width:auto}table.figures td{text-align:right}"
    ".broken{color:#a00}.permanent{color:#850}.none{color:#666}"
    "code{font-family:ui-monospace,monospace;font-size:.95em}"
    "a{color:#0645ad}footer{margin-top:2em;color:#888;font-size:.85em}";

}  // namespace

std::vector<RedirectRow> redirect_rows(const Session& s) {
  std::vector<RedirectRow> rows;
  // Bound by reference because the rows keep the address of r; with a copy they would point at a
  // variable that is gone after each pass. Entries with no hops are left out.
  for (const auto& [from, r] : s.web_redirects)
    if (r.hops > 0) rows.push_back({from, &r});
  // Sorting by the starting address makes the order independent of how the session stores its
  // redirects.
  std::sort(rows.begin(), rows.end(),
            [](const RedirectRow& a, const RedirectRow& b) { return a.from < b.from; });
  return rows;
}

std::string site_report_html(const Session& s, const SiteCheckFigures& f) {
  // Everything taken from the session passes through h or h_address on its way into the page, or
  // is a number. New text needs the same, since out is joined as raw HTML.
  const Contents c = gather(s, f);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      h(c.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + h(c.title) +
      "</h1>\n";
  if (!f.when.empty()) out += "<p class=\"when\">" + h(f.when) + "</p>\n";
  out += "<p class=\"summary\">" + h(c.summary) + "</p>\n<table class=\"figures\">\n";
  for (const auto& [name, value] : c.figures)
    out += "<tr><th>" + h(name) + "</th><td>" + h(value) + "</td></tr>\n";
  out += "</table>\n";

  // Cannot go below zero, since every anchor in the list was taken from broken_links.
  const size_t broken = s.broken_links.size() - c.anchors.size();
  out += "<h2 id=\"broken\">Broken links (" + std::to_string(broken) + ")</h2>\n";
  if (c.broken_by_page.empty()) out += "<p class=\"none\">None.</p>\n";
  for (const auto& [page, links] : c.broken_by_page) {
    const std::string& on = found_on(s, page);
    out += "<h3>On " + (on.empty() ? std::string("a page not known") : h_address(on)) +
           "</h3>\n<table>\n<tr><th>link</th><th>reason</th><th>status</th></tr>\n";
    for (const Session::Broken* b : links) {
      // The reason gets the link's own status, while this column may also show the last answer
      // known for the address, so a link broken for another reason can still have a number here.
      const int status = broken_status(s, *b);
      out += "<tr><td>" + h_address(b->url) + "</td><td class=\"broken\">" +
             h(reason_text(s, b->reason, b->status)) + "</td><td>" +
             (status > 0 ? std::to_string(status) : std::string("none")) + "</td></tr>\n";
    }
    out += "</table>\n";
  }

  out += "<h2 id=\"redirects\">Redirects (" + std::to_string(c.redirects.size()) + ")</h2>\n";
  if (c.redirects.empty()) {
    out += "<p class=\"none\">None.</p>\n";
  } else {
    out += "<table>\n<tr><th>from</th><th>to</th><th>hops</th><th>permanent</th></tr>\n";
    // The cell's opening tag is left unfinished on purpose: each branch closes it, one with a
    // class and "yes", the other with "no".
    for (const RedirectRow& r : c.redirects)
      out += "<tr><td>" + h_address(r.from) + "</td><td>" + h_address(r.redirect->to) +
             "</td><td>" + std::to_string(r.redirect->hops) + "</td><td" +
             (r.redirect->permanent ? " class=\"permanent\">yes" : ">no") + "</td></tr>\n";
    out += "</table>\n";
  }

  out += "<h2 id=\"anchors\">Anchors not found (" + std::to_string(c.anchors.size()) + ")</h2>\n";
  if (c.anchors.empty()) {
    out += "<p class=\"none\">None.</p>\n";
  } else {
    out += "<table>\n<tr><th>link</th><th>on</th></tr>\n";
    for (const Session::Broken* b : c.anchors) {
      const std::string& on = found_on(s, b->found_on);
      out += "<tr><td>" + h_address(b->url) + "</td><td>" +
             (on.empty() ? std::string("not known") : h_address(on)) + "</td></tr>\n";
    }
    out += "</table>\n";
  }

  out += "<h2 id=\"not-checked\">Not checked (" + std::to_string(c.not_checked_count) + ")</h2>\n";
  if (c.not_checked.empty()) out += "<p class=\"none\">None.</p>\n";
  for (const Contents::NotChecked& g : c.not_checked) {
    out += "<h3>" + h(reason_text(g.reason, 0)) + ": " + std::to_string(g.count) + "</h3>\n<ul>\n";
    for (const Entry* e : g.first) {
      const std::string detail = not_checked_detail(s, *e);
      out += "<li>" + h_address(row_address(*e)) + (detail.empty() ? "" : " (" + h(detail) + ")") +
             "</li>\n";
    }
    // The rest is given as a number: if 25 rows were counted and 20 kept, the last item reads "and
    // 5 more".
    if (g.count > static_cast<int64_t>(g.first.size()))
      out += "<li class=\"none\">and " + std::to_string(g.count - g.first.size()) + " more</li>\n";
    out += "</ul>\n";
  }
  out += "<footer>Written by Wendrel</footer>\n</body>\n</html>\n";
  return out;
}

// ---- Markdown

namespace {

// A text with every character that Markdown might read as markup backslash-escaped (an HTML tag
// or entity, emphasis, code, a link, a table's cell, a heading).
std::string md(std::string_view text) {
  // Cleaned before escaping, so the backslashes are added to the text as it will finally stand.
  const std::string clean = clean_text(text);
  std::string out;
  out.reserve(clean.size());
  for (char c : clean) {
    // strchr also finds the zero that ends its list, hence the second test. As an example, a_b[1]
    // becomes a\_b\[1\].
    if (std::strchr("\\`*_{}[]()<>#!|&~", c) && c != '\0') out += '\\';
    out += c;
  }
  return out;
}

// An address in a code span: its fence longer than any run of backticks inside, a blank inside
// the fence when the address begins or ends with a backtick.
std::string md_address(std::string_view address) {
  const std::string shown = clean_address(address);
  size_t longest = 0, run = 0;
  for (char c : shown) {
    // Any other character sets the run back to zero, so only backticks in a row count. With a
    // longest run of two the fence has three; with none it has one.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // Without the blank, a backtick at the edge would join the fence and change its length. Markdown
  // drops one blank on each side when it shows the span.
  const bool pad = !shown.empty() && (shown.front() == '`' || shown.back() == '`');
  return fence + (pad ? " " : "") + shown + (pad ? " " : "") + fence;
}

}  // namespace

std::string site_report_markdown(const Session& s, const SiteCheckFigures& f) {
  const Contents c = gather(s, f);
  std::string out = "# " + md(c.title) + "\n\n";
  if (!f.when.empty()) out += md(f.when) + "\n\n";
  // The table takes three lines: names, alignment and values. Each "|" added after a line break
  // opens the next line, and every cell then brings its own closing one.
  out += md(c.summary) + "\n\n|";
  for (const auto& figure : c.figures) out += " " + md(figure.first) + " |";
  out += "\n|";
  // Needs exactly one cell for each figure, or Markdown would not read the lines as a table.
  for (size_t i = 0; i < c.figures.size(); ++i) out += " ---: |";
  out += "\n|";
  for (const auto& figure : c.figures) out += " " + md(figure.second) + " |";
  out += "\n";

  const size_t broken = s.broken_links.size() - c.anchors.size();
  out += "\n## Broken links (" + std::to_string(broken) + ")\n";
  if (c.broken_by_page.empty()) out += "\nNone\\.\n";
  for (const auto& [page, links] : c.broken_by_page) {
    const std::string& on = found_on(s, page);
    out += "\n### On " + (on.empty() ? std::string("a page not known") : md_address(on)) + "\n\n";
    for (const Session::Broken* b : links) {
      const int status = broken_status(s, *b);
      out += "- " + md_address(b->url) + ": " + md(reason_text(s, b->reason, b->status));
      // For Reason::status the number was already handed to reason_text, so it is added only for
      // other reasons, when some answer is known.
      if (status > 0 && b->reason != Reason::status)
        out += " \\(status " + std::to_string(status) + "\\)";
      out += "\n";
    }
  }

  out += "\n## Redirects (" + std::to_string(c.redirects.size()) + ")\n\n";
  if (c.redirects.empty()) out += "None\\.\n";
  for (const RedirectRow& r : c.redirects)
    out += "- " + md_address(r.from) + " → " + md_address(r.redirect->to) + ": " +
           hops_text(r.redirect->hops) + ", " +
           (r.redirect->permanent ? "permanent" : "not permanent") + "\n";

  out += "\n## Anchors not found (" + std::to_string(c.anchors.size()) + ")\n\n";
  if (c.anchors.empty()) out += "None\\.\n";
  for (const Session::Broken* b : c.anchors) {
    const std::string& on = found_on(s, b->found_on);
    out += "- " + md_address(b->url) + " on " +
           (on.empty() ? std::string("a page not known") : md_address(on)) + "\n";
  }

  out += "\n## Not checked (" + std::to_string(c.not_checked_count) + ")\n";
  if (c.not_checked.empty()) out += "\nNone\\.\n";
  for (const Contents::NotChecked& g : c.not_checked) {
    out += "\n### " + md(reason_text(g.reason, 0)) + ": " + std::to_string(g.count) + "\n\n";
    for (const Entry* e : g.first) {
      const std::string detail = not_checked_detail(s, *e);
      out += "- " + md_address(row_address(*e)) +
             (detail.empty() ? "" : " \\(" + md(detail) + "\\)") + "\n";
    }
    if (g.count > static_cast<int64_t>(g.first.size()))
      out += "- and " + std::to_string(g.count - g.first.size()) + " more\n";
  }
  return out;
}

// ---- The file

std::string site_report_stem(const std::string& first_address, const std::tm& when) {
  std::string host;
  // An address that does not parse leaves the host empty, and "site" takes its place below.
  if (auto url = WebUrl::parse(first_address)) host = url->host();
  for (char& c : host) {
    // Only characters from this list reach the file name, so a host cannot bring in a folder
    // separator. The text "[::1]" would become "___1_".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    if (!keep) c = '_';
  }
  if (host.empty() || host.find_first_not_of('.') == std::string::npos) host = "site";
  char stamp[32];
  // tm counts years from 1900 and months from 0, so 100 and 0 are written as 2000 and 01. The
  // stamp has 15 characters for a four-digit year.
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  return "check-" + host + "-" + stamp;
}

std::string write_new_report(const std::string& folder, const std::string& stem,
                             const std::string& doc, std::string& error) {
  const std::string base = folder.empty() ? stem : folder + "/" + stem;
  // The first try has no number, then come "-2", "-3" and so on up to "-9999", so two reports made
  // in the same second both stay.
  for (int n = 1; n < 10000; ++n) {
    const std::string path = base + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".htm";
    // O_EXCL makes the check and the creation one step: whatever stands at the name, even a link,
    // gives EEXIST and is left untouched.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name is worth another number; an error such as a missing folder ends the
      // search at once and is reported.
      if (errno == EEXIST) continue;
      error = std::strerror(errno);
      return {};
    }
    size_t done = 0;
    while (done < doc.size()) {
      // write may take only part of the text, so the loop goes on from done. An interrupted call
      // is repeated, and a result of zero ends the loop instead of spinning.
      const ssize_t n_written = ::write(fd, doc.data() + done, doc.size() - done);
      if (n_written < 0 && errno == EINTR) continue;
      if (n_written <= 0) break;
      done += static_cast<size_t>(n_written);
    }
    // Saved now because close may set errno itself.
    const int write_errno = errno;
    const bool closed = ::close(fd) == 0;
    // The result of close counts too, since some file systems report a failed write only there.
    if (done == doc.size() && closed) return path;
    // If all bytes went out, close is what failed and errno is its own; otherwise the saved error
    // of the write is used. The text is made before unlink can change errno.
    error = std::strerror(done == doc.size() ? errno : write_errno);
    ::unlink(path.c_str());  // no half a report under a report's name
    return {};
  }
  error = "every name is taken";
  return {};
}

// Sets the time shown in the report and returns the same moment for the file name, so the two
// agree to the second.
std::tm stamp_now(SiteCheckFigures& f) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  f.when = when;
  return local;
}

std::string export_site_check(Session& s, const std::string& folder) {
  // With no web mode, no link check or no verdicts there is nothing to report, and the empty
  // result comes back without a status line. Only a failed write is told to the user.
  if (!mode(s).web() || !s.Checkbox_check || s.web_verdicts.empty()) return {};
  auto url = WebUrl::parse(s.export_text);  // the address opened; a search text is none
  if (!url) return {};
  SiteCheckFigures f;
  f.sites.push_back(url->host());
  f.links_checked = static_cast<int64_t>(s.web_verdicts.size());
  // Guards against a run whose end is not later than its start, where the difference would be zero
  // or negative; elapsed is then not set here.
  if (s.run_ended > s.web_run_began)
    f.elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(s.run_ended - s.web_run_began);
  // Must come before site_report_html, which prints f.when and leaves the line out when it is
  // empty.
  const std::tm local = stamp_now(f);
  std::string error;
  const std::string path = write_new_report(folder, site_report_stem(s.export_text, local),
                                            site_report_html(s, f), error);
  if (path.empty()) {
    status(s,
           "Cannot write the site-check report in " + folder + (error.empty() ? "" : ": " + error));
    return {};
  }
  // Without a launcher the report is still written and its path returned; it is just not opened.
  if (s.launcher) s.launcher->run("start " + path);
  return path;
}

}  // namespace wd
