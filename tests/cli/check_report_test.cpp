// wendrel-cli's site-check report end to end against a small site on loopback: --report and
// --markdown written with the check's findings (a hostile address shown as text), the report's
// own name under output/ that a second check never replaces, --fail-on-redirect's exit status,
// and both options refused outside today's web.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_process.h"
#include "core/text.h"
#include "gtest/gtest.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace wd::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The start page links a good page, a missing one, one whose address holds a script tag, one
// that moved for good, a mail address; /clean/ links only a good page, and /moved/ a page that
// moved for good to a good one; /anchors/ links an anchor of the good page and one it lacks.
class CheckReport : public ::testing::Test {
 protected:
  void SetUp() override {
    server.set_default(answer("404 Not Found", "<html><title>Not Found</title></html>"));
    server.set_page("/", answer("200 OK",
                                "<html><body>\n"
                                "<a href=\"/good.htm\">good</a>\n"
                                "<a href=\"/missing.htm\">missing</a>\n"
                                "<a href=\"/x&lt;script&gt;alert(1)&lt;/script&gt;.htm\">x</a>\n"
                                "<a href=\"/moved.htm\">moved</a>\n"
                                "<a href=\"mailto:someone@site.test\">mail</a>\n"
                                "</body></html>\n"));
    server.set_page("/good.htm", answer("200 OK", "<html><body id=\"here\">good</body></html>\n"));
    server.set_page("/anchors/", answer("200 OK",
                                        "<html><body><a href=\"/good.htm#here\">here</a>"
                                        "<a href=\"/good.htm#nowhere\">nowhere</a>"
                                        "</body></html>\n"));
    server.set_page("/moved.htm",
                    answer("301 Moved Permanently", "", "Location: http://site.test/good.htm\r\n"));
    server.set_page("/clean/", answer("200 OK",
                                      "<html><body><a href=\"/good.htm\">good</a>"
                                      "</body></html>\n"));
    server.set_page("/moved/", answer("200 OK",
                                      "<html><body><a href=\"/moved.htm\">moved</a>"
                                      "</body></html>\n"));
    server.set_page("/found/", answer("200 OK",
                                      "<html><body><a href=\"/found.htm\">found</a>"
                                      "</body></html>\n"));
    server.set_page("/found.htm",
                    answer("302 Found", "", "Location: http://site.test/good.htm\r\n"));
    cli = std::make_unique<CliProcess>(home, server.rule("site.test"));
  }

  CliResult run(const std::vector<std::string>& args) {
    std::vector<std::string> line = {"--no-robots"};
    line.insert(line.end(), args.begin(), args.end());
    return cli->run(line, seconds(120));
  }
  std::string work_file(const std::string& name) const {
    return read_file(cli->work() + "/" + name);
  }
  std::vector<std::string> reports() const {
    std::vector<std::string> names;
    if (!fs::is_directory(cli->work() + "/output")) return names;
    for (const auto& f : fs::directory_iterator(cli->work() + "/output"))
      names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  HttpServer server;
  TempDir home;
  std::unique_ptr<CliProcess> cli;
};

TEST_F(CheckReport, ReportAndMarkdownHoldTheFindingsOfTheCheck) {
  CliResult r =
      run({"check", "http://site.test/", "--report", "site.htm", "--markdown", "site.md"});
  ASSERT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(has(r.err, "\nreport: site.htm\n")) << r.err;
  EXPECT_TRUE(reports().empty()) << "the named file takes the place of the report's own name";
  const std::string html = work_file("site.htm");
  const std::string md = work_file("site.md");
  EXPECT_TRUE(has(html, "<title>Site check: site.test</title>")) << html;
  // The summary as the terminal's: the start page and its four links checked, two broken.
  EXPECT_TRUE(has(html, "<p class=\"summary\">checked 5 links on 3 pages in ")) << html;
  EXPECT_TRUE(has(html, " s: 2 broken, 1 redirected, 1 not checked</p>")) << html;
  EXPECT_TRUE(has(html, "<h3>On <a href=\"http://site.test/\">http://site.test/</a></h3>")) << html;
  EXPECT_TRUE(has(html,
                  ">http://site.test/missing.htm</a></td><td class=\"broken\">status "
                  "404</td><td>404</td></tr>"))
      << html;
  EXPECT_TRUE(has(html,
                  ">http://site.test/moved.htm</a></td><td><a "
                  "href=\"http://site.test/good.htm\">http://site.test/good.htm</a></td>"
                  "<td>1</td><td class=\"permanent\">yes</td></tr>"))
      << html;
  EXPECT_TRUE(has(html, "<h3>not a web address: 1</h3>\n<ul>\n<li><code>mailto:someone@site.test"))
      << html;
  // The address with a script tag is text wherever it stands.
  EXPECT_FALSE(has(lcase(html), "<script")) << html;
  EXPECT_TRUE(has(html, "script&gt;alert(1)&lt;/script&gt;.htm") ||
              has(html, "%3Cscript%3Ealert(1)%3C/script%3E.htm"))
      << html;
  // The Markdown has the same findings.
  EXPECT_TRUE(has(md, "# Site check: site.test\n")) << md;
  EXPECT_TRUE(
      has(md, "\n### On `http://site.test/`\n\n- `http://site.test/missing.htm`: status 404\n"))
      << md;
  EXPECT_TRUE(has(md,
                  "\n- `http://site.test/moved.htm` → `http://site.test/good.htm`: 1 hop, "
                  "permanent\n"))
      << md;
}

// Without --report a check writes the report under its own name, and a second check in the same
// second or the next never replaces the first.
TEST_F(CheckReport, EachCheckWritesANewReportOfItsOwnName) {
  std::set<std::string> said;
  for (int i = 0; i < 2; ++i) {
    CliResult r = run({"check", "http://site.test/clean/"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const size_t at = r.err.find("report: output/check-site.test-");
    ASSERT_NE(at, std::string::npos) << r.err;
    said.insert(r.err.substr(at + 15, r.err.find('\n', at) - at - 15));
  }
  const std::vector<std::string> names = reports();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(said, std::set<std::string>(names.begin(), names.end()));
  for (const std::string& name : names)
    EXPECT_TRUE(has(work_file("output/" + name), "<title>Site check: site.test</title>")) << name;
}

// A permanent redirect of the site's own link is a finding with --fail-on-redirect only; a
// temporary one never is.
TEST_F(CheckReport, FailOnRedirectCountsPermanentRedirectsOfTheSitesLinks) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {{"check", "http://site.test/moved/"}, 0},
      {{"check", "http://site.test/moved/", "--fail-on-redirect"}, 3},
      {{"--fail-on-redirect", "check", "http://site.test/found/"}, 0},
      {{"--fail-on-redirect", "check", "http://site.test/clean/"}, 0},
  };
  for (const Case& c : cases) {
    CliResult r = run(c.args);
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(r.exit_code, c.exit_code) << line << ": " << r.err;
    EXPECT_TRUE(has(r.err, " 0 broken, ")) << line << ": " << r.err;
    EXPECT_EQ(has(r.err, "1 permanent redirect of the site's own links"), c.exit_code == 3)
        << line << ": " << r.err;
  }
}

// The anchor the page lacks is listed as one with --check-anchors, and only then.
TEST_F(CheckReport, TheAnchorsNotFoundAreListedWhenChecked) {
  struct Case {
    const char* option;
    int exit_code;
    std::string section;
  };
  const std::vector<Case> cases = {
      {"--check-anchors", 3,
       "\n## Anchors not found (1)\n\n- `http://site.test/good.htm#nowhere` on "
       "`http://site.test/anchors/`\n\n## Not checked"},
      {"--no-check-anchors", 0, "\n## Anchors not found (0)\n\nNone\\.\n"},
  };
  for (const Case& c : cases) {
    CliResult r = run({"check", "http://site.test/anchors/", c.option, "--markdown", "a.md"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.option << ": " << r.err;
    const std::string md = work_file("a.md");
    EXPECT_TRUE(has(md, c.section)) << c.option << ": " << md;
    EXPECT_TRUE(has(md, "\n## Broken links (0)\n")) << c.option << ": " << md;
  }
}

// --report with open in today's web; both options want today's web.
TEST_F(CheckReport, TheReportOfOpenAndNoneOutsideTodaysWeb) {
  CliResult r = run({"--web", "--check", "--no-export", "--report", "open.htm", "open",
                     "http://site.test/clean/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "report: open.htm")) << r.err;
  EXPECT_TRUE(has(work_file("open.htm"), "<title>Site check: site.test</title>"));
  for (const char* option : {"--report", "--markdown"}) {
    r = run({"--no-export", option, "x.out", "open", "http://site.test/clean/"});
    EXPECT_EQ(r.exit_code, 2) << option << ": " << r.err;
    EXPECT_TRUE(has(r.err, "today's web")) << option << ": " << r.err;
  }
}

}  // namespace
}  // namespace wd::test
