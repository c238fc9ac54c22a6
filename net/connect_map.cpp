/*
 * Parses connect rules from text and finds the one that applies to a host and port. Lists and the
 * environment variable are cut into single rules that go through add, which appends to rules_ only
 * once each part has passed its check. match walks rules_ in the order of adding, so earlier rules
 * take precedence.
 */
#include "net/connect_map.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "core/text.h"

namespace wd {

namespace {

std::string trim(const std::string& t) {
  size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = t.find_last_not_of(" \t");
  return t.substr(b, e - b + 1);
}

// Only numeric addresses: a rule exists so that no name is looked up.
bool numeric_address(const std::string& addr) {
  unsigned char buf[16];
  return inet_pton(AF_INET, addr.c_str(), buf) == 1 || inet_pton(AF_INET6, addr.c_str(), buf) == 1;
}

// A port number 1..65535, digits only.
bool port_number(const std::string& text, int& port) {
  // Five digits at most keep atoi from overflowing; 99999 gets through here and fails the range
  // test.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::atoi(text.c_str());
  return port >= 1 && port <= 65535;
}

std::string unbracketed(const std::string& addr) {
  if (addr.size() >= 2 && addr.front() == '[' && addr.back() == ']')
    return addr.substr(1, addr.size() - 2);
  return addr;
}

}  // namespace

bool ConnectMap::add(const std::string& text) {
  std::string rule = trim(text);
  // Cutting at the outermost colons leaves those of an IPv6 address in the middle: "h:[::1]:80"
  // gives "h", "[::1]" and "80".
  size_t first = rule.find(':');
  size_t last = rule.rfind(':');
  if (first == std::string::npos || first == 0 || last == first) return false;
  ConnectRule r;
  r.host = rule.substr(0, first);
  std::string middle = rule.substr(first + 1, last - first - 1);
  std::string port = rule.substr(last + 1);
  if (!port_number(port, r.port)) return false;
  r.addr = unbracketed(middle);
  if (numeric_address(r.addr)) {
    r.any_port = r.host == "*";
  } else {
    // HOST:HPORT:ADDR:PORT
    size_t colon = middle.find(':');
    if (colon == std::string::npos || !port_number(middle.substr(0, colon), r.host_port))
      return false;
    r.addr = unbracketed(middle.substr(colon + 1));
    if (!numeric_address(r.addr)) return false;
  }
  rules_.push_back(std::move(r));
  return true;
}

bool ConnectMap::add_list(const std::string& rules) {
  // A malformed item makes the result false, but the good ones around it stay added.
  bool ok = true;
  size_t start = 0;
  while (start <= rules.size()) {
    size_t comma = rules.find(',', start);
    if (comma == std::string::npos) comma = rules.size();
    std::string item = trim(rules.substr(start, comma - start));
    // An empty item (a trailing comma) is no rule at all, not a malformed one.
    if (!item.empty() && !add(item)) ok = false;
    start = comma + 1;
  }
  return ok;
}

bool ConnectMap::add_from_environment() {
  const char* env = std::getenv("WENDREL_CONNECT_TO");
  if (!env) return true;
  return add_list(env);
}

std::optional<ConnectRule> ConnectMap::match(const std::string& host, int host_port) const {
  std::string h = lcase(host);
  // The rule is returned as a copy, so a later add cannot invalidate it.
  for (const ConnectRule& r : rules_)
    if ((r.host == "*" || lcase(r.host) == h) && (r.any_port || r.host_port == host_port)) return r;
  return std::nullopt;
}

}  // namespace wd
