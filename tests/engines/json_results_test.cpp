/*
 * Checks how addresses are picked out of a JSON answer by a path such as "web.results[].url". A
 * name steps into an object, "[]" goes through an array, and each text at the end of the path
 * becomes an address, in the order of the answer. The result keeps two outcomes apart: a readable
 * answer without addresses, and a failure, whose error text says whether the answer or the path
 * was at fault.
 */
#include "engines/json_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wd {
namespace {

using Addresses = std::vector<std::string>;

struct PathCase {
  const char* name;
  std::string answer;
  const char* path;
  Addresses addresses;
};

// A step that does not fit the value it meets is passed over without an error, so one odd entry
// does not cost the others. In the case with mixed values, five entries yield nothing and only the
// last gives its address.
TEST(JsonResults, APathReachesEveryAddressInOrder) {
  const PathCase cases[] = {
      {"array at the top",
       R"([{"URL":"http://a.test/","Title":"A"},{"URL":"http://b.test/","Snippet":"b"}])",
       "[].URL",
       {"http://a.test/", "http://b.test/"}},
      {"array under a name",
       R"({"query":"x","results":[{"url":"http://c.test/"},{"url":"http://d.test/"}]})",
       "results[].url",
       {"http://c.test/", "http://d.test/"}},
      {"two names deep",
       R"({"type":"search","web":{"type":"search","results":[{"url":"http://e.test/"}]}})",
       "web.results[].url",
       {"http://e.test/"}},
      {"arrays in arrays",
       R"({"pages":[[{"u":"http://f.test/"}],[{"u":"http://g.test/"}]]})",
       "pages[][].u",
       {"http://f.test/", "http://g.test/"}},
      {"an array of texts",
       R"({"urls":["http://h.test/","http://i.test/"]})",
       "urls[]",
       {"http://h.test/", "http://i.test/"}},
      {"values that are no text, and missing names, are passed over",
       R"({"results":[{"url":1},{"url":null},{"title":"no url"},{"url":["x"]},"flat",)"
       R"({"url":"http://j.test/"}]})",
       "results[].url",
       {"http://j.test/"}},
      {"a name asked of an array, or an array asked of an object",
       R"({"results":{"url":"http://k.test/"}})",
       "results[].url",
       {}},
      {"names are compared exactly", R"([{"url":"http://l.test/"}])", "[].URL", {}},
      {"no results", R"({"results":[]})", "results[].url", {}},
      {"text with escapes",
       R"([{"URL":"http:\/\/m.test\/a\u00e9"}])",
       "[].URL",
       {"http://m.test/a\xc3\xa9"}},
  };
  // The answer counts as readable in each case, even where the expected list is empty.
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    const JsonResults r = json_result_addresses(c.answer, c.path);
    EXPECT_TRUE(r.readable) << r.error;
    EXPECT_EQ(r.addresses, c.addresses);
  }
}

TEST(JsonResults, AnAnswerThatIsNoJsonGivesNoAddressAndSaysWhy) {
  const std::string deep_open(200000, '[');
  const std::string cases[] = {
      "",
      "<html><body>Too many requests</body></html>",
      R"({"results":[{"url":"http://a.test/"},{"url":"http://b.te)",  // cut off
      R"([{"URL":"http://a.test/"}] trailing)",
      "[{\"URL\":\"http://a.test/\xff\"}]",  // no UTF-8
      deep_open,                             // deep and never closed
  };
  for (const std::string& answer : cases) {
    // The trace is cut to 60 characters because one answer is 200000 brackets long.
    SCOPED_TRACE(answer.substr(0, 60));
    const JsonResults r = json_result_addresses(answer, "[].URL");
    EXPECT_FALSE(r.readable);
    EXPECT_TRUE(r.addresses.empty());
    EXPECT_NE(r.error.find("malformed JSON"), std::string::npos) << r.error;
  }
}

TEST(JsonResults, ADeeplyNestedAnswerIsReadWithoutExhaustingTheStack) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The first "[]" leads to another array, where the name "URL" finds no object, so the list stays
  // empty.
  const JsonResults r = json_result_addresses(deep, "[].URL");
  EXPECT_TRUE(r.readable);
  EXPECT_TRUE(r.addresses.empty());
}

TEST(JsonResults, AnUnusablePathGivesNoAddress) {
  for (const char* path :
       {"", ".", "results..url", "results[.url", "res]ults[].url", "a.", "[x]"}) {
    SCOPED_TRACE(path);
    // This answer is valid and holds an address, so the failure can come only from the path.
    const JsonResults r = json_result_addresses(R"({"results":[{"url":"http://a.test/"}]})", path);
    EXPECT_FALSE(r.readable);
    EXPECT_TRUE(r.addresses.empty());
    EXPECT_NE(r.error.find("JSON path"), std::string::npos);
  }
}

}  // namespace
}  // namespace wd
