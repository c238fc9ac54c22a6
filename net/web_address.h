// Addresses of today's web: a link text resolved as browsers resolve it (RFC 3986), against the
// page's <base href> when it has one, else against the page's own address.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

// The host of an http or https address in small letters and ":port" unless the port is the
// scheme's ("site.test:8443", "[::1]:8080", "site.test" for "http://Site.test:80/"), a user part
// dropped (WebUrl), and its scheme into scheme; both empty for any other address.
std::string web_authority(const std::string& url, std::string* scheme = nullptr);

// The character references of an attribute value decoded: &amp; &lt; &gt; &quot; &apos; &nbsp;
// and the numeric ones (&#38; &#x26;); any other "&" stays as it is.
std::string decode_references(const std::string& text);

// ref resolved against base (both as RFC 3986 reads them), the fragment dropped, the dot
// segments removed, the scheme in small letters and the empty path of an http or https
// address written "/". Empty when base has no scheme and ref none either.
std::string resolve_reference(const std::string& base, const std::string& ref);

// The absolute address of the text that follows a link attribute: quoted in double or single
// quotes, or unquoted up to a blank or ">". Empty for a link that is no page (javascript:,
// data:, tel:, mailto: and every other scheme but http, https and file); such a link's absolute
// address goes into other_scheme when given (cleared otherwise).
std::string resolve_web_link(const Session& s, const std::string& text,
                             std::string* other_scheme = nullptr);

// The same for the value of a link attribute as a tokenizer gives it: unquoted, its character
// references already decoded.
std::string resolve_web_value(const Session& s, const std::string& value,
                              std::string* other_scheme = nullptr);

}  // namespace wd
