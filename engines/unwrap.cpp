#include "engines/unwrap.h"

#include <string>
#include <string_view>

#include "core/text.h"

namespace wd {

namespace {

// Bytes that would end or split the address where it is used next (a link text cut at a blank,
// a quote or a bracket; a request line) stay percent-encoded.
bool stays_encoded(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>';
}

std::string percent_decoded(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      const int hi = hex_digit(value[i + 1]), lo = hex_digit(value[i + 2]);
      if (hi >= 0 && lo >= 0) {
        const unsigned char c = static_cast<unsigned char>(hi * 16 + lo);
        if (stays_encoded(c)) {
          out.append(value.substr(i, 3));
        } else {
          out += static_cast<char>(c);
        }
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// The value of query parameter name: "&amp;" (the address as a page writes it in an attribute)
// separates parameters as "&" does.
bool query_value(std::string_view address, std::string_view name, std::string_view& value) {
  const size_t q = address.find('?');
  if (q == std::string_view::npos) return false;
  std::string_view query = address.substr(q + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    if (starts_with(part, "amp;")) part.remove_prefix(4);
    if (part.size() > name.size() && starts_with(part, name) && part[name.size()] == '=') {
      value = part.substr(name.size() + 1);
      return true;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

// The value of a path part that begins with marker ("/RU="), up to the next "/".
bool path_value(std::string_view address, std::string_view marker, std::string_view& value) {
  const size_t at = address.find(marker);
  if (at == std::string_view::npos) return false;
  value = address.substr(at + marker.size());
  value = value.substr(0, value.find_first_of("/?#"));
  return true;
}

bool is_web_address(std::string_view a) {
  const std::string head = lcase(a.substr(0, 8));
  return starts_with(head, "http://") || starts_with(head, "https://");
}

}  // namespace

std::string unwrap_address(std::string_view address, std::string_view param) {
  if (param.empty()) return std::string(address);
  std::string_view value;
  const bool found =
      param[0] == '/' ? path_value(address, param, value) : query_value(address, param, value);
  if (!found) return std::string(address);
  std::string real = percent_decoded(value);
  // A wrapped value that is no web address (a script, a local file) is not taken for one.
  if (!is_web_address(real)) return std::string(address);
  return real;
}

std::string unwrap_link_text(std::string_view text, std::string_view param) {
  std::string_view address = text;
  if (!address.empty() && (address[0] == '"' || address[0] == '\'')) address.remove_prefix(1);
  address = address.substr(0, address.find_first_of(" \"'<>"));
  std::string real = unwrap_address(address, param);
  if (real == address) return std::string(text);
  return "\"" + real + "\"";
}

}  // namespace wd
