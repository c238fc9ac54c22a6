/*
 * Builds the connect map once, then puts three sockets on it and a clock into a session, and takes
 * them out again.
 */
#include "platform/services.h"

#include "net/posix_socket.h"

namespace wd {

RealServices::RealServices(ServiceChoices choices) : choices_(std::move(choices)) {
  for (const std::string& rule : choices_.connect_rules) map_.add(rule);
  environment_understood_ = map_.add_from_environment();
}

RealServices::~RealServices() { detach(); }

std::unique_ptr<Socket> RealServices::make_socket(Session& s) const {
  return make_posix_socket(s, map_);
}

void RealServices::attach(Session& s) {
  detach();
  // Set only after the detach above, which would otherwise empty the new session and leave the
  // former one's slots filled.
  session_ = &s;
  s.Socket1 = make_socket(s);
  s.Socket2 = make_socket(s);
  s.Socket3 = make_socket(s);
  s.clock = choices_.clock ? choices_.clock : &system_clock_;
}

void RealServices::detach() {
  if (!session_) return;
  Session& s = *session_;
  session_ = nullptr;
  s.Socket1.reset();
  s.Socket2.reset();
  s.Socket3.reset();
  s.clock = nullptr;
}

}  // namespace wd
