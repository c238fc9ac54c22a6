// A certificate authority of the test's own, made with the openssl program in a folder: its
// certificate to trust (ca_file()), and server certificates it signs for given host names.
//
//   wd::test::TestCa ca(dir);                       // dir/ca.pem, dir/ca.key
//   ca.issue("site", {"a.test", "b.test"});         // dir/site.pem, dir/site.key
//
// Nothing of it is ever trusted by the system: a test names ca_file() to the program.
#pragma once

#include <string>
#include <vector>

namespace wd::test {

inline constexpr const char* kOpensslBinary = "/usr/bin/openssl";

class TestCa {
 public:
  // name: the authority's file names in dir (name.pem, name.key).
  explicit TestCa(const std::string& dir, const std::string& name = "ca");
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string ca_file() const { return dir_ + "/" + name_ + ".pem"; }
  // A certificate for hosts (the first is the common name) signed by this authority:
  // dir/file.pem and dir/file.key. false when openssl failed (error() says how).
  bool issue(const std::string& file, const std::vector<std::string>& hosts);

  static bool available();

 private:
  bool run(const std::vector<std::string>& args);

  std::string dir_;
  std::string name_;
  std::string error_;
};

}  // namespace wd::test
