// Runs the built wendrel-cli as a child process: its own settings store and working folder in a
// temp folder, a connect map that always ends in a rule to a closed loopback port, standard
// output and error caught in files, and every wait bounded.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace wd::test {

inline std::string cli_binary() {
  const char* dir = std::getenv("WENDREL_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/wendrel-cli";
}

struct CliResult {
  int exit_code = -1;  // -1: killed after the timeout; 128 + n: ended by signal n
  std::string out;
  std::string err;
};

// One run of wendrel-cli in home: working folder home/work, settings store in home/config.
class CliProcess {
 public:
  // Rules routed before the closed port; a test never reaches another machine.
  explicit CliProcess(const TempDir& home, std::string connect_to = "")
      : home_(home.path()), connect_to_(std::move(connect_to)) {
    std::filesystem::create_directories(work());
  }
  ~CliProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  std::string work() const { return home_ + "/work"; }
  std::string config() const { return home_ + "/config"; }
  std::string store_file() const { return config() + "/wd/wd.conf"; }
  // Extra environment entries, "NAME=value".
  std::vector<std::string> extra_env;
  // When set, the XDG_CONFIG_HOME the child gets instead of config().
  std::string config_home;
  // Standard error on a pseudo terminal instead of a file; CliResult::err then holds what the
  // terminal received.
  bool stderr_on_terminal = false;

  void start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {cli_binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string map = connect_to_.empty() ? "" : connect_to_ + ",";
    map += "*:127.0.0.1:9";
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + (config_home.empty() ? config() : config_home), "HOME=" + home_,
        "WENDREL_CONNECT_TO=" + map, "PATH=/usr/bin:/bin"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const std::string out = home_ + "/stdout", err = home_ + "/stderr", dir = work();
    std::string terminal;
    if (stderr_on_terminal) {
      master_ = posix_openpt(O_RDWR | O_NOCTTY);
      if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
        terminal = ptsname(master_);
    }
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      if (chdir(dir.c_str()) != 0) _exit(126);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = terminal.empty() ? open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                               : open(terminal.c_str(), O_RDWR | O_NOCTTY);
      int n = open("/dev/null", O_RDONLY);
      if (o < 0 || e < 0 || n < 0) _exit(126);
      dup2(n, 0);
      dup2(o, 1);
      dup2(e, 2);
      execve(cargv[0], cargv.data(), cenv.data());
      _exit(127);
    }
  }

  void signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
  }

  // Waits for the end, at most timeout; a child still running then is killed.
  CliResult wait(std::chrono::seconds timeout = std::chrono::seconds(120)) {
    CliResult r;
    if (pid_ <= 0) return r;
    const auto until = std::chrono::steady_clock::now() + timeout;
    int st = 0;
    for (;;) {
      pid_t got = waitpid(pid_, &st, WNOHANG);
      if (got == pid_) {
        r.exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (std::chrono::steady_clock::now() >= until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    r.out = read_file(home_ + "/stdout");
    r.err = read_file(home_ + "/stderr");
    if (master_ >= 0) {
      // The child is gone; what it wrote waits in the terminal.
      fcntl(master_, F_SETFL, O_NONBLOCK);
      char buf[4096];
      r.err.clear();
      for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;)
        r.err.append(buf, static_cast<size_t>(n));
      close(master_);
      master_ = -1;
    }
    return r;
  }

  CliResult run(const std::vector<std::string>& args,
                std::chrono::seconds timeout = std::chrono::seconds(120)) {
    start(args);
    return wait(timeout);
  }

  // Polls a file of the working folder until it holds text (times times), at most timeout.
  bool wait_for_text(const std::string& file, const std::string& text, int times = 1,
                     std::chrono::seconds timeout = std::chrono::seconds(30)) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      const std::string content = read_file(work() + "/" + file);
      int found = 0;
      for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
        ++found;
      if (found >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  std::string home_;
  std::string connect_to_;
  pid_t pid_ = -1;
  int master_ = -1;
};

// A settings store of the test's own making, so that a run follows known priority and skip
// texts and no first-run readme is started.
inline void write_store(const std::string& path, const std::vector<std::string>& prio,
                        const std::vector<std::string>& skip,
                        const std::string& extra_sections = "") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::trunc);
  f << "[option]\nmaxhits=50\nmaxhost=5\nmaxhost_prio=10\nlengte=35\nproxy=\nport=\n";
  auto list = [&](const char* texts, const char* flags, const std::vector<std::string>& v) {
    f << "\n[" << texts << "]\n0=" << v.size() << "\n";
    for (size_t i = 0; i < v.size(); ++i) f << i + 1 << "=" << v[i] << "\n";
    f << "\n[" << flags << "]\n";
    for (size_t i = 0; i < v.size(); ++i) f << i + 1 << "=True\n";
  };
  list("prio", "a_prio", prio);
  list("not", "a_not", skip);
  f << extra_sections;
}

}  // namespace wd::test
