// The real services of a session, owned in one place: the connect map, the three sockets, the
// transport of today's web and the clock. Both front ends build them here and take them out again
// here, in the one order that is safe; a next transport is chosen in make_socket alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/session.h"
#include "core/system_clock.h"
#include "net/connect_map.h"

namespace wd {

struct ServiceChoices {
  // Rules taken before WENDREL_CONNECT_TO's, so that a command line can override them.
  std::vector<std::string> connect_rules;
  Clock* clock = nullptr;  // a stand-in for the system clock (tests); nullptr: the system clock
};

class RealServices {
 public:
  // Builds the connect map: the choices' rules first, then WENDREL_CONNECT_TO's.
  explicit RealServices(ServiceChoices choices = {});
  // Detaches first.
  ~RealServices();
  RealServices(const RealServices&) = delete;
  RealServices& operator=(const RealServices&) = delete;

  // false when a rule of WENDREL_CONNECT_TO is malformed; the map keeps the rules before it.
  bool environment_understood() const { return environment_understood_; }
  const ConnectMap& connect_map() const { return map_; }
  // Extra PEM certificates that today's web trusts beside the system store, from the next
  // attach on; empty (the default): those of WENDREL_CA_FILE, when it is set.
  void set_ca_file(std::string ca_file) { ca_file_ = std::move(ca_file); }
  // The CA file the session keeps (web_ca_file, the stored option/cafile), trusted when neither
  // set_ca_file nor WENDREL_CA_FILE names one; empty: none. The file is checked first
  // (ca_file_problem): one that cannot be used is not, and its problem is given back (empty
  // when it can be). An attached session gets a transport of today's web that trusts it, with a
  // request engine of its own, when the choice changed.
  std::string use_ca_file(const std::string& ca_file);

  // Puts Socket1, Socket2, Socket3, the web transport and the clock into s. The sockets keep
  // references to s and to the map: s must be detached before it goes, and this object outlives
  // what it attached.
  void attach(Session& s);
  // Takes them out of the session again, the sockets first; nothing when none are attached.
  void detach();

 private:
  std::unique_ptr<Socket> make_socket(Session& s) const;
  std::unique_ptr<WebTransport> make_web_transport() const;

  ServiceChoices choices_;
  std::string ca_file_;
  std::string stored_ca_file_;  // use_ca_file's
  ConnectMap map_;
  bool environment_understood_ = true;
  SystemClock system_clock_;
  Session* session_ = nullptr;
};

}  // namespace wd
