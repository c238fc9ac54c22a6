// The site-check report: a small check's session as HTML and Markdown against golden files, the
// escaping of hostile addresses and reasons in both, and the report's own file name that never
// replaces an earlier report.
#include "report/site_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

namespace fs = std::filesystem;

std::string golden_path(const std::string& name) {
  const char* src = std::getenv("WENDREL_SOURCE_DIR");
  const std::string dir =
      src ? std::string(src) + "/tests/report" : fs::path(__FILE__).parent_path().string();
  return dir + "/golden/" + name;
}

const std::string kSite = "https://site.test/";
const std::string kHostile = "https://site.test/<script>alert(\"x&y\")</script>.htm";

// A check of one site: two pages with broken links (one of them hostile), a certificate refused
// with words that hold markup, an anchor not found, two redirects (and one recorded without a
// hop, which is none), and rows not checked for each reason, more of one kind than are named.
void fill_sample(Session& s) {
  s.web_mode = true;
  s.pages_count = 3;
  const uint32_t start = found_page(s, kSite);
  const uint32_t about = found_page(s, "https://site.test/about.htm?a=1&b='2'");
  const uint16_t words = reason_text_number(s, "self-signed <b>\"root\"</b> & co");
  s.broken_links = {
      {"https://site.test/missing.htm", start, Reason::status, 404},
      {kHostile, start, Reason::status, 410},
      {"https://other.test/x.htm", about, Reason::certificate, words},
      {"https://site.test/soft.htm", about, Reason::error_page, 0},
      {"https://site.test/about.htm#team", start, Reason::anchor_not_found, 0},
      {"https://gone.test/", 0, Reason::no_connection, 0},
  };
  s.web_status["https://site.test/soft.htm"] = 200;
  s.web_redirects["https://site.test/old.htm"] = {"https://site.test/new.htm", 1, true};
  s.web_redirects["http://other.test/a?x=1&y=\"2\""] = {"https://other.test/b`c", 2, false};
  s.web_redirects["https://site.test/same.htm"] = {"https://site.test/same.htm", 0, false};
  const uint16_t skip = reason_text_number(s, "<stat>");
  table_append(s, Table::skipped,
               Entry{"https://site.test/stats/<1>.htm", false, Reason::skip_text, skip, start},
               false);
  table_append(s, Table::skipped,
               Entry{"https://site.test/private/", false, Reason::robots, 0, start}, false);
  table_append(s, Table::skipped,
               Entry{"javascript:alert('\x01<x>')", false, Reason::not_web, 0, about}, false);
  for (int i = 1; i <= 12; ++i)
    table_append(
        s, Table::skipped,
        Entry{"mailto:person" + std::to_string(i) + "@site.test", false, Reason::not_web, 0, about},
        false);
  table_append(s, Table::links,
               Entry{"https://site.test/late\xff.htm", false, Reason::not_checked, 0, about},
               false);
}

SiteCheckFigures sample_figures() {
  SiteCheckFigures f;
  f.sites = {"site.test"};
  f.links_checked = 21;
  f.elapsed = std::chrono::milliseconds(12345);
  f.when = "2027-01-04 06:15:31";
  return f;
}

bool valid_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t len = utf8_sequence(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

TEST(SiteReport, TheHtmlAndTheMarkdownOfASmallCheckAreThoseOfTheGoldenFiles) {
  Session s;
  fill_sample(s);
  struct Case {
    const char* golden;
    std::string doc;
  };
  const std::vector<Case> cases = {
      {"site_check.htm", site_report_html(s, sample_figures())},
      {"site_check.md", site_report_markdown(s, sample_figures())},
  };
  for (const Case& c : cases) {
    const std::string path = golden_path(c.golden);
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(c.doc, test::read_file(path)) << c.golden;
    EXPECT_TRUE(valid_utf8(c.doc)) << c.golden;
  }
}

// Nothing of a page's address or of a reason's words becomes markup: no script, no tag of the
// address's, every link an http(s) address with no angle bracket, control byte or stray byte in
// it, no outside resource.
TEST(SiteReport, TheHtmlShowsEveryAddressAndReasonAsText) {
  Session s;
  fill_sample(s);
  const std::string doc = site_report_html(s, sample_figures());
  const std::string lower = lcase(doc);
  EXPECT_EQ(lower.find("<script"), std::string::npos);
  EXPECT_EQ(lower.find("<b>"), std::string::npos);
  EXPECT_EQ(lower.find("<x>"), std::string::npos);
  for (const char* resource : {"<link", "<img", "<iframe", "src=", "url(", "@import"})
    EXPECT_EQ(lower.find(resource), std::string::npos) << resource;
  EXPECT_NE(doc.find("&lt;script&gt;alert(&quot;x&amp;y&quot;)&lt;/script&gt;.htm"),
            std::string::npos);
  EXPECT_NE(doc.find("certificate not trusted: self-signed &lt;b&gt;&quot;root&quot;&lt;/b&gt; "
                     "&amp; co"),
            std::string::npos);
  size_t links = 0;
  for (size_t at = doc.find("href=\""); at != std::string::npos; at = doc.find("href=\"", at + 1)) {
    ++links;
    const size_t end = doc.find('"', at + 6);
    ASSERT_NE(end, std::string::npos);
    const std::string value = doc.substr(at + 6, end - at - 6);
    EXPECT_TRUE(value.rfind("https://", 0) == 0 || value.rfind("http://", 0) == 0) << value;
    EXPECT_EQ(value.find_first_of(std::string("<>\x01\xff", 4)), std::string::npos) << value;
  }
  EXPECT_GT(links, 0u);
  // The script address is shown, not linked; its control byte is percent-encoded.
  EXPECT_NE(doc.find("<code>javascript:alert('%01&lt;x&gt;')</code>"), std::string::npos);
}

// Outside the code spans (and the figures' table) every character Markdown reads as markup is
// escaped; a code span's fence is longer than any run of backticks in it.
TEST(SiteReport, TheMarkdownEscapesItsTextsAndFencesItsAddresses) {
  Session s;
  fill_sample(s);
  const std::string doc = site_report_markdown(s, sample_figures());
  std::string outside;
  for (size_t i = 0; i < doc.size();) {
    if (doc[i] == '\\') {
      i += 2;  // an escaped character
      continue;
    }
    if (doc[i] == '`') {
      size_t fence = 0;
      while (i + fence < doc.size() && doc[i + fence] == '`') ++fence;
      const std::string marks(fence, '`');
      const size_t close = doc.find(marks, i + fence);
      ASSERT_NE(close, std::string::npos) << doc.substr(i);
      const std::string inside = doc.substr(i + fence, close - i - fence);
      EXPECT_EQ(inside.find('\n'), std::string::npos) << inside;
      i = close + fence;
      continue;
    }
    outside += doc[i++];
  }
  for (char special : std::string("<>&[]*_"))
    EXPECT_EQ(outside.find(special), std::string::npos) << special << " unescaped in:\n" << outside;
  EXPECT_NE(doc.find("\\<b\\>"), std::string::npos);
  EXPECT_NE(doc.find(" → ``https://other.test/b`c``: 2 hops, not permanent"), std::string::npos);
}

// A check that found nothing says so in every section.
TEST(SiteReport, ACleanCheckSaysNoneInEachSection) {
  Session s;
  s.web_mode = true;
  s.pages_count = 2;
  SiteCheckFigures f;
  f.sites = {"a.test", "b.test"};
  f.links_checked = 2;
  const std::string html = site_report_html(s, f);
  const std::string md = site_report_markdown(s, f);
  EXPECT_NE(html.find("<title>Site check: a.test, b.test</title>"), std::string::npos);
  EXPECT_NE(html.find("checked 2 links on 2 pages in 0.0 s: 0 broken, 0 redirected, 0 not "
                      "checked"),
            std::string::npos);
  for (const std::string* doc : {&html, &md}) {
    size_t nones = 0;
    for (size_t at = doc->find("None"); at != std::string::npos; at = doc->find("None", at + 1))
      ++nones;
    EXPECT_EQ(nones, 4u) << *doc;
  }
}

TEST(SiteReport, TheStemNamesTheFirstSitesHostAndTheTime) {
  std::tm when{};
  when.tm_year = 2027 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 4;
  when.tm_hour = 6;
  when.tm_min = 5;
  when.tm_sec = 9;
  struct Case {
    const char* address;
    const char* stem;
  };
  const std::vector<Case> cases = {
      {"https://Site.Test:8443/docs/", "check-site.test-20270104-060509"},
      {"http://127.0.0.1:8080/", "check-127.0.0.1-20270104-060509"},
      {"http://[::1]/", "check-___1_-20270104-060509"},
      {"not an address", "check-site-20270104-060509"},
      {"", "check-site-20270104-060509"},
  };
  for (const Case& c : cases) EXPECT_EQ(site_report_stem(c.address, when), c.stem) << c.address;
}

// Three reports in one second: the name, then -2 and -3 before ".htm"; a file already there is
// never written.
TEST(SiteReport, ANewReportNeverReplacesAnEarlierOne) {
  test::TempDir dir;
  const std::string stem = "check-site.test-20270104-060509";
  std::string error;
  const std::vector<std::string> expected = {dir.file(stem + ".htm"), dir.file(stem + "-2.htm"),
                                             dir.file(stem + "-3.htm")};
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string doc = "report " + std::to_string(i);
    EXPECT_EQ(write_new_report(dir.path(), stem, doc, error), expected[i]) << error;
  }
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(test::read_file(expected[i]), "report " + std::to_string(i));
  // An earlier file of another name is left as it was.
  const std::string earlier = dir.write("check-b.htm", "an earlier report");
  EXPECT_EQ(write_new_report(dir.path(), "check-b", "b", error), dir.file("check-b-2.htm"));
  EXPECT_EQ(test::read_file(earlier), "an earlier report");
  // No folder to write into: nothing written, and why.
  error.clear();
  EXPECT_EQ(write_new_report(dir.file("missing"), stem, "x", error), "");
  EXPECT_FALSE(error.empty());
}

// The window's Export after a check of a site in today's web writes the site-check report anew
// and opens it; after a search, in the classic mode, or with no link checked, it writes none.
TEST(SiteReport, TheWindowsExportOfACheckWritesAndOpensItsSiteCheckReport) {
  struct Case {
    const char* what;
    bool web, check;
    std::string opened;
    bool verdicts, written;
  };
  const std::vector<Case> cases = {
      {"a check of a site", true, true, "https://site.test/", true, true},
      {"the classic mode", false, true, "https://site.test/", true, false},
      {"no Check links", true, false, "https://site.test/", true, false},
      {"a search text", true, true, "ancient egypt", true, false},
      {"no link checked", true, true, "https://site.test/", false, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    Session s;
    test::RecordingLauncher launcher;
    s.launcher = &launcher;
    s.web_mode = c.web;
    s.Checkbox_check = c.check;
    s.export_text = c.opened;
    if (c.verdicts)
      s.web_verdicts["https://site.test/gone.htm"] = {false, Reason::status, 404, false};
    s.broken_links.push_back({"https://site.test/gone.htm", 0, Reason::status, 404});
    const std::string path = export_site_check(s, dir.path());
    if (!c.written) {
      EXPECT_EQ(path, "") << c.what;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.what;
      EXPECT_TRUE(launcher.commands.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(path.rfind(dir.file("check-site.test-"), 0), 0u) << path;
    EXPECT_NE(test::read_file(path).find("https://site.test/gone.htm"), std::string::npos);
    EXPECT_EQ(launcher.commands, std::vector<std::string>{"start " + path});
    // A second Export writes a second report beside the first.
    const std::string again = export_site_check(s, dir.path());
    EXPECT_NE(again, path);
    EXPECT_FALSE(again.empty());
  }
}

}  // namespace
}  // namespace wd
