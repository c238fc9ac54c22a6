/*
 * Fills a session's service slots and empties them again, with at most one session attached at a
 * time. The constructor loads the connect map that the sockets and the web transport are then
 * built on. attach, detach and use_ca_file all work through session_, which is null while nothing
 * is attached.
 */
#include "platform/real_services.h"

#include <cstdlib>

#include "net/posix_socket.h"
#include "platform/ca_file.h"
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
  // The first name that is not empty wins: ca_file_, then the environment, then stored_ca_file_. A
  // variable set to an empty text therefore still falls through to the stored file.
  settings.ca_file = ca_file_;
  if (settings.ca_file.empty())
    if (const char* env = std::getenv("WENDREL_CA_FILE")) settings.ca_file = env;
  if (settings.ca_file.empty()) settings.ca_file = stored_ca_file_;
  return make_curl_transport(map_, settings);
}

std::string RealServices::use_ca_file(const std::string& ca_file) {
  std::string problem = ca_file.empty() ? std::string() : ca_file_problem(ca_file);
  const std::string before = stored_ca_file_;
  // A file with a problem also drops the one stored before, so the transport below may be rebuilt
  // without either.
  stored_ca_file_ = problem.empty() ? ca_file : std::string();
  if (session_ && stored_ca_file_ != before) {
    // The transfers of the request engine belong to the transport they were started on.
    session_->web_requests.reset();
    session_->web = make_web_transport();
  }
  return problem;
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
