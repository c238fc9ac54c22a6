// Address split and resolution: splits_url, resolve_link and the request line against the rules
// restated with the 0-based searches of std::string, on addresses and link texts of any bytes.
//
// Input: a byte of settings (a proxy or not), the current page's address (length first), the
// proxy port (length first), then the link text.
#include "net/address.h"

#include <cstdint>
#include <string>

#include "core/session.h"
#include "core/text.h"
#include "fuzz/fuzz_input.h"
#include "net/fetch.h"

namespace {

using wd::fuzz::expect;
using wd::fuzz::expect_equal;

struct Parts {
  std::string protocol, host, pad;
};

// A colon among the first ten characters ends the protocol, which takes two characters more.
// The host begins at the first character after that colon that is neither ":" nor "/" and runs
// to the next ":" or "/"; the path is at most 120 characters from there ("/" when nothing
// follows the host). For "file://" the host runs to the last "/" or "\" and the path is the
// file name after it.
Parts plain_split(const std::string& url) {
  Parts p;
  const size_t colon = url.substr(0, 10).find(':');
  size_t from = 0;
  if (colon != std::string::npos) {
    p.protocol = url.substr(0, colon + 3);
    from = colon + 1;
  }
  const size_t s = url.find_first_not_of(":/", from);
  if (p.protocol == "file://") {
    if (s == std::string::npos) return p;
    size_t e = url.find_last_of("/\\");
    if (e == std::string::npos || e < s) e = url.size() - 1;
    p.host = url.substr(s, e - s + 1);
    p.pad = url.substr(e + 1, 120);
    return p;
  }
  if (s == std::string::npos) {
    p.pad = "/";
    return p;
  }
  const size_t end = url.find_first_of(":/", s);
  p.host = url.substr(s, end == std::string::npos ? std::string::npos : end - s);
  p.pad = end == std::string::npos ? "/" : url.substr(end, 120);
  return p;
}

// A link text that opens with a double quote loses it and is cut to 120 characters; one that
// names no protocol of its own is glued to the current page's folder (to the page's address and
// a "/", which it keeps, when its last "/" is part of "http://host"); the address ends before
// the first blank, double quote, "<" or ">".
std::string plain_resolve(std::string& current_url, const std::string& text) {
  std::string work = !text.empty() && text[0] == '"' ? text.substr(1, 120) : text;
  auto opens = [&](const std::string& prefix) {
    return work.compare(0, prefix.size(), prefix) == 0;
  };
  const bool absolute = wd::lcase(work.substr(0, 7)) == "http://" || opens("file://") ||
                        opens("ftp://") || opens("gopher://") || opens("mailto://");
  if (!absolute) {
    const size_t slash = current_url.rfind('/');
    if (slash == std::string::npos || slash < 10) {
      current_url += '/';
      work = current_url + work;
    } else {
      work = current_url.substr(0, slash + 1) + work;
    }
  }
  return work.substr(0, work.find_first_of(" \"<>"));
}

std::string plain_encoded(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

void check_split(const std::string& url) {
  std::string protocol = "old", host = "old", pad = "old";
  wd::splits_url(url, protocol, host, pad);
  const Parts p = plain_split(url);
  expect_equal("protocol", p.protocol, protocol);
  expect_equal("host", p.host, host);
  expect_equal("path", p.pad, pad);
  expect(pad.size() <= wd::kMaxPad, "a path is never longer than 120");
  if (protocol != "file://")
    expect(host.find_first_of(":/") == std::string::npos, "host holds : or /");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wd::fuzz::Input in(data, size);
  const uint8_t settings = in.byte();
  const std::string current_url = in.text(80);
  const std::string proxy_port = in.text(8);
  const std::string text = in.rest();

  check_split(text);
  check_split(current_url);

  static wd::Session s;
  s.current_url = current_url;
  std::string plain_current = current_url;
  const std::string address = wd::resolve_link(s, text);
  expect_equal("resolved address", plain_resolve(plain_current, text), address);
  expect_equal("current page after resolving", plain_current, s.current_url);
  expect(address.find_first_of(" \"<>") == std::string::npos, "address holds a stop character");
  check_split(address);

  // The request line for the resolved address: one line, whatever bytes the address holds.
  std::string protocol, host, pad;
  wd::splits_url(address, protocol, host, pad);
  s.Textbox_proxyserver = settings & 1 ? "proxy.test" : "";
  s.Textbox_proxyport = proxy_port;
  const std::string line = wd::request_line(s, host, pad);
  const std::string expected =
      "GET " +
      (settings & 1 ? "http://" + plain_encoded(host) + ":" + plain_encoded(proxy_port) : "") +
      plain_encoded(pad) + "\r\n";
  expect_equal("request line", expected, line);
  for (size_t i = 0; i + 2 < line.size(); ++i)
    expect(static_cast<unsigned char>(line[i]) >= 32, "a control byte inside the request line");
  return 0;
}
