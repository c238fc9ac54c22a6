#include "platform/real_services.h"

#include <cstdlib>

#include "net/posix_socket.h"
#include "web/curl_transport.h"

namespace wd {

RealServices::RealServices(ServiceChoices choices) : choices_(std::move(choices)) {
  for (const std::string& rule : choices_.connect_rules) map_.add(rule);
  environment_understood_ = map_.add_from_environment();
}

RealServices::~RealServices() { detach(); }

std::unique_ptr<Socket> RealServices::make_socket(Session& s) const {
  return make_posix_socket(s, map_);
}

std::unique_ptr<WebTransport> RealServices::make_web_transport() const {
  WebSettings settings;
  settings.ca_file = ca_file_;
  if (settings.ca_file.empty())
    if (const char* env = std::getenv("WENDREL_CA_FILE")) settings.ca_file = env;
  return make_curl_transport(map_, settings);
}

void RealServices::attach(Session& s) {
  detach();
  session_ = &s;
  s.Socket1 = make_socket(s);
  s.Socket2 = make_socket(s);
  s.Socket3 = make_socket(s);
  s.web = make_web_transport();
  s.clock = choices_.clock ? choices_.clock : &system_clock_;
}

void RealServices::detach() {
  if (!session_) return;
  Session& s = *session_;
  session_ = nullptr;
  s.Socket1.reset();
  s.Socket2.reset();
  s.Socket3.reset();
  s.web_requests.reset();  // its transfers end before their transport
  s.web.reset();
  s.clock = nullptr;
}

}  // namespace wd
