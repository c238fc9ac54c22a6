/*
 * Plays a server from canned pages held in memory. The calls build on each other: set_host names
 * the site, open_connection connects only if it has pages, send_text selects the answer, and
 * receive_chunk hands it out from pos_ until at_end() is true. DripSocket's receive_chunk instead
 * yields one byte per call without end.
 */
#include "support/scripted_socket.h"

#include <algorithm>
#include <memory>

#include "core/session.h"
#include "core/text.h"

namespace wd::test {

ScriptedSocket& install_scripted_socket(Session& s) {
  auto owned = std::make_unique<ScriptedSocket>();
  // Moving the unique_ptr does not move the object, so this reference holds for as long as the
  // session keeps the socket.
  ScriptedSocket& net = *owned;
  s.Socket1 = std::move(owned);
  return net;
}

void ScriptedSocket::set_page(const std::string& host, const std::string& target,
                              std::string bytes) {
  pages_[lcase(host)][target] = std::move(bytes);
}

bool ScriptedSocket::set_host(const std::string& host) {
  host_ = lcase(host);
  // As the system's name lookup does: no name at all, or one that holds a NUL byte.
  return !host_.empty() && host_.find('\0') == std::string::npos;
}

void ScriptedSocket::open_connection() {
  connected_ = pages_.count(host_) > 0;
  sent_ = false;
  answer_.clear();
  pos_ = 0;
}

int ScriptedSocket::send_text(const std::string& text) {
  if (!connected_) return -1;
  std::string target = text;
  if (starts_with(target, "GET ")) target = target.substr(4);
  if (ends_with(target, "\r\n")) target.resize(target.size() - 2);
  requests.push_back(host_ + " " + target);
  const auto& site = pages_[host_];
  auto it = site.find(target);
  // The answer is a copy, so an on_request callback that changes the pages affects later requests
  // only.
  answer_ = it == site.end() ? std::string() : it->second;
  pos_ = 0;
  sent_ = true;
  if (on_request) on_request(host_, target);
  return static_cast<int>(text.size());
}

bool ScriptedSocket::at_end() { return !connected_ || !sent_ || pos_ >= answer_.size(); }

int ScriptedSocket::receive_chunk(std::string& chunk, int max) {
  chunk.clear();
  if (!connected_ || max <= 0) return -1;
  // A 600-byte answer with chunk_size 256 and max 1024 arrives as 256, 256 and 88 bytes.
  size_t n = std::min({static_cast<size_t>(max), chunk_size, answer_.size() - pos_});
  chunk = answer_.substr(pos_, n);
  pos_ += n;
  return static_cast<int>(n);
}

int DripSocket::receive_chunk(std::string& chunk, int max) {
  chunk.clear();
  if (!connected_ || max <= 0) return -1;
  ++receives;
  now_ += step_;
  chunk = "x";
  return 1;
}

void ScriptedSocket::close_connection() {
  connected_ = false;
  sent_ = false;
}

}  // namespace wd::test
