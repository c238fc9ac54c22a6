// The connect map: rules that send a connection for a port of HOST to ADDR:PORT without a name
// lookup. HOST:ADDR:PORT routes port 80 of HOST; HOST:HPORT:ADDR:PORT routes port HPORT (443 for
// https). "*" matches every host, and a "*" rule of three parts every port too, so that a map
// ending in one sends no connection of any port anywhere else. The first matching rule wins;
// hosts are compared without regard to case. Read from WENDREL_CONNECT_TO (rules separated by
// commas) and settable in code (the CLI's --connect-to). An IPv6 address is written in brackets.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wd {

struct ConnectRule {
  std::string host;  // "*" for every host
  std::string addr;
  int port = 0;
  int host_port = 80;     // the port of HOST the rule routes
  bool any_port = false;  // a "*" rule of three parts: every port
};

class ConnectMap {
 public:
  // Adds one "HOST:ADDR:PORT" or "HOST:HPORT:ADDR:PORT" rule; false (and nothing added) when it
  // is not of that form.
  bool add(const std::string& rule);
  // Adds every comma-separated rule; false when one of them is malformed.
  bool add_list(const std::string& rules);
  // The environment's WENDREL_CONNECT_TO, when set.
  bool add_from_environment();
  // The rule for port host_port of host.
  std::optional<ConnectRule> match(const std::string& host, int host_port = 80) const;
  bool empty() const { return rules_.empty(); }
  const std::vector<ConnectRule>& rules() const { return rules_; }

 private:
  std::vector<ConnectRule> rules_;
};

}  // namespace wd
