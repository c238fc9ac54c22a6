/*
 * Generates an nginx configuration, spawns the server as a child process and polls its port until
 * a connection succeeds. The constructors prepare the folders and files first and then call
 * start(), which reports a failed launch through error_ instead of throwing. pid_ is set only once
 * the port has answered, so it tells both running() and stop() whether there is a child to deal
 * with. Because the workers may run as another user than the tests, modes are set explicitly on
 * what they must read.
 */
#include "support/nginx.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace wd::test {
namespace {

namespace fs = std::filesystem;

// Generous: a loaded two-core machine may take a while to start the workers.
constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopTimeout = std::chrono::seconds(10);
constexpr int kStartAttempts = 5;  // a free port can be taken between asking and listening

// mkdtemp overwrites the X's in tmpl with the name it chose, so tmpl is the real path afterwards.
// The folder starts as 0700, which would shut out workers running as another user.
std::string make_temp_dir(const char* stem) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  chmod(tmpl.c_str(), 0755);
  return tmpl;
}

// Binding to port 0 lets the kernel choose a port, which getsockname then reads back. The socket
// is closed before returning, so the port is only likely to be free and start() has to allow for
// losing it. Gives 0 on failure.
int free_loopback_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool port_accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// The unprivileged user nginx's workers take when the tests run as root.
std::string worker_user_line() {
  // Only a master running as root can switch its workers to another user; otherwise they keep the
  // tests' own user.
  if (geteuid() != 0) return "";
  const char* user = getpwnam("nobody") ? "nobody" : nullptr;
  if (!user) return "";
  const char* group = getgrnam("nogroup") ? "nogroup" : (getgrnam("nobody") ? "nobody" : nullptr);
  return std::string("user ") + user + (group ? std::string(" ") + group : "") + ";\n";
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, since it would match at every position
// and the loop would not end.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

std::string config(const std::string& dir, const std::string& docroot, int port,
                   const std::string& extra) {
  std::ostringstream c;
  // Staying in the foreground keeps the spawned pid that of the master, which is the process
  // reap() waits for and stop() signals.
  c << "daemon off;\n"
    << "master_process on;\n"
    << "worker_processes 1;\n"
    << worker_user_line() << "pid " << dir << "/nginx.pid;\n"
    << "error_log " << dir << "/error.log warn;\n"
    << "events { worker_connections 1024; }\n"
    << "http {\n"
    << "  log_format wendrel '$status $body_bytes_sent \"$request\"';\n"
    << "  access_log " << dir << "/access.log wendrel;\n"
    << "  client_body_temp_path " << dir << "/tmp/body;\n"
    << "  proxy_temp_path " << dir << "/tmp/proxy;\n"
    << "  fastcgi_temp_path " << dir << "/tmp/fastcgi;\n"
    << "  uwsgi_temp_path " << dir << "/tmp/uwsgi;\n"
    << "  scgi_temp_path " << dir << "/tmp/scgi;\n"
    << "  default_type text/html;\n"
    << "  sendfile on;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port << ";\n"
    << "    server_name localhost;\n"
    << "    root " << docroot << ";\n"
    << "    index index.htm index.html;\n"
    << "  }\n"
    << extra << "}\n";
  return c.str();
}

// Waits for the child to end, at most `timeout`; true when it was reaped.
bool reap(pid_t pid, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as ended. The deadline is
    // tested after this, so even a zero timeout checks once.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// Climbs from path to the temp folder, which is itself left alone: with /tmp as temp folder,
// /tmp/x/site changes /tmp/x/site and then /tmp/x. Both paths are canonical, so a symbolic link in
// either does not spoil the comparison.
void make_world_readable(const std::string& path) {
  std::error_code ec;
  fs::path tmp = fs::weakly_canonical(fs::temp_directory_path(), ec);
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  // Only folders inside the temp folder: never widen the rights of anything else.
  while (!p.empty() && p != tmp && p.string().rfind(tmp.string() + "/", 0) == 0) {
    struct stat st {};
    // The mode is only added to: 0700 becomes 0755, and bits already set, such as setgid, stay.
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      chmod(p.c_str(), (st.st_mode & 07777) | 0755);
    p = p.parent_path();
  }
}

bool Nginx::available() { return access(kNginxBinary, X_OK) == 0; }

Nginx::Nginx() : own_docroot_(true) {
  dir_ = make_temp_dir("wendrel-nginx");
  docroot_ = dir_ + "/site";
  fs::create_directories(docroot_);
  chmod(docroot_.c_str(), 0755);
  start();
}

Nginx::Nginx(NginxServers servers) : own_docroot_(true), servers_(std::move(servers)) {
  dir_ = make_temp_dir("wendrel-nginx");
  docroot_ = dir_ + "/site";
  fs::create_directories(docroot_);
  chmod(docroot_.c_str(), 0755);
  // These must exist before start(), because the extra blocks may name them and nginx loads files
  // such as certificates while it starts.
  for (const auto& [name, bytes] : servers_.files) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    chmod(path.c_str(), 0644);
  }
  start();
}

// The path is made absolute because nginx would resolve a relative root against its -p prefix.
// This folder lies outside dir_, so the destructor leaves it in place.
Nginx::Nginx(const std::string& docroot) : docroot_(fs::absolute(docroot).string()) {
  dir_ = make_temp_dir("wendrel-nginx");
  make_world_readable(docroot_);
  start();
}

Nginx::~Nginx() {
  // nginx must be gone before its folder is removed, or it could still be writing there.
  stop();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void Nginx::start() {
  if (!available()) {
    error_ = std::string(kNginxBinary) + " is not installed";
    return;
  }
  fs::create_directories(dir_ + "/tmp");
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    port_ = free_loopback_port();
    if (port_ == 0) continue;
    extra_.clear();
    // Every attempt starts again from the original blocks, where the placeholders are still
    // intact, and fills in newly chosen ports.
    std::string extra = servers_.blocks;
    for (int n = 0; n < servers_.ports; ++n) {
      extra_.push_back(free_loopback_port());
      extra = replaced(extra, "@PORT" + std::to_string(n) + "@", std::to_string(extra_.back()));
    }
    extra = replaced(replaced(extra, "@DIR@", dir_), "@ROOT@", docroot_);
    const std::string conf = dir_ + "/nginx.conf";
    std::ofstream(conf, std::ios::trunc) << config(dir_, docroot_, port_, extra);
    chmod(conf.c_str(), 0644);

    const std::string out = dir_ + "/stderr.log";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order they were added, so descriptor 1 already points at the log
    // when 2 is made a copy of it.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string prefix = dir_ + "/";
    std::string errlog = dir_ + "/error.log";
    // The -e option names the error log used before the configuration has been read, so early
    // failures also reach the message built below.
    std::vector<char*> argv = {const_cast<char*>(kNginxBinary),
                               const_cast<char*>("-p"),
                               prefix.data(),
                               const_cast<char*>("-c"),
                               const_cast<char*>(conf.c_str()),
                               const_cast<char*>("-e"),
                               errlog.data(),
                               nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, kNginxBinary, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      error_ = "posix_spawn of nginx failed";
      return;
    }

    auto until = std::chrono::steady_clock::now() + kStartTimeout;
    bool exited = false;
    while (std::chrono::steady_clock::now() < until) {
      int st = 0;
      // The child is checked before the port: if it has already exited after losing the port,
      // whatever program answers there is not taken for it.
      if (waitpid(pid, &st, WNOHANG) == pid) {
        exited = true;
        break;
      }
      if (port_accepts(port_)) {
        pid_ = pid;
        error_.clear();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After an exit the loop tries again with new ports, and this text remains if no later attempt
    // succeeds. The logs are kept between attempts, so it can include output from earlier ones.
    error_ = "nginx did not start: " + read_file(errlog) + read_file(out);
    if (!exited) {
      kill(pid, SIGKILL);
      reap(pid, kStopTimeout);
      return;  // hung rather than lost a race for the port: trying again will not help
    }
  }
}

void Nginx::stop() {
  // This guard matters because kill() treats 0 and -1 as process groups or every reachable
  // process, not as one child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);  // fast shutdown: the master ends its workers, then itself
  // The timeout applies to each signal separately, so a stubborn nginx can hold this up for about
  // 20 seconds.
  if (!reap(pid_, kStopTimeout)) {
    kill(pid_, SIGKILL);
    reap(pid_, kStopTimeout);
  }
  pid_ = -1;
}

std::string Nginx::write(const std::string& name, const std::string& bytes) const {
  fs::path p = fs::path(docroot_) / name;
  fs::create_directories(p.parent_path());
  // Opens the sub-folders from the innermost outwards and stops at the document root: for
  // a/b/x.htm that is a/b, then a.
  for (fs::path d = p.parent_path(); d.string().size() > docroot_.size(); d = d.parent_path())
    chmod(d.c_str(), 0755);
  {
    // The inner block closes the stream, so the bytes are written out before the mode is set and
    // the path is returned.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  chmod(p.c_str(), 0644);
  return p.string();
}

// nginx writes a request's line after its answer has gone out, so a client that has read the
// answer and ended may come before the line: the log is read until it stays the same for a
// moment (at most a second).
std::string Nginx::access_log() const {
  std::string log = read_file(dir_ + "/access.log");
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string again = read_file(dir_ + "/access.log");
    // Two equal reads 50 ms apart count as settled, also when both are empty, so a call takes at
    // least that long.
    if (again == log) break;
    log = std::move(again);
  }
  return log;
}

int Nginx::request_count() const {
  std::string log = access_log();
  int n = 0;
  // Counts line ends, so a last line still being written is left out.
  for (char c : log) n += c == '\n';
  return n;
}

std::string Nginx::route(const std::string& host) const {
  return host + ":127.0.0.1:" + std::to_string(port_);
}

}  // namespace wd::test
