// Fake engines of today's web for the window's tests, on one real nginx on loopback, each over
// TLS with a certificate of the test's own authority: the three that today's web searches first
// (www.mojeek.com, html.duckduckgo.com, wiby.me) answering their documented pages from
// tests/engines/fixtures, and an engine of the user's own (own.engine.test) whose result page
// marks each result with <a class="hit" href=.
#pragma once

#include <QByteArray>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/nginx.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace wd::test {

class FakeEngines {
 public:
  static constexpr const char* kHosts[] = {"www.mojeek.com", "html.duckduckgo.com", "wiby.me",
                                           "own.engine.test"};
  // The results of own.engine.test, in the order of its page.
  static constexpr const char* kOwnHits[] = {
      "http://first.hit.test/a.htm", "http://second.hit.test/b.htm", "http://third.hit.test/c.htm"};

  FakeEngines() {
    if (!Nginx::available() || !TestCa::available()) {
      error_ = "nginx or openssl is not installed";
      return;
    }
    TestCa ca(certs_.path(), "ca");
    if (!ca.ok() || !ca.issue("engines", {std::begin(kHosts), std::end(kHosts)})) {
      error_ = ca.error();
      return;
    }
    ca_file_ = ca.ca_file();
    auto server = [](const std::string& name, const std::string& body) {
      return "  server {\n    listen 127.0.0.1:@PORT0@ ssl http2;\n    server_name " + name +
             ";\n    ssl_certificate @DIR@/engines.pem;\n"
             "    ssl_certificate_key @DIR@/engines.key;\n    root @ROOT@/" +
             name + ";\n" + body + "  }\n";
    };
    NginxServers servers;
    servers.ports = 1;
    servers.blocks =
        server("www.mojeek.com",
               "    location = /search { default_type text/html;"
               " try_files /search-$arg_s.html =404; }\n") +
        server("html.duckduckgo.com",
               "    location = /html/ { default_type text/html; try_files /html.html =404; }\n") +
        server("wiby.me",
               "    location = /json/ { default_type application/json;"
               " try_files /json-$arg_p.json =404; }\n") +
        server("own.engine.test",
               "    location = /find { default_type text/html; try_files /find.html =404; }\n");
    for (const char* f : {"engines.pem", "engines.key"})
      servers.files.emplace_back(f, read_file(certs_.file(f)));
    web_ = std::make_unique<Nginx>(servers);
    if (!web_->running()) {
      error_ = web_->error();
      return;
    }
    const Nginx& w = *web_;
    w.write("www.mojeek.com/search-.html", fixture("mojeek_page1.html"));
    w.write("www.mojeek.com/search-10.html", fixture("mojeek_page2.html"));
    w.write("www.mojeek.com/search-20.html", fixture("mojeek_page3.html"));
    w.write("html.duckduckgo.com/html.html", fixture("duckduckgo.html"));
    w.write("wiby.me/json-.json", fixture("wiby.json"));
    w.write("wiby.me/json-2.json", fixture("wiby_page2.json"));
    std::string own = "<html><body><ol>";
    for (const char* hit : kOwnHits)
      own += std::string("<li><a class=\"hit\" href=\"") + hit + "\">" + hit + "</a></li>";
    w.write("own.engine.test/find.html", own + "</ol></body></html>");
  }

  const std::string& error() const { return error_; }
  const std::string& ca_file() const { return ca_file_; }
  Nginx& nginx() { return *web_; }
  // Every engine's host on port 443 to the fake, then every other host to a closed port.
  QByteArray connect_map() const {
    std::string out;
    for (const char* host : kHosts)
      out += std::string(host) + ":443:127.0.0.1:" + std::to_string(web_->port(0)) + ",";
    return QByteArray::fromStdString(out + "*:127.0.0.1:9");
  }

 private:
  static std::string fixture(const std::string& name) {
    const char* src = std::getenv("WENDREL_SOURCE_DIR");
    const std::string dir =
        src ? std::string(src) + "/tests/engines/fixtures"
            : (std::filesystem::path(__FILE__).parent_path() / "../engines/fixtures").string();
    return read_file(dir + "/" + name);
  }

  TempDir certs_;
  std::unique_ptr<Nginx> web_;
  std::string ca_file_;
  std::string error_;
};

}  // namespace wd::test
