// Result addresses that an engine wraps in a redirect address of its own.
#pragma once

#include <string>
#include <string_view>

namespace wd {

// The real address inside a wrapped one. param names where it stands: a query parameter
// ("uddg" for "//duckduckgo.com/l/?uddg=https%3A%2F%2F...&rut=..."), or, when it begins with
// "/", a part of the path ("/RU=" for ".../RU=https%3a%2f%2f.../RK=2/..."). The value is
// percent-decoded once. The address comes back unchanged when param is empty, when the address
// holds no such value, or when the value is no http or https address.
std::string unwrap_address(std::string_view address, std::string_view param);

// The text that follows a result marker, with its address unwrapped: a quoted address when one
// was unwrapped, else the text as it was.
std::string unwrap_link_text(std::string_view text, std::string_view param);

}  // namespace wd
