// The ids of a page as its tokenizer gathers them, a fragment found as a browser finds it, and
// the links to #anchors of a run's pages judged at its end: a link into a page read whose ids
// lack its fragment is broken (anchor not found), once per address and fragment.
#include "net/anchors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/html_links.h"
#include "net/web_fetch.h"

namespace wd {
namespace {

// Feeds the page in pieces, so a tag, a reference or a multi-byte character can be cut at a
// piece's end. A chunk of 0 is fit only for an empty page, where the loop never starts; on any
// other page i would not advance.
PageLinks gathered(const std::string& page, size_t chunk) {
  HtmlLinks t(/*gather_ids=*/true);
  for (size_t i = 0; i < page.size(); i += chunk) t.feed(page.substr(i, chunk));
  t.finish();
  return t.take();
}

TEST(PageIds, TheIdsOfAnyElementAndTheNamesOfLinksOnly) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::string> ids;
    bool known;
  };
  // Where an <a> has both, its id is listed before its name, whichever was written first: "There"
  // comes after "both". The known flag is separate from the list: a body that does not start with
  // markup still yields ids, such as "fake", but they are marked as not known. An order mark and
  // blanks in front do not count against a page.
  const std::vector<Case> cases = {
      {"an id on any element",
       "<html><body><h2 id=intro>I</h2><div ID='x y'></div><p id=\"p\">",
       {"intro", "x y", "p"},
       true},
      {"a name on <a>, its id too",
       "<a name=here>h</a><A NAME=\"There\" id=both>",
       {"here", "both", "There"},
       true},
      {"a name on another element is none", "<input name=q><form name=f><img name=i><p>", {}, true},
      {"the first of a name counts",
       "<p id=first id=second><a name=one name=two>",
       {"first", "one"},
       true},
      {"an empty id is none", "<p id=\"\"><a name>x</a><p id=z>", {"z"}, true},
      {"references decoded, the bytes kept",
       "<p id=\"a&amp;b\"><p id=caf\xC3\xA9>",
       {"a&b", "caf\xC3\xA9"},
       true},
      {"nothing in comments or scripts",
       "<!-- <p id=c> --><script>x='<p id=s>'</script><p id=t>",
       {"t"},
       true},
      {"an order mark and blanks before the markup",
       "\xEF\xBB\xBF \n<!doctype html><p id=m>",
       {"m"},
       true},
      {"a body that is no markup", "%PDF-1.4 <a id=fake>", {"fake"}, false},
      {"text before the markup", "hello <p id=h>", {"h"}, false},
      {"an empty body", "", {}, false},
  };
  for (const Case& c : cases) {
    // The whole page at once, then pieces of three bytes and of one: the result must not depend on
    // where the input is cut.
    for (size_t chunk : {c.page.size() + 1, size_t{3}, size_t{1}}) {
      const PageLinks r = gathered(c.page, chunk);
      EXPECT_EQ(r.ids, c.ids) << c.name << ", chunks of " << chunk;
      EXPECT_EQ(r.ids_known, c.known) << c.name << ", chunks of " << chunk;
    }
  }
  // Not asked, the tokenizer gathers none.
  const PageLinks plain = html_links_of("<p id=a><a name=b href=x>");
  EXPECT_TRUE(plain.ids.empty());
  EXPECT_FALSE(plain.ids_known);
  // Only the href makes a link here; the name on the same tag adds none.
  EXPECT_EQ(plain.size(), 1u);
}

TEST(PageIds, PastTheBoundAPagesIdsAreNotKnown) {
  std::string page = "<html><body>";
  // One id short of the bound, so that the name "last" below fills it exactly. That also shows
  // that names of links count towards the same bound as ids.
  for (size_t i = 0; i < kMostPageIds - 1; ++i) page += "<p id=i" + std::to_string(i) + ">";
  page += "<a name=last href=x>";
  const PageLinks full = gathered(page, page.size());
  EXPECT_TRUE(full.ids_known);
  ASSERT_EQ(full.ids.size(), kMostPageIds);
  EXPECT_EQ(full.ids.back(), "last");
  // One more: none is kept, and the links are read as before.
  const PageLinks over = gathered(page + "<p id=more>", page.size());
  // A cut list would make present anchors look missing, so past the bound the page counts as one
  // with unknown ids.
  EXPECT_FALSE(over.ids_known);
  EXPECT_TRUE(over.ids.empty());
  EXPECT_EQ(over.size(), 1u);
}

TEST(Fragments, AFragmentIsFoundAsABrowserFindsIt) {
  // Holds "a b" with a real blank and "a%20c" with the escape as part of the id, so the cases can
  // tell the separate ways of matching apart.
  const std::unordered_set<std::string> ids = {"here",  "Case",        "a b",
                                               "a%20c", "caf\xC3\xA9", "q\"x"};
  struct Case {
    const char* fragment;
    bool found;
  };
  // A fragment matches as written, decoded or encoded: "a%20b" decodes to "a b", and "a c" encodes
  // to "a%20c". Letter case counts for ids, but the empty fragment and "top" in any case mean the
  // top of the page and need no id. A trailing blank is not trimmed at this stage, so "here " is
  // not found.
  const std::vector<Case> cases = {
      {"here", true},
      {"Here", false},  // letter case counts
      {"Case", true},
      {"case", false},
      {"a%20b", true},  // decoded
      {"a b", true},    // a blank as written
      {"a%20c", true},  // as the address writes it
      {"a c", true},    // encoded, it is the id
      {"caf%C3%A9", true},
      {"caf\xC3\xA9", true},
      {"caf%c3%a9", true},
      {"q%22x", true},
      {"q\"x", true},
      {"", true},
      {"top", true},
      {"TOP", true},
      {"%74op", true},  // the top
      {"no-such-anchor", false},
      {"her", false},
      {"here ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fragment_found(ids, c.fragment), c.found) << "#" << c.fragment;
  // A page without ids still gets an answer: a fragment other than the top is not there.
  EXPECT_FALSE(fragment_found({}, "x"));
}

TEST(Fragments, TheFragmentOfAValueAsTheAddressRulesReadIt) {
  struct Case {
    const char* value;
    bool has;
    const char* fragment;
  };
  // The fragment starts at the first #, so "p.html#a#b" gives "a#b". Tabs and line ends inside are
  // dropped and blanks at the ends trimmed, while escapes stay undecoded. A part from ":~:" on is
  // cut off. A lone # differs from none at all: it has a fragment, which is empty.
  const std::vector<Case> cases = {
      {"page.html", false, ""},
      {"page.html#", true, ""},
      {"#top", true, "top"},
      {"p.html#a#b", true, "a#b"},
      {" p.html#se\tc\ntion  ", true, "section"},
      {"p.html?q=1#x%20y", true, "x%20y"},
      {"p.html#:~:text=some%20words", true, ""},  // text on the page, no element
      {"p.html#intro:~:text=more", true, "intro"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so a case that expects an empty fragment fails if the call reports one
    // without writing it.
    std::string fragment = "left";
    EXPECT_EQ(link_fragment(c.value, fragment), c.has) << c.value;
    if (c.has) {
      EXPECT_EQ(fragment, c.fragment) << c.value;
    }
  }
}

TEST(Fragments, OneKeyForEveryWayOfWritingAPage) {
  // Scheme and host in capitals and the default port make no other page, nor does a blank written
  // as such or as %20. The case of the path and the scheme itself do.
  EXPECT_EQ(anchor_page_key("HTTP://Site.test:80/a.html"),
            anchor_page_key("http://site.test/a.html"));
  EXPECT_EQ(anchor_page_key("https://site.test/a b.html"),
            anchor_page_key("https://site.test/a%20b.html"));
  EXPECT_NE(anchor_page_key("https://site.test/a.html"),
            anchor_page_key("https://site.test/A.html"));
  EXPECT_NE(anchor_page_key("https://site.test/a.html"),
            anchor_page_key("http://site.test/a.html"));
}

// The page at url scanned as fase 2 scans it: its ids and its links to anchors noted.
void scan(Session& s, const std::string& url, const std::string& body, int status = 200) {
  s.current_url = url;
  s.page_status = status;
  s.sourceview_origin = url;
  // Has to be a named object, so that it lives until the anchors have been noted.
  const ScanningPage page(s);
  const PageLinks links = gathered(body, body.size());
  s.page_base = links.base;
  note_page_anchors(s, links);
}

struct Finding {
  std::string url;
  std::string found_on;
  uint32_t pages;
  bool operator==(const Finding&) const = default;
};

// Found by googletest through the argument's type; a failed comparison then prints readable
// findings instead of raw bytes.
void PrintTo(const Finding& f, std::ostream* out) {
  *out << f.url << " on " << f.found_on << ", " << f.pages << " pages";
}

// The run's end: what the judgement put in the broken links.
std::vector<Finding> findings(Session& s) {
  judge_anchors(s);
  std::vector<Finding> out;
  // Reads the whole list on each call, not just what this judgement added, so a second call
  // returns the earlier findings again.
  for (const Session::Broken& b : s.broken_links) {
    EXPECT_EQ(b.reason, Reason::anchor_not_found) << b.url;
    out.push_back({b.url, found_on(s, b.found_on), b.pages});
  }
  return out;
}

// Both switches are on here; the test of the switches uses sessions of its own. The member scan
// hides the free function of that name, hence the wd:: in its body.
class AnchorsJudged : public ::testing::Test {
 protected:
  void SetUp() override {
    s.web_mode = true;
    s.web_check_anchors = true;
  }
  void scan(const std::string& url, const std::string& body, int status = 200) {
    wd::scan(s, url, body, status);
  }
  std::vector<Finding> findings() { return wd::findings(s); }
  Session s;
};

TEST_F(AnchorsJudged, ALinkIntoAPageReadThatLacksItsAnchorIsBrokenOnce) {
  // The links come before the pages they point to have been read, and #own comes before its id in
  // the same page. Both work because nothing is judged until the end. other.html is never scanned,
  // so nothing can be said about #x.
  const std::string start =
      "<html><body>"
      "<a href=ok.html#here>found</a>"
      "<a href=ok.html#no-such-anchor>missing</a>"
      "<a href=other.html#x>not read</a>"
      "<a href=#own>on this page</a><p id=own>"
      "<a href=#gone>missing here</a>"
      "<a href=ok.html#Here>letter case</a>"
      "<a href=ok.html#>the top</a><a href=ok.html#top>the top</a>"
      "<a href='ok.html#a%20b'>decoded</a>"
      "<img src=ok.html#no-such-anchor>"  // a resource is no page
      "<a href=mailto:x@site.test#y>no web address</a>"
      "</body></html>";
  scan("http://site.test/", start);
  scan("http://site.test/ok.html",
       "<!doctype html><h1 id=here>h</h1><p id='a b'>"
       "<a href=/ok.html#no-such-anchor>again</a>"
       "<a href=http://SITE.test:80/ok.html#no-such-anchor>the same page</a>");
  // The start page read again (from the page kept) is one page.
  scan("http://site.test/", start);
  // The last number counts pages, not links or readings. For #no-such-anchor it is 2: the start
  // page, read twice, and ok.html, which links to it in two spellings. The address of the first
  // page is the one kept as found_on.
  EXPECT_EQ(findings(), (std::vector<Finding>{
                            {"http://site.test/ok.html#no-such-anchor", "http://site.test/", 2},
                            {"http://site.test/#gone", "http://site.test/", 1},
                            {"http://site.test/ok.html#Here", "http://site.test/", 1},
                        }));
  // Judged again (Multi judges after each text), nothing is added twice.
  EXPECT_EQ(findings().size(), 3u);
  EXPECT_EQ(s.broken_index.count("http://site.test/ok.html#no-such-anchor"), 1u);
}

TEST_F(AnchorsJudged, APageReachedByARedirectIsJudgedByTheIdsOfThePageRead) {
  scan("http://site.test/", "<html><a href=/old.html#moved>m</a><a href=/old.html#kept>k</a>");
  // Entered by hand, as no fetch takes place here. It leads from the address in the link to the
  // page whose ids count.
  s.web_final[web_status_key("http://site.test/old.html")] = "http://site.test/new.html";
  scan("http://site.test/new.html", "<html><p id=kept>");
  // Reported under the address as linked, old.html, though the ids came from new.html; #kept is
  // found there and gives no finding.
  EXPECT_EQ(findings(), (std::vector<Finding>{
                            {"http://site.test/old.html#moved", "http://site.test/", 1},
                        }));
}

TEST_F(AnchorsJudged, NothingIsJudgedWithTheBoxClearOrInTheClassicModeOrForUnknownIds) {
  // Only #none can be a finding: ok.html is read and lacks it. pdf.html has unknown ids, and
  // gone.html answers with 404, so neither is judged. That gives 1 with both switches on and 0
  // otherwise.
  const std::string start =
      "<html><a href=/ok.html#none>n</a><a href=/pdf.html#page=2>p</a><a href=/gone.html#g>g</a>";
  struct Case {
    const char* name;
    bool web, anchors;
    size_t findings;
  };
  for (const Case& c : {Case{"on", true, true, 1}, Case{"box clear", true, false, 0},
                        Case{"classic", false, true, 0}}) {
    // A new session per case, so that no pages, links or findings carry over from the case before.
    Session run;
    run.web_mode = c.web;
    run.web_check_anchors = c.anchors;
    wd::scan(run, "http://site.test/", start);
    wd::scan(run, "http://site.test/ok.html", "<html><p id=some>");
    wd::scan(run, "http://site.test/pdf.html", "%PDF-1.7 <p id=x>");  // its ids are not known
    wd::scan(run, "http://site.test/gone.html", "<html><title>Not found</title>", 404);
    EXPECT_EQ(wd::findings(run).size(), c.findings) << c.name;
  }
  scan("http://site.test/ok.html", "<html><p id=some>");
  // A new run forgets the pages and links of the last.
  anchors_run_begins(s);
  // The link to ok.html#none is noted again, but ok.html was read only before the reset. Were that
  // page still remembered, this would be a finding.
  scan("http://site.test/", start);
  EXPECT_TRUE(findings().empty());
}

TEST_F(AnchorsJudged, PastTheBoundLinksAreNotKept) {
  std::string page = "<html>";
  // The <= writes one link more than the bound, #f0 up to #f followed by the bound itself.
  for (size_t i = 0; i <= kMostFragmentLinks; ++i) page += "<a href=#f" + std::to_string(i) + ">";
  scan("http://site.test/", page);
  EXPECT_EQ(s.web_fragment_links.links.size(), kMostFragmentLinks);
  // The page has no ids, so each link kept is a finding. The last has the number of the bound less
  // one: the first links are kept and the one too many is dropped.
  EXPECT_EQ(findings().size(), kMostFragmentLinks);
  EXPECT_EQ(s.broken_links.back().url,
            "http://site.test/#f" + std::to_string(kMostFragmentLinks - 1));
}

}  // namespace
}  // namespace wd
