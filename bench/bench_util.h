// What the benchmarks share: where the programs are, a figure read from wendrel-cli's JSON, the
// time since a start, and the 1,000-page site that the crawl benchmarks read.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/nginx.h"

namespace wd::bench {

// The benchmark lives in build/bench, the programs in build: WENDREL_BUILD_DIR says so to the
// helpers that start them, unless it is set already.
inline void set_build_dir(const char* argv0) {
  if (std::getenv("WENDREL_BUILD_DIR")) return;
  std::error_code ec;
  std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0);
  setenv("WENDREL_BUILD_DIR", self.parent_path().parent_path().c_str(), 1);
}

// The number after "key": in wendrel-cli's JSON; -1 when the key is not there.
inline int json_number(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\": ");
  return at == std::string::npos ? -1 : std::atoi(json.c_str() + at + key.size() + 4);
}

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The site of the crawl benchmarks: kPages pages under site/ of kHost, kLinksPerPage links each.
inline constexpr int kPages = 1000;
inline constexpr int kLinksPerPage = 20;
inline constexpr const char* kHost = "crawl.test";

inline std::string page_name(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "p%04d.htm", i);
  return buf;
}

// Page i links to i+1, i+51, i+101, ... (mod 1000): every page is reached from page 0, and
// most links lead to pages found before.
inline void write_site(const wd::test::Nginx& web) {
  for (int i = 0; i < kPages; ++i) {
    std::string body = "<html><head><title>Crawl " + std::to_string(i) + "</title></head><body>\n";
    for (int k = 0; k < kLinksPerPage; ++k) {
      const int to = (i + 1 + k * 50) % kPages;
      body += "<p><a href=\"" + page_name(to) + "\">to " + std::to_string(to) + "</a></p>\n";
    }
    body += "</body></html>\n";
    web.write("site/" + page_name(i), body);
  }
}

}  // namespace wd::bench
