// The saved options' rows: each one's value goes into the store under its own key and comes back
// into its own field, a first run and a missing or unreadable key give its first-run value, and
// no two rows share a key, a command-line name or a control.
#include "run/option_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/numbers.h"
#include "run/startup.h"
#include "support/fakes.h"

namespace wd {
namespace {

using test::MemoryStore;

// A value of the row that is not its first-run value, and differs between rows where the kind
// allows: a check box flipped, a number inside the row's range, a text.
std::string other_value(const SavedOption& o, size_t index) {
  if (is_check(o)) return truth(!read_truth(o.first_run).value());
  if (!o.range) return "other" + std::to_string(index) + ".test";
  const int64_t value = o.range->low + 100 + 7 * static_cast<int64_t>(index);
  EXPECT_LE(value, o.range->high) << o.key;
  EXPECT_NE(std::to_string(value), o.first_run) << o.key;
  return std::to_string(value);
}

void set_from_text(Session& s, const SavedOption& o, const std::string& text) {
  if (is_check(o))
    set_option(s, o, read_truth(text).value());
  else
    set_option(s, o, text);
}

// After one row was changed and saved, the next start has that row's new value and every other
// row's first-run value: a row that wrote or read another's key or field shows here.
TEST(SavedOptions, EachRowRoundTripsThroughTheStoreUnderItsOwnKey) {
  const auto rows = saved_options();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    MemoryStore store;
    Session s;
    s.settings = &store;
    start_up(s);
    const std::string value = other_value(rows[i], i);
    set_from_text(s, rows[i], value);
    ASSERT_EQ(stored_text(s, rows[i]), value);
    ASSERT_TRUE(save_options(s));
    EXPECT_EQ(store.read(kOptionSection, rows[i].key), value);

    Session next;
    next.settings = &store;
    start_up(next);
    for (size_t j = 0; j < rows.size(); ++j)
      EXPECT_EQ(stored_text(next, rows[j]), j == i ? value : std::string(rows[j].first_run))
          << rows[j].key;
  }
}

TEST(SavedOptions, AFirstRunWritesOnlyItsRowsAndEveryRowStartsAtItsFirstRunValue) {
  MemoryStore store;
  Session s;
  s.settings = &store;
  start_up(s);
  for (const SavedOption& o : saved_options()) {
    EXPECT_EQ(stored_text(s, o), o.first_run) << o.key;
    EXPECT_EQ(store.sections["option"].count(o.key), o.written_at_first_run ? 1u : 0u) << o.key;
  }
  // A session not yet started holds the same values where the first run writes none, so that a
  // front end without a store (and the tests) sees what a first run would give.
  const Session fresh;
  for (const SavedOption& o : saved_options())
    if (!o.written_at_first_run) {
      EXPECT_EQ(stored_text(fresh, o), o.first_run) << o.key;
    }
}

TEST(SavedOptions, AMissingEmptyOrUnreadableKeyLoadsAsTheRowSays) {
  for (const std::string stored : {"", "garbage"}) {
    for (const SavedOption& o : saved_options()) {
      SCOPED_TRACE(std::string(o.key) + "=" + stored);
      Session s;
      // Start from the other value, so that a load that leaves the field shows.
      set_from_text(s, o, other_value(o, 0));
      load_option(s, o, stored);
      if (is_text(o) && (!stored.empty() || o.written_at_first_run))
        EXPECT_EQ(stored_text(s, o), stored) << "a text box holds what is stored";
      else
        EXPECT_EQ(stored_text(s, o), o.first_run);
    }
  }
}

TEST(SavedOptions, KeysNamesAndControlsAreEachOnesOwn) {
  std::set<std::string> keys, names, controls;
  for (const SavedOption& o : saved_options()) {
    EXPECT_TRUE(keys.insert(o.key).second) << o.key;
    if (!o.cli) {
      // Its option is a row of its own; a check box always has its pair of rows.
      EXPECT_FALSE(is_check(o)) << o.key;
      continue;
    }
    EXPECT_TRUE(names.insert(o.cli).second) << o.cli;
    if (is_check(o)) {
      EXPECT_TRUE(names.insert(negated_name(o)).second) << negated_name(o);
      EXPECT_EQ(o.cli_text, nullptr) << o.cli << ": a check box takes no text";
      EXPECT_EQ(o.range, std::nullopt) << o.cli;
      EXPECT_STRNE(o.no_help, "") << o.cli;
    } else {
      EXPECT_NE(o.cli_text, nullptr) << o.cli;
    }
    if (is_count(o)) {
      EXPECT_NE(o.range, std::nullopt) << o.cli;
    }
    if (o.control) {
      EXPECT_TRUE(controls.insert(o.control).second) << o.control;
    }
    EXPECT_STRNE(o.help, "") << o.cli;
    EXPECT_STRNE(o.caption, "") << o.cli;
  }
}

TEST(SavedOptions, ARowThatKeepsNoEmptyValueWritesItsKeyOnlyWithAValue) {
  for (const SavedOption& o : saved_options()) {
    if (o.written_when_empty) continue;
    SCOPED_TRACE(o.key);
    MemoryStore store;
    Session s;
    s.settings = &store;
    start_up(s);
    store.write("option", o.key, "stale");
    set_option(s, o, std::string());
    ASSERT_TRUE(save_options(s));
    EXPECT_EQ(store.sections["option"].count(o.key), 0u);
    set_option(s, o, std::string("given"));
    ASSERT_TRUE(save_options(s));
    EXPECT_EQ(store.read("option", o.key), "given");
    // Written alone, an emptied value forgets the key too.
    set_option(s, o, std::string());
    write_saved_option(s, store, o);
    EXPECT_EQ(store.sections["option"].count(o.key), 0u);
    EXPECT_EQ(store.read("option", "maxhits"), "50") << "the other keys stay";
  }
}

TEST(SavedOptions, EitherFormOfANameFindsItsRow) {
  struct Case {
    const char* name;
    const char* key;  // nullptr: no row
    bool negated;
  } cases[] = {
      {"--web", "web", false},          {"--no-web", "web", true},
      {"--robots", "robots", false},    {"--no-robots", "robots", true},
      {"--maxhits", "maxhits", false},  {"--no-maxhits", nullptr, false},
      {"--per-host", "perhost", false}, {"web", nullptr, false},
      {"--no-", nullptr, false},        {"--json", nullptr, false},
  };
  for (const Case& c : cases) {
    bool negated = !c.negated;
    const SavedOption* o = find_saved_option(c.name, &negated);
    if (!c.key) {
      EXPECT_EQ(o, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(o, nullptr) << c.name;
    EXPECT_STREQ(o->key, c.key) << c.name;
    EXPECT_EQ(negated, c.negated) << c.name;
  }
}

TEST(SavedOptions, ACountGivenAsTextIsALimitOrItsFirstRunValue) {
  const SavedOption* per_host = find_saved_option("--per-host");
  ASSERT_NE(per_host, nullptr);
  Session s;
  for (auto [text, value] : {std::pair{"1", 1}, std::pair{"1000", 1000}, std::pair{"1001", 6},
                             std::pair{"0", 6}, std::pair{"x", 6}, std::pair{"", 6}}) {
    s.web_per_host = 77;
    set_option(s, *per_host, std::string(text));
    EXPECT_EQ(s.web_per_host, value) << text;
  }
}

}  // namespace
}  // namespace wd
