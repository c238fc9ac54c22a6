// The site-check report: what a check of one or more sites found, as a self-contained HTML page
// a person reads in a browser, and the same as Markdown for a CI job's summary page.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"

namespace wd {

// What the check counted over its sites, which the session alone does not keep (each site's
// run forgets the verdicts of the one before).
struct SiteCheckFigures {
  std::vector<std::string> sites;  // the checked sites' hosts, as given
  int64_t links_checked = 0;
  std::chrono::milliseconds elapsed{0};
  std::string when;  // when the check ran, as it is shown ("2027-01-04 06:15"); empty: not said
};

// The page: a title naming the sites; the summary and the figures (pages, links checked,
// broken, redirects, not checked, time); the broken links grouped by the page they are on, with
// reason and status; the redirects (from, to, hops, permanent or not); the anchors not found;
// what was not checked, by reason, with counts and the first addresses. UTF-8, inline CSS only,
// no script, every text escaped; only http and https addresses are links.
std::string site_report_html(const Session& s, const SiteCheckFigures& f);
// The same summary and lists as Markdown; every text with Markdown's special characters
// escaped, every address in a code span.
std::string site_report_markdown(const Session& s, const SiteCheckFigures& f);

// The number of addresses not checked that a group of the report names.
inline constexpr size_t kNotCheckedShown = 10;

// The redirects the report lists: each address redirected at least once, sorted by address.
struct RedirectRow {
  std::string from;
  const Session::Redirect* redirect;
};
std::vector<RedirectRow> redirect_rows(const Session& s);

// The report's own name for a check: "check-HOST-YYYYMMDD-HHMMSS" of the first site's host
// (letters, digits, '.' and '-'; any other byte '_'; "site" when there is none) and the time.
std::string site_report_stem(const std::string& first_address, const std::tm& when);

// Writes doc to folder/stem.htm, or, when that is taken, to folder/stem-2.htm, -3, ...: each
// file is created anew (O_EXCL), so an earlier report is never replaced. Returns the path
// written; empty when no file could be created or written (errno's text in error).
std::string write_new_report(const std::string& folder, const std::string& stem,
                             const std::string& doc, std::string& error);

// Now in local time, and its words as the report shows them ("2027-01-04 06:15:09") in f.when.
std::tm stamp_now(SiteCheckFigures& f);

// The window's Export after a check of a site in today's web (a page opened with Check links
// set, and links checked in its run): the site-check report written anew in folder (never over an
// earlier one) and opened in the browser through the launcher. Returns its path; empty when the
// last run was no such check, or when no file could be written (then said in the status line).
std::string export_site_check(Session& s, const std::string& folder = "output");

}  // namespace wd
