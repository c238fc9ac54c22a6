// The connect map: which rules it takes, and which rule a host gets.
#include "net/connect_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace wd {
namespace {

// One rule text and what add should make of it. For a refused text the last three fields are
// fillers that the test doesn't read.
struct RuleCase {
  const char* text;
  bool ok;
  const char* host;
  const char* addr;
  int port;
};

class ConnectRuleParse : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ConnectRuleParse, TakesWellFormedRulesOnly) {
  const RuleCase& c = GetParam();
  ConnectMap map;
  EXPECT_EQ(map.add(c.text), c.ok) << c.text;
  // A refused rule must leave nothing half-entered in the map. There is no rule to compare then,
  // so the test ends here.
  if (!c.ok) {
    EXPECT_TRUE(map.empty());
    return;
  }
  ASSERT_EQ(map.rules().size(), 1u);
  EXPECT_EQ(map.rules()[0].host, c.host);
  EXPECT_EQ(map.rules()[0].addr, c.addr);
  EXPECT_EQ(map.rules()[0].port, c.port);
}

// Blanks around a rule are dropped, and so are the brackets that keep the colons of an IPv6
// address apart from those of the rule. The port must be a whole number from 1 to 65535: 0, 65536
// and "8o" mark the edges. An empty host or address is refused too.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConnectRuleParse,
    ::testing::Values(
        RuleCase{"www.example.com:127.0.0.1:8080", true, "www.example.com", "127.0.0.1", 8080},
        RuleCase{"*:127.0.0.1:9", true, "*", "127.0.0.1", 9},
        RuleCase{" host:127.0.0.1:80 ", true, "host", "127.0.0.1", 80},
        RuleCase{"v6:[::1]:81", true, "v6", "::1", 81},
        RuleCase{"host:127.0.0.1", false, "", "", 0}, RuleCase{"host:127.0.0.1:", false, "", "", 0},
        RuleCase{":127.0.0.1:80", false, "", "", 0}, RuleCase{"host::80", false, "", "", 0},
        RuleCase{"host:127.0.0.1:0", false, "", "", 0},
        RuleCase{"host:127.0.0.1:65536", false, "", "", 0},
        RuleCase{"host:127.0.0.1:8o", false, "", "", 0},
        // A name would need a lookup, which a rule exists to avoid.
        RuleCase{"host:localhost:80", false, "", "", 0}, RuleCase{"", false, "", "", 0}));

// Rules are tried in the order they were added, so a "*" hides everything behind it: "other" gets
// port 9 and never reaches its own rule with 1002. The blank after the first comma is no part of
// the next rule.
TEST(ConnectMap, FirstMatchWinsWithoutRegardToCase) {
  ConnectMap map;
  ASSERT_TRUE(map.add_list("Www.Host.org:127.0.0.1:1001, *:127.0.0.1:9,other:127.0.0.1:1002"));
  ASSERT_EQ(map.rules().size(), 3u);
  auto a = map.match("www.HOST.org");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->port, 1001);
  // "*" stands before "other", so it wins.
  auto b = map.match("other");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->port, 9);
  // A host is compared whole.
  EXPECT_EQ(map.match("www.host.org.evil")->port, 9);
}

// Neither the beginning of a rule's host nor an empty name counts as a match.
TEST(ConnectMap, UnmatchedHostHasNoRule) {
  ConnectMap map;
  EXPECT_FALSE(map.match("host"));
  ASSERT_TRUE(map.add("host:127.0.0.1:1001"));
  EXPECT_FALSE(map.match("hos"));
  EXPECT_FALSE(map.match(""));
}

// A false result does not mean that nothing was added: a and b are both in the map, in list order.
// An empty list is fine, although add refuses an empty rule.
TEST(ConnectMap, ListReportsAMalformedRuleButKeepsTheGoodOnes) {
  ConnectMap map;
  EXPECT_FALSE(map.add_list("a:127.0.0.1:1,broken,b:127.0.0.1:2,"));
  ASSERT_EQ(map.rules().size(), 2u);
  EXPECT_EQ(map.rules()[1].host, "b");
  EXPECT_TRUE(map.add_list(""));
}

TEST(ConnectMap, ReadsTheEnvironment) {
  const char* old = std::getenv("WENDREL_CONNECT_TO");
  // Copied into a string because the setenv calls below may make the pointer from getenv invalid.
  // The checks in this test are all EXPECT, so a failing one still reaches the restore at the end.
  std::string saved = old ? old : "";
  setenv("WENDREL_CONNECT_TO", "x:127.0.0.1:5,*:127.0.0.1:9", 1);
  ConnectMap map;
  EXPECT_TRUE(map.add_from_environment());
  EXPECT_EQ(map.match("X")->port, 5);
  EXPECT_EQ(map.match("y")->port, 9);
  setenv("WENDREL_CONNECT_TO", "nonsense", 1);
  ConnectMap bad;
  EXPECT_FALSE(bad.add_from_environment());
  // An unset variable is no error: the call succeeds and adds no rules. It is also the right state
  // to leave behind if the variable wasn't set before.
  unsetenv("WENDREL_CONNECT_TO");
  ConnectMap none;
  EXPECT_TRUE(none.add_from_environment());
  EXPECT_TRUE(none.empty());
  if (old) setenv("WENDREL_CONNECT_TO", saved.c_str(), 1);
}

// The four-part form names the port of HOST it routes; the three-part form routes port 80, and
// a "*" rule of three parts every port, so that a map's last rule catches https as well.
struct PortCase {
  const char* rules;
  const char* host;
  // The port that the connection asks for; routed_to is the port that the matching rule sends it
  // to.
  int host_port;
  int routed_to;  // 0: no rule
};

class ConnectMapPorts : public ::testing::TestWithParam<PortCase> {};

// A list that failed to parse could pass for "no rule" in the cases that expect none, so the parse
// is asserted first.
TEST_P(ConnectMapPorts, RoutesTheNamedPortOfTheHost) {
  const PortCase& c = GetParam();
  ConnectMap map;
  ASSERT_TRUE(map.add_list(c.rules)) << c.rules;
  auto rule = map.match(c.host, c.host_port);
  if (c.routed_to == 0) {
    EXPECT_FALSE(rule) << c.rules << " " << c.host << ":" << c.host_port;
  } else {
    ASSERT_TRUE(rule) << c.rules << " " << c.host << ":" << c.host_port;
    EXPECT_EQ(rule->port, c.routed_to);
    EXPECT_EQ(rule->addr, "127.0.0.1");
  }
}

// A rule whose host fits but whose port doesn't is passed over and the search goes on. For H on
// 443, the first h rule covers only port 80, so the second one answers with 8443. With a "*" rule
// behind it, the same request ends at port 9.
INSTANTIATE_TEST_SUITE_P(Rules, ConnectMapPorts,
                         ::testing::Values(PortCase{"h:443:127.0.0.1:8443", "h", 443, 8443},
                                           PortCase{"h:443:127.0.0.1:8443", "h", 80, 0},
                                           PortCase{"h:127.0.0.1:8080", "h", 80, 8080},
                                           PortCase{"h:127.0.0.1:8080", "h", 443, 0},
                                           PortCase{"h:127.0.0.1:8080,h:443:127.0.0.1:8443", "H",
                                                    443, 8443},
                                           PortCase{"h:127.0.0.1:8080,*:127.0.0.1:9", "h", 443, 9},
                                           PortCase{"*:127.0.0.1:9", "anything", 8443, 9},
                                           PortCase{"*:443:127.0.0.1:7", "anything", 443, 7},
                                           PortCase{"*:443:127.0.0.1:7", "anything", 80, 0},
                                           PortCase{"h:8443:[127.0.0.1]:1234", "h", 8443, 1234}));

TEST(ConnectMap, FourPartRulesAreCheckedLikeThreePartOnes) {
  for (const char* bad : {"h:0:127.0.0.1:1", "h:70000:127.0.0.1:1", "h:x:127.0.0.1:1",
                          "h:443:localhost:1", "h:443:127.0.0.1:0", "h:443::1"}) {
    // A new map for each text, so that the check for emptiness speaks of this text alone.
    ConnectMap map;
    EXPECT_FALSE(map.add(bad)) << bad;
    EXPECT_TRUE(map.empty()) << bad;
  }
  ConnectMap map;
  ASSERT_TRUE(map.add("v6:443:[::1]:8443"));
  EXPECT_EQ(map.rules()[0].addr, "::1");
  // The port being routed, 443, is kept apart from the port connected to, 8443.
  EXPECT_EQ(map.rules()[0].host_port, 443);
}

}  // namespace
}  // namespace wd
