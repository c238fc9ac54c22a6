/*
 * Builds the certificates first, then the server blocks that use them, and starts one nginx with
 * both. Any failed step leaves its reason in error_ and ends the setup. rules() translates the
 * ports nginx was given into connect-map entries.
 */
#include "support/web_sites.h"

#include "support/test_ca.h"

namespace wd::test {

WebSites::WebSites() {
  if (!Nginx::available() || !TestCa::available()) {
    error_ = "nginx or openssl is not installed";
    return;
  }
  TestCa ca(certs_.path(), "ca");
  // The second authority is not in ca_file(), so a program that trusts only that file rejects
  // other.test.
  TestCa stranger(certs_.path(), "stranger");
  if (!ca.ok() || !stranger.ok() || !ca.issue("sites", {"a.test", "b.test"}) ||
      !stranger.issue("other", {"other.test"})) {
    error_ = ca.error() + stranger.error();
    return;
  }
  ca_file_ = ca.ca_file();
  NginxServers servers;
  servers.ports = 3;
  const std::string tls =
      "    listen 127.0.0.1:@PORT0@ ssl http2;\n"
      "    ssl_certificate @DIR@/sites.pem;\n"
      "    ssl_certificate_key @DIR@/sites.key;\n"
      "    gzip on;\n"
      "    gzip_min_length 1;\n";
  // $host carries no port, so the redirect leads to port 443, which rules() maps to the TLS port.
  servers.blocks =
      "  server {\n    server_name a.test;\n" + tls + "    root @ROOT@/a;\n  }\n" +
      "  server {\n    server_name b.test;\n" + tls + "    root @ROOT@/b;\n  }\n" +
      "  server {\n    listen 127.0.0.1:@PORT1@;\n    server_name _;\n"
      "    return 301 https://$host$request_uri;\n  }\n"
      "  server {\n    listen 127.0.0.1:@PORT2@ ssl;\n    server_name other.test;\n"
      "    ssl_certificate @DIR@/other.pem;\n    ssl_certificate_key @DIR@/other.key;\n"
      "    root @ROOT@/a;\n  }\n";
  // The bytes are copied into nginx's own folder, where @DIR@ points.
  for (const char* f : {"sites.pem", "sites.key", "other.pem", "other.key"})
    servers.files.emplace_back(f, read_file(certs_.file(f)));
  web_ = std::make_unique<Nginx>(servers);
  if (!web_->running()) error_ = web_->error();
}

std::string WebSites::rules() const {
  // Without a server there are no ports to name, so the rules are empty.
  if (!web_) return {};
  const std::string tls = std::to_string(web_->port(0));
  const std::string plain = std::to_string(web_->port(1));
  return "a.test:443:127.0.0.1:" + tls + ",b.test:443:127.0.0.1:" + tls +
         ",a.test:127.0.0.1:" + plain + ",b.test:127.0.0.1:" + plain +
         ",other.test:443:127.0.0.1:" + std::to_string(web_->port(2));
}

}  // namespace wd::test
