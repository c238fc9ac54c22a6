/*
 * Tests the path's rights and kind before opening it, then scans the file's start for a
 * certificate block. The first check that fails gives the returned message. The scan decodes
 * nothing.
 */
#include "platform/ca_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace wd {

namespace {

constexpr size_t kCaScanBytes = 1024 * 1024;  // how much of a CA file is looked through

// A PEM certificate: its BEGIN line, base64 (and line ends) beginning as a DER sequence does
// ("M"), and its END line.
bool holds_pem_certificate(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  // A block that fails the test is passed over, so a good one after it still counts.
  for (size_t at = text.find(kBegin); at != std::string_view::npos;
       at = text.find(kBegin, at + 1)) {
    const size_t body = at + kBegin.size();
    const size_t end = text.find(kEnd, body);
    // With no END after this BEGIN, no later BEGIN can have one either.
    if (end == std::string_view::npos) return false;
    const std::string_view b64 = text.substr(body, end - body);
    const size_t first = b64.find_first_not_of(" \t\r\n");
    // A DER sequence starts with byte 0x30, whose top six bits, 12, are "M" in base64.
    if (first != std::string_view::npos && b64[first] == 'M' &&
        b64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="
                              " \t\r\n") == std::string_view::npos)
      return true;
  }
  return false;
}

}  // namespace

std::string ca_file_problem(const std::string& path) {
  if (::access(path.c_str(), R_OK) != 0) return "cannot read the CA file " + path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "cannot read the CA file " + path;
  if (S_ISDIR(st.st_mode)) return "the CA file " + path + " is a folder";
  if (!S_ISREG(st.st_mode)) return "the CA file " + path + " is not a regular file";
  // O_NONBLOCK keeps open from waiting for a writer if the path has become a pipe since stat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "cannot read the CA file " + path;
  std::string text(kCaScanBytes, '\0');
  size_t got = 0;
  // A read may give less than asked, so it repeats until the buffer is full or nothing more comes.
  for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  ::close(fd);
  text.resize(got);
  if (!holds_pem_certificate(text))
    return "the CA file " + path +
           " holds no PEM certificate (-----BEGIN CERTIFICATE----- in its first 1 MB)";
  return {};
}

}  // namespace wd
