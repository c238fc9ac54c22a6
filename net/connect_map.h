// The connect map: HOST:ADDR:PORT rules that send a connection for port 80 of HOST to ADDR:PORT
// without a name lookup. "*" matches every host; the first matching rule wins; hosts are
// compared without regard to case. Read from WENDREL_CONNECT_TO (rules separated by commas)
// and settable in code (the CLI's --connect-to).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wd {

struct ConnectRule {
  std::string host;  // "*" for every host
  std::string addr;
  int port = 0;
};

class ConnectMap {
 public:
  // Adds one "HOST:ADDR:PORT" rule; false (and nothing added) when it is not of that form.
  bool add(const std::string& rule);
  // Adds every comma-separated rule; false when one of them is malformed.
  bool add_list(const std::string& rules);
  // The environment's WENDREL_CONNECT_TO, when set.
  bool add_from_environment();
  std::optional<ConnectRule> match(const std::string& host) const;
  bool empty() const { return rules_.empty(); }
  const std::vector<ConnectRule>& rules() const { return rules_; }

 private:
  std::vector<ConnectRule> rules_;
};

}  // namespace wd
