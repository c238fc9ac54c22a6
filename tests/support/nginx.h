// A real nginx on loopback for one test: its own configuration, logs and temp folders in a
// folder of its own, a free port on 127.0.0.1, stopped again by its pid when the fixture goes.
//
//   wd::test::Nginx web;                   // serves a document root of its own
//   web.write("index.htm", "<a href=a.htm>");
//   // ... route a host name to 127.0.0.1:web.port() with the connect map ...
//
// nginx answers the one-line request "GET /path" CR LF with the body only, which is what the
// fetcher sends. Files may be written before or after the start: nginx reads them per request.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace wd::test {

inline constexpr const char* kNginxBinary = "/usr/sbin/nginx";

// More servers in the same nginx: their blocks inside its http block, on ports of their own.
// In the text, "@PORT0@", "@PORT1@", ... stand for the extra ports, "@DIR@" for the fixture's
// folder (where certificates may be copied first, see files) and "@ROOT@" for the document root.
struct NginxServers {
  std::string blocks;
  int ports = 0;
  // Files written into the fixture's folder before the start (name, bytes), readable by the
  // workers.
  std::vector<std::pair<std::string, std::string>> files;
};

class Nginx {
 public:
  // Serves a document root of the fixture's own (see docroot(), write()).
  Nginx();
  // Serves the given folder; it and everything written through write() is made readable by
  // nginx's workers, which run as another user when the tests run as root.
  explicit Nginx(const std::string& docroot);
  // Serves a document root of its own and the extra servers.
  explicit Nginx(NginxServers servers);
  ~Nginx();
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  // False when nginx is not installed or did not come up; error() then says why.
  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // Extra port n of NginxServers (0-based).
  int port(int n) const { return n >= 0 && n < static_cast<int>(extra_.size()) ? extra_[n] : 0; }
  const std::string& dir() const { return dir_; }
  const std::string& docroot() const { return docroot_; }

  // Writes a file of the site (creating sub-folders) readable by the workers; gives its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // The access log so far, one request per line: `<status> <bytes> "<request line>"`.
  std::string access_log() const;
  // The file the access log is written to, for a reader that follows it while it grows.
  std::string access_log_path() const { return dir_ + "/access.log"; }
  // How many requests the access log holds.
  int request_count() const;
  // A connect-map rule that routes host's port 80 to this server: "host:127.0.0.1:PORT".
  std::string route(const std::string& host) const;

  static bool available();

 private:
  void start();
  void stop();

  std::string dir_;      // configuration, pid, logs, temp folders
  std::string docroot_;  // the site
  bool own_docroot_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
  NginxServers servers_;
  std::vector<int> extra_;
};

// Makes a folder and the folders above it up to the temp folder readable and searchable by
// every user (a mkdtemp folder is 0700).
void make_world_readable(const std::string& path);

}  // namespace wd::test
