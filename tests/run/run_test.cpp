#include "run/run.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "engines/engine_table.h"
#include "support/fakes.h"
#include "support/list_texts.h"
#include "support/scripted_socket.h"

namespace wd {
namespace {

class Run : public ::testing::Test {
 protected:
  Session s;
  test::RecordingDisplay display{s};
  test::ScriptedSocket* net = nullptr;

  void SetUp() override {
    net = &test::install_scripted_socket(s);
    s.display = &display;
    s.Textbox_maxhits = "50";
    s.textbox_maxhost = "100";
    s.textbox_maxhost_prio = "100";
    s.Textbox_lengte = "120";
    s.List3.entries.resize(kEngineSlots);  // every slot inactive until engine() names it
  }

  // Puts an engine into slot with templates; its server is http://<host>.
  void engine(int slot, const std::string& host, std::array<std::string, 5> urls,
              bool active = true, int16_t csta = 1, int16_t cinc = 1) {
    s.engine_name[slot] = host;
    s.engine_urlh[slot] = "http://" + host;
    s.engine_url1[slot] = urls[0];
    s.engine_url2[slot] = urls[1];
    s.engine_url3[slot] = urls[2];
    s.engine_url4[slot] = urls[3];
    s.engine_url5[slot] = urls[4];
    s.engine_csta[slot] = csta;
    s.engine_cinc[slot] = cinc;
    s.engine_link[slot] = "<li><a href=";
    s.List3.entries[static_cast<size_t>(slot)] = {host, active};
    net->set_page(host, "/", "");
  }
  void builtin(int slot, int row) {
    const EngineRow& e = builtin_engines().at(static_cast<size_t>(row));
    engine(slot, "search.yahoo.com", {e.url1, e.url2, e.url3, e.url4, e.url5}, true,
           static_cast<int16_t>(std::stoi(e.csta)), static_cast<int16_t>(std::stoi(e.cinc)));
    s.engine_name[slot] = e.name;
    s.engine_urlh[slot] = e.urlh;
    s.engine_link[slot] = e.link;
  }
  // A result page that holds one result link for each address.
  static std::string results(const std::vector<std::string>& links) {
    std::string page = "<ul>";
    for (const std::string& l : links) page += "<li><a href=\"" + l + "\">" + l + "</a>";
    return page;
  }
  void search(const std::string& text) {
    s.textbox_search_text_display = text;
    s.textbox_search_text = text;  // the window copies every change into the hidden box
    EXPECT_TRUE(search_command(s));
  }
};

struct WordsCase {
  std::string text;
  std::vector<std::string> words;  // search_words 0.. (the rest empty)
  std::string encoded;
};

TEST_F(Run, SplitsTheWordsAndEncodesTheSearchText) {
  const WordsCase cases[] = {
      {"ancient egypt", {"ancient", "egypt"}, "ancient+egypt"},
      {"ancient  egypt", {"ancient", "", "egypt"}, "ancient++egypt"},
      {"\"a+b tips\"", {"ab", "tips"}, "%22a%2Bb+tips%22"},
      {"AT&T", {"AT&T"}, "AT%26T"},
      {"a\tb", {"a\tb"}, "a%09b"},
      {"q?x=y/z@w", {"q?x=y/z@w"}, "q?x=y/z@w"},
      {"'!#$%()", {"'!#$%()"}, "%27%21%23%24%25()"},
      {"caf\xc3\xa9", {"caf\xc3\xa9"}, "caf\xc3\xa9"},
      // Twelve words, eleven places: the twelfth is dropped, the engines still get it.
      {"a b c d e f g h i j k l",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
       "a+b+c+d+e+f+g+h+i+j+k+l"},
      {std::string(40, ' ') + "x", {}, std::string(40, '+') + "x"},
  };
  engine(0, "engine.test", {"/q?p=@@s@@", "", "", "", ""});
  s.Checkbox_follow = false;
  for (const WordsCase& c : cases) {
    net->requests.clear();
    search(c.text);
    std::array<std::string, kSearchWords> words{};
    for (size_t i = 0; i < c.words.size(); ++i) words[i] = c.words[i];
    EXPECT_EQ(s.search_words, words) << c.text;
    EXPECT_EQ(net->requests, (std::vector<std::string>{"engine.test /q?p=" + c.encoded})) << c.text;
    EXPECT_EQ(s.export_text, c.text);
    EXPECT_TRUE(s.textbox_search_text.empty());
    EXPECT_TRUE(s.textbox_search_text_display.empty());
    EXPECT_EQ(s.textbox_status, "Ready");
  }
}

TEST_F(Run, TheWindowChangesAndComesBack) {
  engine(0, "engine.test", {"/q?p=@@s@@", "", "", "", ""});
  s.shown_page = 1;
  bool seen_busy = false;
  net->on_request = [&](const std::string&, const std::string&) {
    seen_busy = !s.commands_shown && !s.Page2_tab_visible && s.Picturebox_form3_visible &&
                s.Slider1.visible && s.run_in_progress;
  };
  search("x");
  EXPECT_TRUE(seen_busy);
  EXPECT_EQ(s.shown_page, 2);
  EXPECT_TRUE(s.commands_shown);
  EXPECT_TRUE(s.Page2_tab_visible);
  EXPECT_FALSE(s.Picturebox_form3_visible);
  EXPECT_FALSE(s.Slider1.visible);
  EXPECT_FALSE(s.run_in_progress);
}

TEST_F(Run, YahooRowWalksItsCounterWhilePagesAdmitLinks) {
  builtin(0, 0);
  ASSERT_EQ(s.engine_name[0], "Yahoo");
  const std::string t1 = "/bin/query?p=x&hc=1&hs=3&S=B";
  auto t2 = [](int b) { return "/bin/query?p=x&b=" + std::to_string(b) + "&hc=1&hs=3"; };
  net->set_page("search.yahoo.com", t1, results({"http://one.test/"}));
  net->set_page("search.yahoo.com", t2(21), results({"http://two.test/"}));
  net->set_page("search.yahoo.com", t2(41), results({"http://three.test/", "http://two.test/"}));
  net->set_page("search.yahoo.com", t2(61), results({"http://two.test/"}));  // nothing new
  net->set_page("search.yahoo.com", t2(81), results({"http://never.test/"}));
  s.Checkbox_follow = false;
  search("x");
  const std::string h = "search.yahoo.com ";
  EXPECT_EQ(net->requests, (std::vector<std::string>{h + t1, h + t2(21), h + t2(41), h + t2(61)}));
  EXPECT_EQ(s.links_count, 3);

  // The hit limit ends the walk as soon as it is reached.
  tables_clear(s);
  net->requests.clear();
  s.Textbox_maxhits = "2";
  search("x");
  EXPECT_EQ(net->requests, (std::vector<std::string>{h + t1, h + t2(21)}));
}

TEST_F(Run, HitLimitZeroRequestsOnlyTheFirstPageOfEachEngine) {
  engine(0, "e0.test", {"/a?@@c@@", "/b", "", "", ""});
  engine(2, "e2.test", {"", "/c", "/d", "", ""});
  net->set_page("e0.test", "/a?1", results({"http://x1.test/", "http://x2.test/"}));
  net->set_page("e2.test", "/c", results({"http://y1.test/", "http://y2.test/"}));
  s.Textbox_maxhits = "0";
  s.Checkbox_follow = false;
  search("x");
  EXPECT_EQ(net->requests, (std::vector<std::string>{"e0.test /a?1", "e2.test /c"}));
  EXPECT_EQ(s.links_count, 2);
  EXPECT_EQ(s.listbox_links.text(0), "http://x1.test/");
  EXPECT_EQ(s.listbox_links.text(1), "http://y1.test/");
}

// An engine whose host is refused before any connection leaves the page buffer as the engine
// before left it: that result page is not scanned again as if it were this engine's, and its
// counter template is not asked again.
TEST_F(Run, ARefusedEngineScansNotThePageBeforeIt) {
  engine(0, "e0.test", {"/a", "", "", "", ""});
  net->set_page("e0.test", "/a", results({"http://x1.test/", "http://x2.test/"}));
  // A name that cannot be looked up (one holding a NUL byte is refused as such).
  s.engine_name[1] = "gone";
  s.engine_urlh[1] = "http://gone" + std::string(1, '\0') + ".test";
  s.engine_url1[1] = "/q?@@c@@";
  s.engine_url2[1] = "/r";
  s.engine_link[1] = "<li><a href=";
  s.List3.entries[1] = {"gone", true};
  s.Checkbox_follow = false;
  search("x");
  EXPECT_EQ(s.links_count, 2);
  EXPECT_EQ(s.listbox_links.count(), 2);
  EXPECT_TRUE(s.listbox_skipped.empty()) << s.listbox_skipped.count() << " skipped rows";
  EXPECT_EQ(net->requests, std::vector<std::string>{"e0.test /a"});
}

TEST_F(Run, InactiveOrEmptyEnginesRequestNothing) {
  engine(3, "off.test", {"/q", "", "", "", ""}, false);
  engine(5, "empty.test", {"", "", "", "", ""});
  s.engine_hits = 9;
  s.Checkbox_follow = false;
  search("x");
  EXPECT_TRUE(net->requests.empty());
  EXPECT_EQ(s.Slider1.value, 5);
  EXPECT_EQ(s.engine_hits, 0);
  EXPECT_EQ(s.pages_count, 0);
}

TEST_F(Run, BreakInPhase1RequestsTheRestOfTheEngineButScansNothing) {
  engine(0, "e0.test", {"/a?@@c@@", "", "/b", "/c", ""});
  engine(1, "e1.test", {"/z", "", "", "", ""});
  net->set_page("e0.test", "/a?1", results({"http://p1.test/", "http://p2.test/"}));
  net->set_page("e0.test", "/a?2", results({"http://p3.test/"}));
  net->set_page("e0.test", "/b", results({"http://p4.test/"}));
  net->set_page("e0.test", "/c", results({"http://p5.test/"}));
  // Break as soon as the first link is in.
  s.yield = [this] {
    if (s.links_count == 1 && !s.break_requested) break_command(s);
  };
  search("x");
  // The counter template once more (its page had admitted a link), then the remaining
  // templates; the next named slot ends the run without fase 2.
  EXPECT_EQ(net->requests,
            (std::vector<std::string>{"e0.test /a?1", "e0.test /a?2", "e0.test /b", "e0.test /c"}));
  ASSERT_EQ(s.listbox_links.count(), 1);
  EXPECT_EQ(s.listbox_links.text(0), "http://p1.test/");  // not followed
  EXPECT_EQ(s.textbox_status, "Ready");
  EXPECT_FALSE(s.Label_fase2_visible);
  int breaks = 0;
  for (const std::string& line : display.statuses) breaks += line == "Break requested .........";
  EXPECT_EQ(breaks, 1);
}

TEST_F(Run, NextPagesAreFollowedButALoopOfNextPagesEnds) {
  engine(0, "e0.test", {"/first", "", "", "", ""});
  s.engine_next[0] = "\"http://e0.test/more";
  s.engine_veri[0] = "more";
  net->set_page("e0.test", "/first",
                results({"http://r1.test/"}) + "<a href=\"http://e0.test/more1\">");
  net->set_page("e0.test", "/more1",
                results({"http://r2.test/"}) + "<a href=\"http://e0.test/more2\">");
  // more2 names more1 again: without a new link the chain would go round for ever.
  net->set_page("e0.test", "/more2", "<a href=\"http://e0.test/more1\">");
  s.Checkbox_follow = false;
  search("x");
  EXPECT_EQ(net->requests,
            (std::vector<std::string>{"e0.test /first", "e0.test /more1", "e0.test /more2"}));
  EXPECT_EQ(s.links_count, 2);
}

TEST_F(Run, AnEngineWithoutTemplatesDoesNotFollowTheNextPageOfTheOneBefore) {
  // With the hit limit 0, e0's turn is over after its first page, whose next-page link ended
  // the scan; e1 has no templates.
  engine(0, "e0.test", {"/first", "", "", "", ""});
  s.engine_next[0] = "\"http://e0.test/more";
  s.engine_veri[0] = "more";
  engine(1, "e1.test", {"", "", "", "", ""});
  net->set_page("e0.test", "/first",
                "<a href=\"http://e0.test/more1\">" + results({"http://r1.test/"}));
  net->set_page("e0.test", "/more1", results({"http://r2.test/"}));
  s.Textbox_maxhits = "0";
  s.Checkbox_follow = false;
  search("x");
  EXPECT_EQ(net->requests, (std::vector<std::string>{"e0.test /first"}));
  EXPECT_EQ(s.links_count, 0);
}

TEST_F(Run, EmptySearchTextScansTheBufferWithPriorityModeThenFollows) {
  // Nothing to scan and nothing to follow: Ready at once.
  search("");
  EXPECT_EQ(display.statuses.back(), "Ready");
  EXPECT_FALSE(s.priority_mode);
  EXPECT_TRUE(net->requests.empty());

  // A loaded page: its three links of one host all pass the priority host limit, where the
  // ordinary limit 1 would let one through.
  s.sourceview =
      "<a href=\"http://site.test/a\"><a href=\"http://site.test/b\">"
      "<a href=\"http://site.test/c\">";
  s.current_url = "http://site.test/";
  s.textbox_maxhost = "1";
  net->set_page("site.test", "/", "");
  bool priority_mode_in_fase2 = true;
  net->on_request = [&](const std::string&, const std::string&) {
    priority_mode_in_fase2 = s.priority_mode;
  };
  search("");
  EXPECT_EQ(s.links_count, 3);
  EXPECT_EQ(net->requests.size(), 3u);
  for (const Entry& e : s.listbox_links.entries) EXPECT_FALSE(is_unscanned(e.text)) << e.text;
  EXPECT_FALSE(priority_mode_in_fase2);  // fase 2 sets it anew for the row it follows
  EXPECT_TRUE(s.sourceview.empty());
}

TEST_F(Run, ASearchOrMultiDuringARunIsRefused) {
  engine(0, "engine.test", {"/q?p=@@s@@", "", "", "", ""});
  s.Checkbox_follow = false;
  bool search_refused = false, multi_refused = false;
  net->on_request = [&](const std::string&, const std::string&) {
    s.textbox_search_text = "nested";
    s.Textbox_multisearch[0] = "nested multi";
    search_refused = !search_command(s);
    multi_refused = !multi_command(s);
    s.Textbox_multisearch[0].clear();
  };
  search("outer");
  EXPECT_TRUE(search_refused);
  EXPECT_TRUE(multi_refused);
  EXPECT_EQ(net->requests, (std::vector<std::string>{"engine.test /q?p=outer"}));
  EXPECT_FALSE(s.run_in_progress);

  // A Sort in the middle of a run shows the commands again; the run flag still refuses.
  net->requests.clear();
  net->on_request = [&](const std::string&, const std::string&) {
    end_run(s);
    EXPECT_TRUE(s.commands_shown);
    EXPECT_FALSE(search_command(s));
  };
  search("again");
  EXPECT_EQ(net->requests.size(), 1u);
  EXPECT_FALSE(s.run_in_progress);
}

TEST_F(Run, MultiRunsEachTextThenFollowsLinksOnceAtTheEnd) {
  engine(0, "engine.test", {"/q?p=@@s@@", "", "", "", ""});
  net->set_page("engine.test", "/q?p=one", results({"http://site.test/1"}));
  net->set_page("engine.test", "/q?p=two", results({"http://site.test/2"}));
  net->set_page("site.test", "/", "");
  s.Textbox_multisearch[1] = "one";
  s.Textbox_multisearch[4] = "two";
  s.Commandbutton_multisearch_visible = true;
  EXPECT_TRUE(multi_command(s));
  ASSERT_EQ(net->requests.size(), 4u);
  EXPECT_EQ(net->requests[0], "engine.test /q?p=one");
  EXPECT_EQ(net->requests[1], "engine.test /q?p=two");
  // Only the final run without search text follows the links of both.
  EXPECT_EQ(net->requests[2].rfind("site.test /", 0), 0u);
  EXPECT_EQ(net->requests[3].rfind("site.test /", 0), 0u);
  for (const std::string& box : s.Textbox_multisearch) EXPECT_TRUE(box.empty());
  EXPECT_FALSE(s.Commandbutton_multisearch_visible);
  EXPECT_FALSE(s.multi_running);
}

TEST_F(Run, BreakDuringMultiEmptiesOnlyTheBoxesAlreadyRun) {
  engine(0, "engine.test", {"/q?p=@@s@@", "", "", "", ""});
  net->set_page("engine.test", "/q?p=one", results({"http://site.test/1"}));
  s.Textbox_multisearch = {"one", "two", "", "three"};
  net->on_request = [&](const std::string&, const std::string& target) {
    if (target == "/q?p=two") break_command(s);
  };
  EXPECT_TRUE(multi_command(s));
  EXPECT_EQ(net->requests,
            (std::vector<std::string>{"engine.test /q?p=one", "engine.test /q?p=two"}));
  EXPECT_TRUE(s.Textbox_multisearch[0].empty());
  EXPECT_TRUE(s.Textbox_multisearch[1].empty());
  EXPECT_EQ(s.Textbox_multisearch[3], "three");
  EXPECT_TRUE(s.Commandbutton_multisearch_visible);
  // The first text's link was never followed: fase 2 ends at once within a Multi.
  EXPECT_EQ(test::found_rows(s, s.listbox_links),
            (std::vector<test::FoundRow>{
                {"http://site.test/1", false, "http://engine.test/q?p=one", ""}}));
  EXPECT_EQ(s.textbox_status, "Ready");
  EXPECT_FALSE(s.run_in_progress);
}

// Both front ends point to today's web when a classic search got no answer: the engines asked
// were not reached, or answered pages that reached neither table.
TEST_F(Run, NoEngineAnsweredIsASearchWhosePagesBroughtNothing) {
  s.Checkbox_follow = false;
  engine(0, "closed.test", {"/q?p=@@s@@", "", "", "", ""});
  // A host with no page is one whose port is closed.
  s.engine_urlh[0] = "http://nowhere.test";
  search("egypt");
  EXPECT_GT(s.pages_count, 0);
  EXPECT_TRUE(no_engine_answered(s));

  engine(0, "engine.test", {"/q?p=@@s@@", "", "", "", ""});
  net->set_page("engine.test", "/q?p=egypt", results({"http://site.test/a.htm"}));
  search("egypt");
  EXPECT_FALSE(no_engine_answered(s));

  struct Case {
    bool web;
    int64_t pages, links, skipped;
    bool broken;
    bool answered_none;
  };
  const Case cases[] = {
      {false, 3, 0, 0, false, true},  {true, 3, 0, 0, false, false},
      {false, 0, 0, 0, false, false}, {false, 3, 1, 0, false, false},
      {false, 3, 0, 1, false, false}, {false, 3, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    Session t;
    t.web_mode = c.web;
    t.pages_count = c.pages;
    t.links_count = c.links;
    t.skipped_count = c.skipped;
    t.break_requested = c.broken;
    EXPECT_EQ(no_engine_answered(t), c.answered_none)
        << c.web << " " << c.pages << " " << c.links << " " << c.skipped << " " << c.broken;
  }
}

}  // namespace
}  // namespace wd
