/*
 * Runs start_up and save_options against an in-memory settings store and checks the session, the
 * store and the launched commands afterwards. Each call of start() builds a new Session on the
 * store of the fixture, so a value seen after a second start must have travelled through the store
 * and not through memory. Most tests follow the same path: start, change the session or the store,
 * save or start again, then compare. The first start on an empty store also writes the defaults,
 * so later starts in the same test are ordinary runs.
 */
#include "run/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engines/engine_table.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

using test::MemoryStore;
using test::RecordingDisplay;
using test::RecordingLauncher;

// GoogleTest builds a new fixture for each test, so the store and the launcher begin empty every
// time. Within one test they are shared by all sessions.
class StartUp : public ::testing::Test {
 protected:
  StartUp() : cwd_(dir_.path()) {}

  // A fresh session on the same store, as the next start of the program.
  std::unique_ptr<Session> start() {
    // The session gets plain addresses of fixture members, so it must not outlive the test body.
    auto s = std::make_unique<Session>();
    s->settings = &store_;
    s->launcher = &launcher_;
    start_up(*s);
    return s;
  }

  // The order of these two matters: cwd_ is built from the path of dir_, and as members are
  // destroyed in reverse, it is gone before the folder object is.
  test::TempDir dir_;
  test::ScopedCwd cwd_;
  MemoryStore store_;
  RecordingLauncher launcher_;
};

TEST(DefaultLists, HoldTheirTextsInOrder) {
  const auto& prio = default_priority_texts();
  // A fatal check, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(prio.size(), 65u);
  EXPECT_EQ(prio.front(), "mystery");
  EXPECT_EQ(prio[18], "archeo");
  EXPECT_EQ(prio[21], "hall of records");
  EXPECT_EQ(prio[31], "flightsim");
  EXPECT_EQ(prio[49], "warez");
  EXPECT_EQ(prio.back(), "main");
  const auto& skip = default_skip_texts();
  ASSERT_EQ(skip.size(), 25u);
  EXPECT_EQ(skip[2], "altavista");
  EXPECT_EQ(skip[4], "yahoo");
  EXPECT_EQ(skip[15], "artist");
  EXPECT_EQ(skip[20], "advert");
  EXPECT_EQ(skip.back(), "%22");
}

TEST_F(StartUp, FirstRunShowsTheDefaultsAndEndsReady) {
  auto s = start();
  EXPECT_EQ(s->caption, "Wendrel v1.24");
  // Comparing the whole vector also proves that nothing else was launched.
  EXPECT_EQ(launcher_.commands, std::vector<std::string>{"start wordpad readme.doc"});
  // The relative path resolves inside the temporary folder, which cwd_ made the working directory.
  EXPECT_TRUE(std::filesystem::is_directory("output"));
  ASSERT_EQ(s->List1.count(), 65);
  ASSERT_EQ(s->List2.count(), 25);
  for (int i = 0; i < 65; ++i) EXPECT_TRUE(s->List1.checked(i));
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(s->List2.checked(i));
  EXPECT_EQ(s->List1.text(20), "de vries");
  EXPECT_EQ(s->List2.text(19), "www.example.com");
  EXPECT_EQ(s->Textbox_maxhits, "50");
  EXPECT_EQ(s->textbox_maxhost, "5");
  EXPECT_EQ(s->textbox_maxhost_prio, "10");
  EXPECT_EQ(s->Textbox_lengte, "35");
  EXPECT_EQ(s->Textbox_proxyserver, "");
  EXPECT_EQ(s->Textbox_proxyport, "");
  EXPECT_EQ(s->textbox_status, "Ready");
  EXPECT_TRUE(s->commands_shown);
  EXPECT_EQ(s->Picturebox_status, 13);
  EXPECT_EQ(s->shown_page, 0);
  EXPECT_EQ(s->textbox_links, "0");
  for (int slot = 0; slot < 8; ++slot) {
    EXPECT_TRUE(s->List3.checked(slot));
    // Picture numbers go up in steps of two: slot 0 has 81, slot 1 has 83 and slot 7 has 95.
    EXPECT_EQ(s->Picture1[size_t(slot)], 81 + 2 * slot);
  }
  EXPECT_EQ(store_.read("option", "proxy"), "");
  // The read above gives an empty text for an absent key too; the count proves that the key was
  // written with an empty value.
  EXPECT_TRUE(store_.sections["option"].count("proxy"));
}

TEST_F(StartUp, SaysLoadingBeforeReady) {
  Session s;
  // The session field holds just the latest status, so a display that records each one is needed
  // to see the passing "Loading".
  RecordingDisplay display(s);
  s.settings = &store_;
  s.display = &display;
  start_up(s);
  auto loading = std::find(display.statuses.begin(), display.statuses.end(), "Loading");
  ASSERT_NE(loading, display.statuses.end());
  // "Loading" was found and the last entry differs from it, so "Ready" must have come later.
  EXPECT_EQ(display.statuses.back(), "Ready");
}

// A stored "0" counts as a value, not as a missing one. No defaults are written then: maxhost
// stays absent, and with no stored count the priority list is empty.
TEST_F(StartUp, ZeroHitsIsNotAFirstRun) {
  store_.write("option", "maxhits", "0");
  auto s = start();
  EXPECT_TRUE(launcher_.commands.empty());
  EXPECT_EQ(store_.read("option", "maxhost"), "");
  EXPECT_TRUE(s->List1.empty());
  EXPECT_EQ(s->Textbox_maxhits, "0");
}

TEST_F(StartUp, SecondRunWritesNothingAndShowsTheSavedLists) {
  {
    auto s = start();
    s->List1.entries.resize(3);
    s->List1.entries[1].checked = false;
    s->List2.entries = {{"only", false}};
    // Not a number on purpose: the field is kept as typed and comes back unchanged from the store.
    s->textbox_maxhost = "x7";
    save_options(*s);
  }
  store_.write("option", "lengte", "40");  // a change since, which the second start must keep
  auto s = start();
  // The launcher is shared by both starts, so one command in total means that the second start
  // launched nothing.
  EXPECT_EQ(launcher_.commands.size(), 1u);
  // Had the second start written the defaults again, this would be "35".
  EXPECT_EQ(store_.read("option", "lengte"), "40");
  ASSERT_EQ(s->List1.count(), 3);
  EXPECT_EQ(s->List1.entries,
            (std::vector<Entry>{{"mystery", true}, {"magic", false}, {"pharao", true}}));
  EXPECT_EQ(s->List2.entries, (std::vector<Entry>{{"only", false}}));
  EXPECT_EQ(s->textbox_maxhost, "x7");
  EXPECT_EQ(s->Textbox_lengte, "40");
}

TEST_F(StartUp, RemovingEveryPriorityTextAndSavingTwice) {
  auto s = start();
  s->List1.entries.clear();
  save_options(*s);
  // Key "0" of the section holds the number of rows, and the rows themselves start at key "1".
  EXPECT_EQ(store_.read("prio", "0"), "0");
  EXPECT_EQ(store_.read("prio", "1"), "");
  // Asked of the outer map, since indexing with [] would create the very section that must be
  // absent.
  EXPECT_EQ(store_.sections.count("a_prio"), 0u);
  // The second save starts from a stored count of "0", which reads well, so it must not bring back
  // any old row.
  save_options(*s);
  EXPECT_EQ(store_.read("prio", "0"), "0");
  EXPECT_EQ(store_.sections.count("a_prio"), 0u);
  auto next = start();
  // An emptied list stays empty: the defaults belong to the first run, and a count of "0" does not
  // cause another one.
  EXPECT_TRUE(next->List1.empty());
  EXPECT_EQ(next->List2.count(), 25);
}

TEST_F(StartUp, SaveWritesTheChecksAndLeavesTheCurrentRowsAtTheEnd) {
  auto s = start();
  // Rows count from 0 in the session and from 1 in the store, so row 2 is key "3" below, and slot
  // 4 of List3 is section "5".
  s->List1.entries[2].checked = false;
  s->List1.current = 0;
  s->List2.current = -1;
  s->List3.entries[4].checked = false;
  save_options(*s);
  EXPECT_EQ(store_.read("a_prio", "3"), "False");
  EXPECT_EQ(store_.read("a_prio", "2"), "True");
  EXPECT_EQ(store_.read("prio", "3"), "pharao");
  EXPECT_EQ(store_.read("5", "acti"), "False");
  EXPECT_EQ(store_.read("4", "acti"), "True");
  // The rows were set to 0 and -1 before the save, so the save itself moved them to the last of 65
  // and of 25 entries.
  EXPECT_EQ(s->List1.current, 64);
  EXPECT_EQ(s->List2.current, 24);
}

// Saving replaces the option section as a whole. An option that start_up reads but save_options
// does not write would therefore be lost at the next save.
TEST_F(StartUp, SaveDropsOptionKeysThatAreNoLongerOurs) {
  auto s = start();
  store_.write("option", "stale", "1");
  s->Textbox_proxyserver = "proxy.example";
  s->Textbox_proxyport = "8080";
  save_options(*s);
  EXPECT_EQ(store_.sections["option"].count("stale"), 0u);
  EXPECT_EQ(store_.read("option", "proxy"), "proxy.example");
  EXPECT_EQ(store_.read("option", "port"), "8080");
}

TEST_F(StartUp, TodaysWebIsOnOnlyWhenTheStoreSaysTrueAndSaveWritesIt) {
  {
    auto s = start();
    EXPECT_FALSE(s->web_mode);  // missing: the classic mode
    s->web_mode = true;
    save_options(*s);
    EXPECT_EQ(store_.read("option", "web"), "True");
  }
  EXPECT_TRUE(start()->web_mode);
  // Read as every stored flag is read; what cannot be read is off.
  for (auto [stored, on] : {std::pair{"False", false}, std::pair{"", false},
                            std::pair{"yes", false}, std::pair{"TRUE", true}}) {
    // The first start has already stored maxhits, so these starts read the value and do not run
    // the first-run path.
    store_.write("option", "web", stored);
    EXPECT_EQ(start()->web_mode, on) << stored;
  }
  auto s = start();
  // The last value tried was "TRUE", so the session starts with the mode on and this is a real
  // change. Switching off stores "False" and does not just drop the key.
  s->web_mode = false;
  save_options(*s);
  EXPECT_EQ(store_.read("option", "web"), "False");
  EXPECT_FALSE(start()->web_mode);
}

TEST_F(StartUp, CheckLinksToOtherHostsIsOnOnlyWhenTheStoreSaysTrueAndSaveWritesIt) {
  {
    auto s = start();
    EXPECT_FALSE(s->Checkbox_chkext);                      // missing: off
    EXPECT_TRUE(store_.read("option", "chkext").empty());  // the first run writes no key
    s->Checkbox_chkext = true;
    save_options(*s);
    EXPECT_EQ(store_.read("option", "chkext"), "True");
  }
  EXPECT_TRUE(start()->Checkbox_chkext);
  // The same reading as for "web": case does not matter, and a word other than true leaves the
  // option off.
  for (auto [stored, on] : {std::pair{"False", false}, std::pair{"", false},
                            std::pair{"yes", false}, std::pair{"TRUE", true}}) {
    store_.write("option", "chkext", stored);
    EXPECT_EQ(start()->Checkbox_chkext, on) << stored;
  }
  auto s = start();
  s->Checkbox_chkext = false;
  save_options(*s);
  EXPECT_EQ(store_.read("option", "chkext"), "False");
}

TEST_F(StartUp, TheLimitsOfRequestsInFlightAreReadAsWholeNumbersAndSaveWritesThem) {
  {
    auto s = start();
    EXPECT_EQ(s->web_per_host, 6);  // missing: the defaults
    EXPECT_EQ(s->web_in_flight, 32);
    s->web_per_host = 2;
    s->web_in_flight = 9;
    save_options(*s);
    EXPECT_EQ(store_.read("option", "perhost"), "2");
    EXPECT_EQ(store_.read("option", "inflight"), "9");
  }
  EXPECT_EQ(start()->web_per_host, 2);
  EXPECT_EQ(start()->web_in_flight, 9);
  // What is no whole number from 1 to 1000 is the default.
  for (auto [stored, read] :
       {std::pair{"1000", 1000}, std::pair{"1", 1}, std::pair{"0", 6}, std::pair{"1001", 6},
        std::pair{"-2", 6}, std::pair{"4x", 6}, std::pair{"", 6}, std::pair{" 3", 6}}) {
    // A value out of range falls back to the default and is not clamped: "1001" gives 6, not 1000.
    // The whole text must be the number, so "4x" and " 3" give 6 as well.
    store_.write("option", "perhost", stored);
    EXPECT_EQ(start()->web_per_host, read) << stored;
  }
}

TEST_F(StartUp, Soft404IsJudgedOnlyWhenTheStoreSaysTrue) {
  EXPECT_FALSE(start()->web_soft404);
  EXPECT_EQ(store_.sections["option"].count("soft404"), 0u);  // the first run writes no key
  for (auto [stored, on] : {std::pair{"True", true}, std::pair{"False", false},
                            std::pair{"", false}, std::pair{"yes", false}}) {
    store_.write("option", "soft404", stored);
    EXPECT_EQ(start()->web_soft404, on) << stored;
  }
}

TEST_F(StartUp, AnchorsAreCheckedOnlyWhenTheStoreSaysTrue) {
  EXPECT_FALSE(start()->web_check_anchors);
  EXPECT_EQ(store_.sections["option"].count("anchors"), 0u);  // the first run writes no key
  for (auto [stored, on] : {std::pair{"True", true}, std::pair{"False", false},
                            std::pair{"", false}, std::pair{"yes", false}}) {
    store_.write("option", "anchors", stored);
    EXPECT_EQ(start()->web_check_anchors, on) << stored;
  }
  // Save options writes what the session holds, either way.
  for (bool on : {true, false}) {
    // Starting anew each round shows that the saved value is also read back, first on and then
    // off.
    auto s = start();
    s->web_check_anchors = on;
    save_options(*s);
    EXPECT_EQ(store_.read("option", "anchors"), on ? "True" : "False");
    EXPECT_EQ(start()->web_check_anchors, on);
  }
}

TEST_F(StartUp, RobotsAreKeptToUnlessTheStoreSaysFalseAndTheDelayIsNoneWhenMissing) {
  {
    auto s = start();
    EXPECT_TRUE(s->web_robots);
    EXPECT_EQ(s->Textbox_delay, "0");
    // The first run writes neither key: the classic store stays as it was.
    EXPECT_EQ(store_.sections["option"].count("robots"), 0u);
    EXPECT_EQ(store_.sections["option"].count("delay"), 0u);
  }
  // The default is the other way round here: just "False" turns the flag off, and an empty or
  // unknown text such as "yes" leaves it on.
  for (auto [stored, on] : {std::pair{"False", false}, std::pair{"", true}, std::pair{"yes", true},
                            std::pair{"True", true}}) {
    store_.write("option", "robots", stored);
    EXPECT_EQ(start()->web_robots, on) << stored;
  }
  store_.write("option", "delay", "1500");
  EXPECT_EQ(start()->Textbox_delay, "1500");
}

TEST_F(StartUp, TheCaFileIsReadAsStoredAndSaveWritesItOnlyWhenOneIsNamed) {
  {
    auto s = start();
    EXPECT_EQ(s->web_ca_file, "");
    ASSERT_TRUE(save_options(*s));
    // Other options are written even when off or empty; this key appears when a name is set.
    EXPECT_EQ(store_.sections["option"].count("cafile"), 0u);  // none named: no key
    s->web_ca_file = "/etc/wd/lab ca.pem";
    ASSERT_TRUE(save_options(*s));
  }
  EXPECT_EQ(store_.read("option", "cafile"), "/etc/wd/lab ca.pem");
  auto s = start();
  EXPECT_EQ(s->web_ca_file, "/etc/wd/lab ca.pem");
  // Save rewrites the option section: the stored file stays named.
  ASSERT_TRUE(save_options(*s));
  EXPECT_EQ(store_.read("option", "cafile"), "/etc/wd/lab ca.pem");
}

TEST_F(StartUp, ACountThatIsNoWholeNumberGivesAnEmptyList) {
  const char* counts[] = {"abc", "", "-3", "1e9"};
  for (const char* count : counts) {
    store_.sections.clear();
    // With maxhits stored this is no first run, so the defaults cannot fill the list and hide the
    // effect of the bad count.
    store_.write("option", "maxhits", "50");
    store_.write("prio", "0", count);
    store_.write("prio", "1", "kept");
    auto s = start();
    EXPECT_TRUE(s->List1.empty()) << count;
    EXPECT_EQ(s->textbox_status, "Ready");
  }
  // A count past the stored texts gives empty, unchecked rows for the missing ones.
  store_.write("prio", "0", "2");
  // The store still holds "kept" from the last round. Row 1 is checked because "1" reads as true
  // like "True" does; row 2 has neither text nor flag.
  store_.write("a_prio", "1", "1");
  auto s = start();
  EXPECT_EQ(s->List1.entries, (std::vector<Entry>{{"kept", true}, {"", false}}));
}

// A count that cannot be read loads no list, but the entries stay in the store: the next Save
// options, even one for another option, keeps them (in front of any row the user added), with
// a count that reads.
TEST_F(StartUp, AListWhoseCountCannotBeReadKeepsItsEntriesThroughTheNextSave) {
  // "99999999" is a whole number but still refused, so a count can also be unreadable for its
  // size.
  for (const char* count : {"three", "-5", "99999999", ""}) {
    SCOPED_TRACE(count);
    store_.sections.clear();
    store_.write("option", "maxhits", "50");
    store_.write("prio", "0", count);
    store_.write("not", "0", count);
    // The empty, unchecked row in the middle must survive in its place; stopping at the first
    // empty text would lose "silver".
    const std::vector<Entry> stored = {{"gold", true}, {"", false}, {"silver", true}};
    for (size_t i = 0; i < stored.size(); ++i) {
      const std::string key = std::to_string(i + 1);
      store_.write("prio", key, stored[i].text);
      store_.write("a_prio", key, stored[i].checked ? "True" : "False");
      store_.write("not", key, stored[i].text);
      store_.write("a_not", key, stored[i].checked ? "True" : "False");
    }
    auto s = start();
    ASSERT_TRUE(s->List1.empty());
    ASSERT_TRUE(s->List2.empty());
    s->Textbox_maxhits = "20";
    s->List2.entries.push_back({"added", true});
    save_options(*s);
    EXPECT_EQ(store_.read("option", "maxhits"), "20");
    auto next = start();
    EXPECT_EQ(next->List1.entries, stored);
    std::vector<Entry> with_added = stored;
    // The three stored rows keep their order and the added one becomes the fourth, so the new
    // count must cover both.
    with_added.push_back({"added", true});
    EXPECT_EQ(next->List2.entries, with_added);
  }
}

TEST_F(StartUp, AStoreThatRefusesEveryWriteStillEndsReady) {
  store_.refuse_writes = true;
  auto s = start();
  EXPECT_EQ(s->textbox_status, "Ready");
  // The defaults reach the lists by way of the store: when they cannot be written, nothing is
  // shown.
  EXPECT_TRUE(s->List1.empty());
  // No rows could be written; the table ends at its eleventh slot.
  EXPECT_EQ(s->List3.count(), kEngineSlots);
  EXPECT_TRUE(s->engine_name[0].empty());
}

// A store that takes every change but cannot make it durable (its folder refuses the new file)
// must not look saved: start-up and Save options say so in the status line.
TEST_F(StartUp, AStoreThatCannotBeMadeDurableSaysSoAtStartUpAndAtSave) {
  const std::string not_saved = "Settings not saved: cannot write memory:wd.conf";
  // This start writes the defaults while the store still works, so the next one fails at making
  // them durable and not as a first run.
  auto first = start();
  EXPECT_EQ(first->textbox_status, "Ready");
  store_.refuse_flush = true;
  auto s = start();
  EXPECT_EQ(s->textbox_status, not_saved);
  // Put back by hand, so that the message checked next can come from the save alone.
  s->textbox_status = "Ready";
  save_options(*s);
  EXPECT_EQ(s->textbox_status, not_saved);
  store_.refuse_flush = false;
  s->textbox_status = "Ready";
  save_options(*s);
  EXPECT_EQ(s->textbox_status, "Ready");  // a save that holds shows no message
}

TEST_F(StartUp, AFolderNamedOutputThatIsAFileIsPassedOver) {
  test::TempDir other;
  // Moves this test out of the folder of the fixture. Declared after other, it is destroyed before
  // it.
  test::ScopedCwd here(other.path());
  other.write("output", "not a folder");
  auto s = start();
  EXPECT_EQ(s->textbox_status, "Ready");
}

}  // namespace
}  // namespace wd
