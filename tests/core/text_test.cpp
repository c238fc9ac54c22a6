/*
 * Checks the text helpers that cut pieces out of a string and lower its case, with one table row
 * for each call. A row wraps its call in a function, and the loop at the end runs it and compares
 * the result. The rows share only one constant text, so they can be added or moved freely.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace wd {
namespace {

struct TextCase {
  // Only a label for failures. Nothing ties it to the call beside it, so change both together.
  const char* call;
  // Gives every row the same result type; the mid_view rows build a string from their view to fit
  // it.
  std::function<std::string()> result;
  std::string expected;
};

// Positions count from 1; a position before the text, a length of none or less, or a position
// past the end gives the empty text, and a length past the end takes what is there.
TEST(TextHelpers, CountFromOneAndStayInsideTheText) {
  // @ and [ are the neighbours of A to Z, and ` and { those of a to z, so a range that is off by
  // one shows up. Only Z and A may change. A hex escape runs on while hex digits follow, so the
  // character after \xD6 must not be one.
  const std::string latin1 = "\xC4\xD6Z@[Az`{";  // bytes around A-Z and two Latin-1 capitals
  // With LLONG_MAX as the length, adding the start position would overflow, yet the row still
  // expects the rest, "def". right with 5 of 6 characters begins at the second one. The zero byte
  // row gives its length of 3 explicitly, because a string built from the bare literal would end
  // at the zero.
  const TextCase cases[] = {
      {"mid(abcdef, 1, 3)", [] { return mid("abcdef", 1, 3); }, "abc"},
      {"mid(abcdef, 2, 1)", [] { return mid("abcdef", 2, 1); }, "b"},
      {"mid(abcdef, 6, 1)", [] { return mid("abcdef", 6, 1); }, "f"},
      {"mid(abcdef, 5, 9)", [] { return mid("abcdef", 5, 9); }, "ef"},
      {"mid(abcdef, 4, LLONG_MAX)", [] { return mid("abcdef", 4, LLONG_MAX); }, "def"},
      {"mid(abcdef, 7, 1)", [] { return mid("abcdef", 7, 1); }, ""},
      {"mid(abcdef, 0, 3)", [] { return mid("abcdef", 0, 3); }, ""},
      {"mid(abcdef, -1, 3)", [] { return mid("abcdef", -1, 3); }, ""},
      {"mid(abcdef, 2, 0)", [] { return mid("abcdef", 2, 0); }, ""},
      {"mid(abcdef, 2, -1)", [] { return mid("abcdef", 2, -1); }, ""},
      {"mid(empty, 1, 1)", [] { return mid("", 1, 1); }, ""},
      {"mid(abcdef, 3)", [] { return mid("abcdef", 3); }, "cdef"},
      {"mid(abcdef, 1)", [] { return mid("abcdef", 1); }, "abcdef"},
      {"mid(abcdef, 6)", [] { return mid("abcdef", 6); }, "f"},
      {"mid(abcdef, 7)", [] { return mid("abcdef", 7); }, ""},
      {"mid(abcdef, 0)", [] { return mid("abcdef", 0); }, ""},
      {"mid_view(abcdef, 2, 3)", [] { return std::string(mid_view("abcdef", 2, 3)); }, "bcd"},
      {"mid_view(abcdef, 5, 9)", [] { return std::string(mid_view("abcdef", 5, 9)); }, "ef"},
      {"mid_view(abcdef, 7, 1)", [] { return std::string(mid_view("abcdef", 7, 1)); }, ""},
      {"mid_view(abcdef, 0, 2)", [] { return std::string(mid_view("abcdef", 0, 2)); }, ""},
      {"mid_view(abcdef, 1, 0)", [] { return std::string(mid_view("abcdef", 1, 0)); }, ""},
      {"left(abcdef, 2)", [] { return left("abcdef", 2); }, "ab"},
      {"left(abcdef, 6)", [] { return left("abcdef", 6); }, "abcdef"},
      {"left(abcdef, 99)", [] { return left("abcdef", 99); }, "abcdef"},
      {"left(abcdef, 0)", [] { return left("abcdef", 0); }, ""},
      {"left(abcdef, -2)", [] { return left("abcdef", -2); }, ""},
      {"right(abcdef, 2)", [] { return right("abcdef", 2); }, "ef"},
      {"right(abcdef, 5)", [] { return right("abcdef", 5); }, "bcdef"},
      {"right(abcdef, 6)", [] { return right("abcdef", 6); }, "abcdef"},
      {"right(abcdef, 99)", [] { return right("abcdef", 99); }, "abcdef"},
      {"right(abcdef, 0)", [] { return right("abcdef", 0); }, ""},
      {"right(abcdef, -1)", [] { return right("abcdef", -1); }, ""},
      {"right(empty, 3)", [] { return right("", 3); }, ""},
      {"lcase(MiXeD 123)", [] { return lcase("MiXeD 123"); }, "mixed 123"},
      {"lcase(AZ)", [] { return lcase("AZ"); }, "az"},
      {"lcase(bytes around A-Z)", [&] { return lcase(latin1); }, "\xC4\xD6z@[az`{"},
      {"lcase(a zero byte)", [] { return lcase(std::string("A\0B", 3)); }, std::string("a\0b", 3)},
      {"lcase(empty)", [] { return lcase(""); }, ""},
  };
  // The latin1 row captures its text by reference, which holds because the calls run here, inside
  // the same test.
  for (const TextCase& c : cases) EXPECT_EQ(c.result(), c.expected) << c.call;
}

}  // namespace
}  // namespace wd
