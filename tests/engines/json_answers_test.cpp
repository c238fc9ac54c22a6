// Hostile and odd answers of a JSON engine, read by the engines' JSON reader: numbers no double
// holds, deep nesting, names given twice, errors told at their byte; the health they leave, and
// rows whose kind the program does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/session.h"
#include "engines/engine_health.h"
#include "engines/engine_table.h"
#include "engines/json_results.h"
#include "engines/web_engines.h"
#include "support/fakes.h"

namespace wd {
namespace {

using Addresses = std::vector<std::string>;

// Repeats a text of several characters, which the string constructor cannot do; a count of 0 gives
// an empty text.
std::string repeated(const std::string& part, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += part;
  return out;
}

// The expected addresses are compared as a whole list, so their order counts too. A null path
// means that the test builds the path itself.
struct AnswerCase {
  const char* name;
  std::string answer;
  const char* path;
  Addresses addresses;
};

// The JSON grammar sets no limit on a number's size, while a double ends near 1.8e308. Such a
// number must neither make the answer unreadable nor disturb the addresses beside it, and the same
// characters inside a text or a name must stay untouched.
TEST(JsonAnswers, NumbersNoDoubleHoldsAreNumbersLikeAnyOther) {
  const AnswerCase cases[] = {
      {"the whole answer one such number", "[1e999]", "[].URL", {}},
      {"a field of every result, large and small",
       R"({"results":[{"url":"http://a.test/","score":1e999},)"
       R"({"score":-1E+999,"url":"http://b.test/"},{"url":"http://c.test/","n":1e-99999}]})",
       "results[].url",
       {"http://a.test/", "http://b.test/", "http://c.test/"}},
      {"an integer of 400 digits",
       "[{\"n\":" + std::string(400, '7') + ",\"URL\":\"http://d.test/\"}]",
       "[].URL",
       {"http://d.test/"}},
      {"in an array the path leads through",
       R"({"urls":[1e999,"http://e.test/",-0.5e999,"http://f.test/"]})",
       "urls[]",
       {"http://e.test/", "http://f.test/"}},
      {"texts that look like numbers stay as they are",
       R"([{"URL":"http://g.test/1e999","1e999":-1e999}])",
       "[].URL",
       {"http://g.test/1e999"}},
      {"a text with escaped quotes before the number",
       R"([{"t":"a \"1e999\" \\","URL":"http://h.test/","n":[1e999,2e999]}])",
       "[].URL",
       {"http://h.test/"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const JsonResults r = json_result_addresses(c.answer, c.path);
    EXPECT_TRUE(r.readable) << r.error;
    EXPECT_EQ(r.addresses, c.addresses);
  }
}

TEST(JsonAnswers, AnAnswerBrokenAfterAHugeNumberIsToldAtTheByteItBreaksAt) {
  // The same answers with a number a double holds, of the same length: the error stands at the
  // same byte.
  const std::pair<std::string, std::string> cases[] = {
      {R"([{"URL":"http://a.test/","n":1e999})", R"([{"URL":"http://a.test/","n":1e300})"},
      {R"([{"n":1e999 1e999}])", R"([{"n":1e300 1e300}])"},
      {R"([1e999,1e999 "x"])", R"([1e300,1e300 "x"])"},
      {R"([1e999,tru])", R"([1e300,tru])"},
      {"[1e999,\"a\xff\"]", "[1e300,\"a\xff\"]"},
      {R"([1e999,01])", R"([1e300,01])"},
      {R"([1e999,1.])", R"([1e300,1.])"},
      {R"([1e999,-])", R"([1e300,-])"},
      // What follows the number would not continue it, but would continue a shorter one.
      {R"([1e999e1])", R"([1e300e1])"},
      {R"([1e999.5])", R"([1e300.5])"},
      {R"([1.5e999E2])", R"([1.5e300E2])"},
      {R"([1.5e999,1e999 .5])", R"([1.5e300,1e300 .5])"}};
  // Both texts of a pair have the same length, as "1e999" and "1e300" take five bytes each.
  // Whatever follows the number therefore stands at the same offset in both.
  for (const auto& [huge, fitting] : cases) {
    SCOPED_TRACE(huge);
    const JsonResults a = json_result_addresses(huge, "[].URL");
    const JsonResults b = json_result_addresses(fitting, "[].URL");
    EXPECT_FALSE(a.readable);
    EXPECT_FALSE(b.readable);
    // The first answer holds a complete address before its missing bracket. It must be dropped: a
    // broken answer gives nothing, not the part read so far.
    EXPECT_TRUE(a.addresses.empty());
    EXPECT_NE(a.error.find("malformed JSON at byte "), std::string::npos) << a.error;
    // Comparing the whole message covers the byte position and the reason together, without fixing
    // either in the test.
    EXPECT_EQ(a.error, b.error);
  }
}

// Two limits are kept apart here. The nesting of an answer may go far beyond kDeepestJsonPath, as
// long as the path does not lead into it; the steps of a path may not exceed that constant.
TEST(JsonAnswers, DepthOutsideThePathCostsNothingAndThePathItselfIsBounded) {
  // With 300000 levels, a reader that called itself once for each level would exhaust an ordinary
  // stack.
  const std::string deep = repeated("[", 300000) + repeated("]", 300000);
  const std::string deep_object = repeated("{\"a\":", 300000) + "1" + repeated("}", 300000);
  const AnswerCase cases[] = {
      {"deep arrays beside the results",
       R"([{"URL":"http://a.test/","x":)" + deep + R"(},{"URL":"http://b.test/"}])",
       "[].URL",
       {"http://a.test/", "http://b.test/"}},
      {"deep objects beside the results",
       R"({"results":[{"url":"http://c.test/"}],"x":)" + deep_object + "}",
       "results[].url",
       {"http://c.test/"}},
      {"deep where the address should stand",
       R"([{"URL":)" + deep + R"(},{"URL":"http://d.test/"}])",
       "[].URL",
       {"http://d.test/"}},
      {"a path as deep as the bound reaches its text",
       repeated("[", kDeepestJsonPath) + "\"http://e.test/\"" + repeated("]", kDeepestJsonPath),
       nullptr,
       {"http://e.test/"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path ? c.path : repeated("[]", kDeepestJsonPath);
    const JsonResults r = json_result_addresses(c.answer, path);
    EXPECT_TRUE(r.readable) << r.error;
    EXPECT_EQ(r.addresses, c.addresses);
  }
  // One level more is no path.
  const std::string too_deep = repeated("[]", kDeepestJsonPath + 1);
  // Steps into arrays and steps into names count alike: the second path has kDeepestJsonPath names
  // "a" and then "url", again one step too many. The answer "[]" is valid, so only the path can
  // cause the failure.
  for (const std::string& path : {too_deep, repeated("a.", kDeepestJsonPath) + "url"}) {
    const JsonResults r = json_result_addresses("[]", path);
    EXPECT_FALSE(r.readable);
    EXPECT_NE(r.error.find("unusable JSON path"), std::string::npos) << r.error;
  }
}

// A later value replaces the earlier one with everything already found in it, even when the later
// one yields no address. In the last case the second "web" discards g and h, its second "results"
// discards i, and the second "url" discards j, which leaves k alone.
TEST(JsonAnswers, ANameGivenTwiceCountsAsItsLastValue) {
  const AnswerCase cases[] = {
      {"the address named twice",
       R"([{"URL":"http://a.test/","URL":"http://b.test/"}])",
       "[].URL",
       {"http://b.test/"}},
      {"the last one no text",
       R"([{"URL":"http://a.test/","URL":7},{"URL":"http://c.test/"}])",
       "[].URL",
       {"http://c.test/"}},
      {"the list named twice",
       R"({"results":[{"url":"http://d.test/"}],"q":1,"results":[{"url":"http://e.test/"},)"
       R"({"url":"http://f.test/"}]})",
       "results[].url",
       {"http://e.test/", "http://f.test/"}},
      {"twice on two levels",
       R"({"web":{"results":[{"url":"http://g.test/","url":"http://h.test/"}]},)"
       R"("web":{"results":[{"url":"http://i.test/"}],"results":[{"url":"http://j.test/",)"
       R"("url":"http://k.test/"}]}})",
       "web.results[].url",
       {"http://k.test/"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const JsonResults r = json_result_addresses(c.answer, c.path);
    EXPECT_TRUE(r.readable) << r.error;
    EXPECT_EQ(r.addresses, c.addresses);
  }
}

// The health a JSON engine's turn leaves, page by page as the run notes them.
class JsonEngineHealth : public ::testing::Test {
 protected:
  Session s;
  // Slot 2 becomes a JSON engine before its health is reset and its turn begun. A test that runs
  // several turns repeats these last two calls itself.
  void SetUp() override {
    s.engine_name[2] = "Wiby";
    s.engine_kind[2] = "json";
    s.engine_json[2] = "[].URL";
    reset_engine_health(s);
    begin_engine_turn(s, 2);
  }
  // One page with its answer, the hits the scan found in it.
  void page(const std::string& body, int hits, int status = 200) {
    // The total has to be read before this page's hits are added, because note_engine_page is
    // handed the count from before the page.
    const int before = s.engine_health[2].hits;
    // Body and status reach note_engine_page through the session, not as arguments, so both must
    // be set before the call.
    s.page_body = body;
    s.page_status = status;
    s.engine_health[2].hits += hits;
    note_engine_page(s, 2, before);
  }
};

TEST_F(JsonEngineHealth, AnAnswerThatCouldNotBeReadIsAVerdictOfItsOwn) {
  struct Case {
    const char* name;
    // The pages of one turn, in order. Several of them show how verdicts add up: a hit on one page
    // outweighs a cut answer on the next, while a cut answer is not made good by a readable one
    // without hits.
    std::vector<std::pair<std::string, int>> pages;  // answer, hits
    const char* health;
  };
  const Case cases[] = {
      {"cut off", {{R"([{"URL":"http://a.te)", 0}}, "answer unreadable"},
      {"no UTF-8", {{"[{\"URL\":\"http://a.test/\xfe\"}]", 0}}, "answer unreadable"},
      {"an HTML page that is no challenge",
       {{"<html><p>Service unavailable</p></html>", 0}},
       "answer unreadable"},
      {"read, but nothing at the path",
       {{R"({"results":[{"url":"http://a.test/"}]})", 0}},
       "markers matched nothing"},
      {"an empty list", {{"[]", 0}}, "markers matched nothing"},
      {"huge numbers only", {{"[1e999,-1e999]", 0}}, "markers matched nothing"},
      {"results on one page, a cut answer on the next",
       {{R"([{"URL":"http://a.test/"}])", 1}, {"[{", 0}},
       "ok"},
      {"a cut answer, then one with nothing", {{"[{", 0}, {"[]", 0}}, "answer unreadable"},
      {"a challenge page is blocked, not unreadable",
       {{"<div class=\"g-recaptcha\" data-sitekey=\"x\">", 0}},
       "blocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a fresh start, the hits or the unreadable mark of one case would colour the verdict
    // of the next.
    reset_engine_health(s);
    begin_engine_turn(s, 2);
    for (const auto& [body, hits] : c.pages) page(body, hits);
    end_engine_turn(s, 2);
    EXPECT_EQ(s.engine_health[2].health, c.health);
  }
  // A server error is no answer, whatever its body.
  reset_engine_health(s);
  begin_engine_turn(s, 2);
  page("<html>Internal error</html>", 0, 500);
  end_engine_turn(s, 2);
  EXPECT_EQ(s.engine_health[2].health, "no answer");
  // An unusable path is the row's fault, not the answer's.
  s.engine_json[2] = "[x]";
  reset_engine_health(s);
  begin_engine_turn(s, 2);
  // The reader reports an unusable path as not readable too. The answer here is valid JSON, so the
  // verdict shows that the two failures are told apart.
  page(R"([{"URL":"http://a.test/"}])", 0);
  end_engine_turn(s, 2);
  EXPECT_EQ(s.engine_health[2].health, "markers matched nothing");
}

TEST(JsonEngineVerdict, UnreadableStandsBelowBlockedAndNoAnswerAndAboveNothingFound) {
  // The fields are set by hand, and the unreadable mark stays on to the end, so each verdict below
  // shows what outranks it.
  EngineHealth h;
  h.searched = true;
  h.pages = 1;
  h.answered = true;
  h.unreadable = true;
  EXPECT_EQ(health_verdict(h), "answer unreadable");
  h.hits = 3;
  EXPECT_EQ(health_verdict(h), "ok");
  // The hits go back to 0 first, so that the blocked verdict is tested against the unreadable mark
  // alone.
  h.hits = 0;
  // In HTTP, 429 stands for too many requests, which counts as blocked even though the page was
  // answered.
  h.status = 429;
  EXPECT_EQ(health_verdict(h), "blocked");
  h.status = 0;
  h.answered = false;
  EXPECT_EQ(health_verdict(h), "no answer");
}

// Rows of a kind the program does not know.
class UnknownKinds : public ::testing::Test {
 protected:
  UnknownKinds() : display_(s_) {
    s_.settings = &store_;
    s_.display = &display_;
  }
  // Looks for the whole line among the recorded ones, so other messages and their order do not
  // matter.
  bool shown(const std::string& line) const {
    return std::find(display_.statuses.begin(), display_.statuses.end(), line) !=
           display_.statuses.end();
  }
  test::MemoryStore store_;
  Session s_;
  test::RecordingDisplay display_;
};

TEST_F(UnknownKinds, ARowOfAnUnknownKindStaysOffAndIsNamedWithItsValue) {
  // The full rows come first and single keys are changed afterwards, so a row differs from a
  // usable one only where the test says so. Section "web1" is slot 0.
  write_web_engine_rows(s_);
  store_.write("web1", "kind", "garbage");
  store_.write("web3", "kind", "JSON");  // letters do not matter
  store_.write("web2", "kind", "");      // none: html
  store_.write("web4", "urlh", "https://searx.home.test");
  store_.write("web4", "acti", "True");
  store_.write("web4", "kind", "xml\r\nX: 1");
  load_engines(s_, true);
  // The session keeps an unknown value for the messages, while a known one is brought to lower
  // case and an empty one becomes "html".
  EXPECT_EQ(s_.engine_kind[0], "garbage");
  EXPECT_EQ(s_.engine_kind[1], "html");
  EXPECT_EQ(s_.engine_kind[2], "json");
  EXPECT_FALSE(s_.List3.checked(0));  // its acti says True
  EXPECT_TRUE(s_.List3.checked(1));
  EXPECT_TRUE(s_.List3.checked(2));
  // This row has an address and its flag says True, so the kind is what keeps it off.
  EXPECT_FALSE(s_.List3.checked(3));
  EXPECT_FALSE(engine_ready(s_, 0));
  EXPECT_FALSE(engine_ready(s_, 3));
  EXPECT_TRUE(engine_ready(s_, 1));
  EXPECT_TRUE(shown("Engine web1 (Mojeek) stays off: unknown kind \"garbage\" (html or json)"))
      << ::testing::PrintToString(display_.statuses);
  EXPECT_TRUE(shown("Engine web4 (SearXNG) stays off: unknown kind \"xml??X: 1\" (html or json)"))
      << ::testing::PrintToString(display_.statuses);
  // A click does not switch it on.
  toggle_engine(s_, 0);
  EXPECT_FALSE(s_.List3.checked(0));
  // The health lines name it, before any turn and after.
  const std::vector<std::string> lines = engine_health_lines(s_);
  // No engine has had a turn yet, so only the two rows of unknown kind get a line; the usable ones
  // are left out.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "engine: Mojeek  pages: 0  hits: 0  status: none  health: off, unknown kind "
            "\"garbage\" (html or json)");
  EXPECT_EQ(lines[1],
            "engine: SearXNG  pages: 0  hits: 0  status: none  health: off, unknown kind "
            "\"xml??X: 1\" (html or json)");
  // A long value is cut.
  store_.write("web1", "kind", std::string(100, 'k'));
  // Of the 100 letters, the message shows the first 40 followed by three dots.
  load_engines(s_, true);
  EXPECT_TRUE(shown("Engine web1 (Mojeek) stays off: unknown kind \"" + std::string(40, 'k') +
                    "...\" (html or json)"));
  // Mended, the row is searched again.
  store_.write("web1", "kind", "html");
  load_engines(s_, true);
  EXPECT_TRUE(s_.List3.checked(0));
  EXPECT_TRUE(engine_ready(s_, 0));
  // The line that remains is that of web4, whose kind was not mended.
  EXPECT_EQ(engine_health_lines(s_).size(), 1u);
}

// An empty kind is turned into "html" for the web rows, but in the built-in table it stays empty
// and must not be taken for an unknown one.
TEST_F(UnknownKinds, TheBuiltInTableHasNoKindAndIsUntouched) {
  load_engines(s_, false);
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(s_.engine_kind[static_cast<size_t>(slot)], "");
  EXPECT_TRUE(engine_health_lines(s_).empty());
  // The load may show other messages, so each line is searched for the phrase instead of expecting
  // none at all.
  for (const std::string& line : display_.statuses)
    EXPECT_EQ(line.find("unknown kind"), std::string::npos) << line;
}

}  // namespace
}  // namespace wd
