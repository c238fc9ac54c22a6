/*
 * Makes short-lived test certificates by running openssl as a child process and waiting for it.
 * The constructor creates a self-signed authority; issue() then makes a key and a signing request
 * and has the authority sign it. A failed command sets error_, which is not cleared again, so ok()
 * stays false and later issue() calls return at once.
 */
#include "support/test_ca.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_dir.h"

extern char** environ;

namespace wd::test {

bool TestCa::available() { return access(kOpensslBinary, X_OK) == 0; }

TestCa::TestCa(const std::string& dir, const std::string& name) : dir_(dir), name_(name) {
  if (!available()) {
    error_ = std::string(kOpensslBinary) + " is not installed";
    return;
  }
  // The key is left unencrypted, as nobody could answer a passphrase prompt. CA:TRUE and
  // keyCertSign let verifiers accept this certificate as an issuer.
  run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", dir_ + "/" + name_ + ".key", "-out", ca_file(), "-days", "2", "-subj",
       "/CN=Wendrel test authority " + name_, "-addext", "basicConstraints=critical,CA:TRUE",
       "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

bool TestCa::issue(const std::string& file, const std::vector<std::string>& hosts) {
  if (!ok() || hosts.empty()) return false;
  const std::string base = dir_ + "/" + file;
  std::string names;
  // The hosts a.test and b.test become DNS:a.test,DNS:b.test.
  for (const std::string& h : hosts) names += (names.empty() ? "DNS:" : ",DNS:") + h;
  {
    std::ofstream ext(base + ".ext", std::ios::trunc);
    ext << "subjectAltName=" << names << "\nbasicConstraints=CA:FALSE\n"
        << "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n";
  }
  // Signing runs only if the request was made. The extensions come from the .ext file, which the
  // block above has closed and so flushed.
  bool done = run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=" + hosts[0]}) &&
              run({"x509", "-req", "-in", base + ".csr", "-CA", ca_file(), "-CAkey",
                   dir_ + "/" + name_ + ".key", "-CAcreateserial", "-out", base + ".pem", "-days",
                   "2", "-extfile", base + ".ext"});
  // nginx's workers may run as another user.
  chmod((base + ".key").c_str(), 0644);
  chmod((base + ".pem").c_str(), 0644);
  return done;
}

bool TestCa::run(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kOpensslBinary};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers refer into argv's strings, so argv must not change from here on.
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  const std::string log = dir_ + "/openssl.log";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // Truncating leaves only the latest command's output, which the error message quotes.
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, kOpensslBinary, &fa, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  // A failed spawn or wait, death by a signal and a nonzero exit status all count as failure.
  if (rc != 0 || waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    error_ = "openssl " + args[0] + " failed: " + read_file(log);
    return false;
  }
  return true;
}

}  // namespace wd::test
