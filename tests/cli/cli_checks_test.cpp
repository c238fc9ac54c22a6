// What wendrel-cli refuses before it runs, and what it says where the user looks: a number
// outside what its box takes is a usage error that names the option and the range and saves
// nothing; a CA file must hold a PEM certificate; a box the store holds that cannot be used, and
// a certificate refused, are warned on standard error as well as in the log.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "gtest/gtest.h"
#include "platform/qt_settings_store.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/web_sites.h"

namespace wd::test {
namespace {

using std::chrono::seconds;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The store write_store makes, with the [option] keys given replaced.
void write_store_with(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& options) {
  write_store(path, {}, {});
  std::string text = read_file(path);
  for (const auto& [key, value] : options) {
    const std::string line = "\n" + key + "=";
    const size_t at = text.find(line);
    if (at == std::string::npos) {
      text.insert(text.find('\n') + 1, key + "=" + value + "\n");
    } else {
      const size_t end = text.find('\n', at + 1);
      text.replace(at + line.size(), end - at - line.size(), value);
    }
  }
  std::ofstream(path, std::ios::trunc) << text;
}

constexpr const char* kRangeKeys[] = {"maxhits", "maxhost", "maxhost_prio", "lengte",
                                      "port",    "delay",   "web"};

struct NumberCase {
  std::vector<std::string> options;  // before save
  int exit_code;
  std::string err;              // the whole of standard error when refused
  const char* key = nullptr;    // accepted: the store key save wrote
  const char* saved = nullptr;  // and its value
};

TEST(CliChecks, ANumberOutsideItsRangeIsAUsageErrorAndNothingIsSaved) {
  const std::string classic_host =
      "is not a whole number from 0 to 32767 (to 2147483647 with --web)";
  const std::vector<NumberCase> cases = {
      {{"--maxhits", "-5"}, 2, "option --maxhits: '-5' is not a whole number from 1 to 32767"},
      {{"--maxhits", "99999999999"},
       2,
       "option --maxhits: '99999999999' is not a whole number from 1 to 32767"},
      {{"--maxhits", "99999999999999999999999"},
       2,
       "option --maxhits: '99999999999999999999999' is not a whole number from 1 to 32767"},
      {{"--maxhits", "0"}, 2, "option --maxhits: '0' is not a whole number from 1 to 32767"},
      {{"--maxhits", "32768"},
       2,
       "option --maxhits: '32768' is not a whole number from 1 to 32767"},
      {{"--maxhits", "abc"}, 2, "option --maxhits: 'abc' is not a whole number from 1 to 32767"},
      {{"--maxhits", "+5"}, 2, "option --maxhits: '+5' is not a whole number from 1 to 32767"},
      {{"--maxhits", " 5"}, 2, "option --maxhits: ' 5' is not a whole number from 1 to 32767"},
      {{"--maxhits", "5.0"}, 2, "option --maxhits: '5.0' is not a whole number from 1 to 32767"},
      {{"--maxhits", ""}, 2, "option --maxhits: '' is not a whole number from 1 to 32767"},
      {{"--maxhits", "32767"}, 0, "", "maxhits", "32767"},
      {{"--maxhits", "1"}, 0, "", "maxhits", "1"},
      {{"--maxhost", "abc"}, 2, "option --maxhost: 'abc' " + classic_host},
      {{"--maxhost", "-1"}, 2, "option --maxhost: '-1' " + classic_host},
      {{"--maxhost-prio", "-1"}, 2, "option --maxhost-prio: '-1' " + classic_host},
      {{"--maxhost-prio", ""}, 2, "option --maxhost-prio: '' " + classic_host},
      // The classic mode reads an Integer, today's web a long: the mode the run uses decides,
      // the last --web or --no-web of the line, else the store's.
      {{"--maxhost", "40000"}, 2, "option --maxhost: '40000' " + classic_host},
      {{"--web", "--maxhost", "40000", "--no-web"}, 2, "option --maxhost: '40000' " + classic_host},
      {{"--web", "--maxhost-prio", "32768", "--no-web"},
       2,
       "option --maxhost-prio: '32768' " + classic_host},
      {{"--maxhost", "32767"}, 0, "", "maxhost", "32767"},
      {{"--maxhost", "0"}, 0, "", "maxhost", "0"},
      {{"--web", "--maxhost", "40000"}, 0, "", "maxhost", "40000"},
      {{"--maxhost", "2147483647", "--web"}, 0, "", "maxhost", "2147483647"},
      {{"--web", "--maxhost", "2147483648"}, 2, "option --maxhost: '2147483648' " + classic_host},
      {{"--compare-length", "-1"},
       2,
       "option --compare-length: '-1' is not a whole number from 0 to 2147483647"},
      {{"--compare-length", "2147483648"},
       2,
       "option --compare-length: '2147483648' is not a whole number from 0 to 2147483647"},
      {{"--compare-length", "2147483647"}, 0, "", "lengte", "2147483647"},
      {{"--delay", "-1"}, 2, "option --delay: '-1' is not a whole number from 0 to 2147483647"},
      {{"--delay", "2147483648"},
       2,
       "option --delay: '2147483648' is not a whole number from 0 to 2147483647"},
      {{"--delay", "1.5"}, 2, "option --delay: '1.5' is not a whole number from 0 to 2147483647"},
      {{"--delay", "250"}, 0, "", "delay", "250"},
      {{"--delay", ""}, 0, "", "delay", ""},  // an empty box is no delay
      {{"--proxy-port", "0"}, 2, "option --proxy-port: '0' is not a whole number from 1 to 65535"},
      {{"--proxy-port", "65536"},
       2,
       "option --proxy-port: '65536' is not a whole number from 1 to 65535"},
      {{"--proxy-port", "http"},
       2,
       "option --proxy-port: 'http' is not a whole number from 1 to 65535"},
      {{"--proxy-port", "65535"}, 0, "", "port", "65535"},
      {{"--proxy-port", ""}, 0, "", "port", ""},
      {{"--per-host", "0"}, 2, "option --per-host: '0' is not a whole number from 1 to 1000"},
      {{"--in-flight", "1001"},
       2,
       "option --in-flight: '1001' is not a whole number from 1 to 1000"},
      // The first number out of range is the one told.
      {{"--delay", "-1", "--maxhits", "0"},
       2,
       "option --delay: '-1' is not a whole number from 0 to 2147483647"},
  };
  for (const NumberCase& c : cases) {
    const std::string line = ::testing::PrintToString(c.options);
    TempDir home;
    CliProcess cli(home);
    write_store_with(cli.store_file(), {{"delay", "7"}, {"port", "8080"}});
    std::vector<std::pair<std::string, std::string>> before;
    {
      QtSettingsStore store(cli.store_file());
      for (const char* key : kRangeKeys) before.emplace_back(key, store.read("option", key));
    }
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--quiet", "save"});
    CliResult r = cli.run(args);
    ASSERT_EQ(r.exit_code, c.exit_code) << line << ": " << r.err;
    QtSettingsStore store(cli.store_file());
    if (c.exit_code != 0) {
      EXPECT_EQ(r.err, "wendrel-cli: " + c.err + "\n") << line;
      for (const auto& [key, value] : before)
        EXPECT_EQ(store.read("option", key), value) << line << ": " << key << " was saved";
    } else {
      EXPECT_EQ(r.err, "") << line;
      EXPECT_EQ(store.read("option", c.key), c.saved) << line;
    }
  }
}

// The help says the range of each number, as the check takes it.
TEST(CliChecks, TheHelpNamesEachRange) {
  TempDir home;
  CliProcess cli(home);
  CliResult r = cli.run({"--help"});
  ASSERT_EQ(r.exit_code, 0);
  for (const char* entry : {"--maxhits N             Maximum hits per search engine (1..32767)",
                            "--maxhost N             Maximum links per host (0..32767; with --web "
                            "0..2147483647, 0 no limit)",
                            "--compare-length N      Compare length (0..2147483647)",
                            "--proxy-port PORT       Proxy port (1..65535, or empty)",
                            "two requests to one host (0..2147483647, or empty: none)"})
    EXPECT_TRUE(has(r.out, entry)) << entry << "\n" << r.out;
}

// A page of links for the runs that read the host limit.
std::string link_page() {
  std::string page = "<html><body>";
  for (int i = 0; i < 4; ++i)
    page += "<a href=\"http://site.test/p/" + std::to_string(i) + ".htm\">" + std::to_string(i) +
            "</a>";
  return page + "</body></html>";
}

struct StoredCase {
  const char* limit;  // what the store holds for the priority links per host
  bool web;
  bool quiet;
  const char* used;  // the end of the warning: the text and what is used; "" for none
};

// The page opened is scanned in priority mode: its links meet the priority limit.
TEST(CliChecks, ABoxTheStoreHoldsThatCannotBeUsedIsWarnedOnStandardError) {
  HttpServer server;
  server.set_page("/", answer("200 OK", link_page()));
  server.set_default(answer("404 Not Found", ""));
  const std::string label = "\"Maximum priority links per host\" cannot use ";
  const std::vector<StoredCase> cases = {
      {"abc", false, false, "\"abc\", using 10"},
      {"abc", true, false, "\"abc\", using 10"},
      // Past the Integer the classic mode reads: out of its range, the default is used.
      {"40000", false, false, "\"40000\", using 10"},
      {"40000", true, false, ""},  // today's web takes it
      {"-3", true, false, "\"-3\", using 10"},
      {"abc", false, true, ""},  // --quiet: in the log only
  };
  for (const StoredCase& c : cases) {
    const std::string what =
        std::string(c.limit) + (c.web ? " --web" : "") + (c.quiet ? " --quiet" : "");
    TempDir home;
    CliProcess cli(home, server.rule("site.test"));
    write_store_with(cli.store_file(), {{"maxhost_prio", c.limit}});
    std::vector<std::string> args = {c.web ? "--web" : "--no-web", "--no-follow", "--no-export",
                                     "--log", "log.txt"};
    if (c.quiet) args.push_back("--quiet");
    args.insert(args.end(), {"open", "http://site.test/"});
    CliResult r = cli.run(args, seconds(60));
    ASSERT_EQ(r.exit_code, 0) << what << ": " << r.err;
    const std::string log = read_file(cli.work() + "/log.txt");
    if (*c.used) {
      // Said once for that text of the box, on standard error as in the log.
      EXPECT_EQ(occurrences(r.err, "wendrel-cli: warning: " + label + c.used + "\n"), 1)
          << what << "\n"
          << r.err;
      EXPECT_EQ(occurrences(log, "\n" + label + c.used + "\n"), 1) << what << "\n" << log;
    } else {
      EXPECT_FALSE(has(r.err, "warning")) << what << "\n" << r.err;
    }
    if (c.quiet) {
      EXPECT_EQ(r.err, "") << what;
      EXPECT_TRUE(has(log, "\n" + label + "\"abc\", using 10\n")) << log;
    }
  }
}

struct CaCase {
  const char* name;
  std::string path;
  std::string err;  // the whole of standard error; "" when the file is taken
};

TEST(CliChecks, ACaFileMustBeARegularFileWithAPemCertificate) {
  if (!TestCa::available()) GTEST_SKIP() << "openssl missing";
  TempDir dir;
  TestCa ca(dir.path());
  ASSERT_TRUE(ca.ok()) << ca.error();
  const std::string cert = read_file(ca.ca_file());
  ASSERT_TRUE(has(cert, "-----BEGIN CERTIFICATE-----")) << cert;

  const std::string junk = dir.write("junk.pem", std::string(4096, 'x') + "\n");
  const std::string key_only = dir.write("key.pem", read_file(dir.path() + "/ca.key"));
  const std::string empty = dir.write("empty.pem", "");
  // The markers without a certificate between them, and a certificate cut before its end.
  const std::string hollow =
      dir.write("hollow.pem", "-----BEGIN CERTIFICATE-----\n*junk*\n-----END CERTIFICATE-----\n");
  const std::string cut = dir.write("cut.pem", cert.substr(0, cert.size() / 2));
  // A certificate past the first MB is not looked for.
  const std::string late = dir.write("late.pem", std::string(1024 * 1024, '#') + "\n" + cert);
  // A bundle: a comment, then the certificate.
  const std::string bundle = dir.write("bundle.pem", "# test authority\n" + cert);
  // A gigabyte of nothing, of which only the first MB is read.
  const std::string huge = dir.path() + "/huge.pem";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  std::filesystem::create_directory(dir.path() + "/folder");

  const std::string none =
      " holds no PEM certificate (-----BEGIN CERTIFICATE----- in its first 1 MB)";
  const std::vector<CaCase> cases = {
      {"a folder", dir.path() + "/folder", "the CA file " + dir.path() + "/folder is a folder"},
      {"a device", "/dev/zero", "the CA file /dev/zero is not a regular file"},
      {"junk", junk, "the CA file " + junk + none},
      {"a key", key_only, "the CA file " + key_only + none},
      {"empty", empty, "the CA file " + empty + none},
      {"hollow", hollow, "the CA file " + hollow + none},
      {"cut", cut, "the CA file " + cut + none},
      {"late", late, "the CA file " + late + none},
      {"a gigabyte", huge, "the CA file " + huge + none},
      {"missing", dir.path() + "/missing.pem",
       "cannot read the CA file " + dir.path() + "/missing.pem"},
      {"the test authority", ca.ca_file(), ""},
      {"a bundle", bundle, ""},
  };
  for (const CaCase& c : cases) {
    TempDir home;
    CliProcess cli(home);
    write_store(cli.store_file(), {}, {});
    CliResult r = cli.run({"--web", "--ca-file", c.path, "--quiet", "save"}, seconds(60));
    if (c.err.empty()) {
      EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
      EXPECT_EQ(r.err, "") << c.name;
    } else {
      EXPECT_EQ(r.exit_code, 2) << c.name;
      EXPECT_EQ(r.err, "wendrel-cli: " + c.err + "\n") << c.name;
    }
  }
}

// A certificate another authority signed: refused, and said on standard error beside the
// log's line, which names the host and why.
TEST(CliChecks, ARefusedCertificateIsWarnedOnStandardError) {
  if (!Nginx::available() || !TestCa::available()) GTEST_SKIP() << "nginx or openssl missing";
  WebSites sites;
  ASSERT_TRUE(sites.error().empty()) << sites.error();
  sites.nginx().write("a/index.html", "<a href=\"https://other.test/\">other</a>");
  for (bool quiet : {false, true}) {
    TempDir home;
    CliProcess cli(home, sites.rules());
    write_store(cli.store_file(), {}, {});
    std::vector<std::string> args = {"--web",       "--ca-file", sites.ca_file(),
                                     "--no-follow", "--check",   "--no-robots",
                                     "--no-export", "--log",     "log.txt"};
    if (quiet) args.push_back("--quiet");
    args.insert(args.end(), {"open", "https://a.test/"});
    CliResult r = cli.run(args, seconds(60));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string log = read_file(cli.work() + "/log.txt");
    const size_t at = log.find("Certificate not trusted: other.test (");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_GT(line.size(), std::string("Certificate not trusted: other.test ()").size()) << line;
    if (quiet)
      EXPECT_EQ(r.err, "");
    else
      EXPECT_TRUE(has(r.err, "wendrel-cli: warning: " + line + "\n")) << r.err;
  }
}

}  // namespace
}  // namespace wd::test
