// The sites of today's web for the end-to-end tests, on one real nginx on loopback:
//   a.test and b.test  one TLS port (HTTP/2), told apart by name, certificate of a test authority,
//                      gzip on; document roots ROOT/a and ROOT/b
//   a.test, b.test:80  a plain port that only redirects to https
//   other.test         TLS with a certificate another authority signed
// rules() routes every name and port there (the map's last rule is still the caller's).
#pragma once

#include <memory>
#include <string>

#include "support/nginx.h"
#include "support/temp_dir.h"

namespace wd::test {

class WebSites {
 public:
  WebSites();
  // Empty when the sites run; else why not (nginx or openssl missing, a failed start).
  const std::string& error() const { return error_; }
  // The test authority's certificate, to be trusted by the program.
  const std::string& ca_file() const { return ca_file_; }
  // Connect-map rules for the sites, comma-separated.
  std::string rules() const;
  Nginx& nginx() { return *web_; }

 private:
  TempDir certs_;
  std::unique_ptr<Nginx> web_;
  std::string ca_file_;
  std::string error_;
};

}  // namespace wd::test
