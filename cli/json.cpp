#include "cli/json.h"

#include <cstdio>
#include <set>

#include "core/numbers.h"
#include "core/text.h"
#include "net/web_fetch.h"
#include "net/web_url.h"
#include "run/open_commands.h"

namespace wd::cli {

namespace {

// Today's web: fase 2 followed the row (its mark), unless it was taken marked so that it is
// never fetched (a resource, a download).
bool followed(const Session& s, const std::string& text) {
  return !is_unscanned(text) && !s.web_never_followed.count(web_status_key(text));
}

std::string escaped_byte(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", b);
  return buf;
}

std::string json_or_null(const std::string& text) {
  return text.empty() ? std::string("null") : json_string(text);
}

}  // namespace

std::string uri_of(const Session& s, const std::string& address) {
  return s.web_mode ? percent_encode(web_status_key(address)) : address;
}

int web_row_status(const Session& s, const Entry& e) {
  auto it = s.web_status.find(web_status_key(e.text));
  if (it != s.web_status.end()) return it->second;
  // A row the check refused for its status says it, also where the check's answer was keyed
  // under another address.
  return e.reason == Reason::status ? e.status : 0;
}

namespace {

// An address percent-encoded with its escapes in capitals ("%c3" and "%C3" are one byte).
std::string uri_compared(const std::string& address) {
  std::string uri = percent_encode(address);
  for (size_t i = 0; i + 2 < uri.size(); ++i)
    if (uri[i] == '%')
      for (size_t k = i + 1; k <= i + 2; ++k)
        if (uri[k] >= 'a' && uri[k] <= 'f') uri[k] = static_cast<char>(uri[k] - 32);
  return uri;
}

}  // namespace

std::string web_row_final(const Session& s, const Entry& e) {
  auto it = s.web_final.find(web_status_key(e.text));
  if (it == s.web_final.end()) return std::string();
  const std::string final_uri = uri_compared(it->second);
  return final_uri == uri_compared(web_status_key(e.text)) ? std::string() : final_uri;
}

const Session::Redirect* web_redirect(const Session& s, const std::string& address) {
  if (!s.web_mode) return nullptr;
  auto it = s.web_redirects.find(web_status_key(address));
  return it == s.web_redirects.end() || it->second.hops <= 0 ? nullptr : &it->second;
}

int64_t permanent_redirects_of_sites(const Session& s, const std::vector<std::string>& sites) {
  std::set<std::string> hosts;
  for (const std::string& site : sites)
    if (auto url = WebUrl::parse(site)) hosts.insert(url->host());
  std::set<std::string> counted;
  for (const ListBox* table : {&s.listbox_links, &s.listbox_skipped})
    for (const Entry& e : table->entries) {
      const Session::Redirect* r = web_redirect(s, e.text);
      if (!r || !r->permanent) continue;
      const std::string key = web_status_key(e.text);
      auto url = WebUrl::parse(key);
      if (url && hosts.count(url->host())) counted.insert(key);
    }
  return static_cast<int64_t>(counted.size());
}

namespace {

// ", \"redirect\": {...}" for an address that was redirected; nothing for one that was not.
std::string redirect_member(const Session& s, const std::string& address) {
  const Session::Redirect* r = web_redirect(s, address);
  if (!r) return {};
  return ", \"redirect\": {\"to\": " + json_string(uri_of(s, r->to)) +
         ", \"hops\": " + std::to_string(r->hops) +
         ", \"permanent\": " + (r->permanent ? "true" : "false") + "}";
}

// The page a row or a broken link was found on, as the machine output writes it.
std::string found_on_uri(const Session& s, const std::string& page) {
  return s.web_mode && page != kStartPage ? percent_encode(page) : page;
}

// The reason of a row in words when the check found it; null for a rule's refusal or none.
std::string check_reason(const Session& s, Reason r, uint16_t status) {
  return found_by_check(r) ? json_string(reason_text(s, r, status)) : std::string("null");
}

// The reason of a row as the machine output writes it: today's web says every reason, the
// rules' too; the classic mode only what the check found.
std::string row_reason(const Session& s, const Entry& e) {
  if (s.web_mode) return reason_text(s, e);
  return found_by_check(e.reason) ? reason_text(e) : std::string();
}

void add_table(std::string& out, const char* key, Table which, const Session& s) {
  const ListBox& table = which == Table::links ? s.listbox_links : s.listbox_skipped;
  out += "  \"";
  out += key;
  out += "\": [";
  for (int i = 0; i < table.count(); ++i) {
    const Entry& e = table.entries[static_cast<size_t>(i)];
    out += i ? ",\n    " : "\n    ";
    out += "{\"url\": " + json_string(uri_of(s, e.text));
    // Today's web writes the address as a URI without the followed mark, and says beside it
    // whether fase 2 followed the row.
    if (s.web_mode)
      out += std::string(", \"followed\": ") + (followed(s, e.text) ? "true" : "false");
    out += std::string(", \"priority\": ") + (e.checked ? "true" : "false");
    // With today's web each link also says the last HTTP status seen for it (null: none).
    if (s.web_mode) {
      const int status = web_row_status(s, e);
      out += ", \"status\": " + (status ? std::to_string(status) : std::string("null"));
    }
    out += ", \"found_on\": " + json_or_null(found_on_uri(s, found_on(s, e))) +
           ", \"reason\": " + json_or_null(row_reason(s, e));
    // Today's web: the times the address was seen (a skipped row counts every sighting).
    if (s.web_mode) out += ", \"seen\": " + std::to_string(seen_count(s, which, e));
    out += redirect_member(s, e.text);
    out += "}";
  }
  out += table.count() ? "\n  ],\n" : "],\n";
}

// How each engine that had a turn fared; only for the today's-web rows.
void add_engines(std::string& out, const Session& s) {
  out += "  \"engines\": [";
  bool first = true;
  for (size_t e = 0; e < s.engine_health.size(); ++e) {
    const EngineHealth& h = s.engine_health[e];
    if (!h.searched) continue;
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += "{\"name\": " + json_string(s.engine_name[e]) +
           ", \"pages\": " + std::to_string(h.pages) + ", \"hits\": " + std::to_string(h.hits) +
           ", \"status\": " + (h.status ? std::to_string(h.status) : std::string("null")) +
           ", \"health\": " + json_string(h.health) + "}";
  }
  out += first ? "],\n" : "\n  ],\n";
}

void add_broken(std::string& out, const Session& s) {
  out += "  \"broken\": [";
  for (size_t i = 0; i < s.broken_links.size(); ++i) {
    const Session::Broken& b = s.broken_links[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"url\": " + json_string(uri_of(s, b.url)) +
           ", \"found_on\": " + json_or_null(found_on_uri(s, found_on(s, b.found_on))) +
           ", \"reason\": " + check_reason(s, b.reason, b.status) + redirect_member(s, b.url) + "}";
  }
  out += s.broken_links.empty() ? "],\n" : "\n  ],\n";
}

}  // namespace

std::string json_string(const std::string& bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += escaped_byte(c);
        } else if (size_t n = utf8_sequence(bytes, i); n == 0) {
          out += escaped_byte(c);
        } else {
          out.append(bytes, i, n);
          i += n;
          continue;
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

namespace {

// Today's web: whether the check read everything it came to, and which limits stopped it.
void add_limits(std::string& out, const Session& s, bool interrupted) {
  out += std::string("  \"complete\": ") + (s.run_limits.empty() ? "true" : "false") + ",\n";
  out += "  \"limits\": [";
  for (size_t i = 0; i < s.run_limits.size(); ++i) {
    const Session::Limit& l = s.run_limits[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"cause\": " + json_string(l.cause) + ", \"host\": " + json_string(l.host) +
           ", \"limit\": " + std::to_string(l.limit) + ", \"seen\": " + std::to_string(l.seen) +
           "}";
  }
  out += s.run_limits.empty() ? "],\n" : "\n  ],\n";
  out += std::string("  \"interrupted\": ") + (interrupted ? "true" : "false") + ",\n";
}

}  // namespace

std::string tables_json(const Session& s, const std::string& report, bool interrupted) {
  std::string out = "{\n";
  add_table(out, "selected", Table::links, s);
  add_table(out, "skipped", Table::skipped, s);
  add_broken(out, s);
  out += "  \"pages_count\": " + std::to_string(s.pages_count) + ",\n";
  out += "  \"links_count\": " + std::to_string(s.links_count) + ",\n";
  out += "  \"skipped_count\": " + std::to_string(s.skipped_count) + ",\n";
  out += "  \"hosts\": [";
  const int hosts = s.host_count < 0 ? 0 : s.host_count;
  for (int i = 1; i <= hosts && i <= kHostTableLast; ++i) {
    const size_t k = static_cast<size_t>(i);
    // The hits are kept as text; one that is no whole number counts as none.
    const long hits = read_long(s.host_hits[k]).value_or(0);
    out += i > 1 ? ",\n    " : "\n    ";
    out +=
        "{\"host\": " + json_string(s.host_table[k]) + ", \"hits\": " + std::to_string(hits) + "}";
  }
  out += hosts ? "\n  ],\n" : "],\n";
  out += std::string("  \"web\": ") + (s.web_mode ? "true" : "false") + ",\n";
  if (s.web_mode) add_limits(out, s, interrupted);
  if (s.engine_table == EngineTable::web) add_engines(out, s);
  out += "  \"status\": " + json_string(s.textbox_status) + ",\n";
  out += "  \"report\": " + (report.empty() ? std::string("null") : json_string(report)) + "\n";
  out += "}\n";
  return out;
}

// ---- CSV

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string tables_csv(const Session& s) {
  // Today's web adds its columns at the end; the others keep their places.
  std::string out = s.web_mode ? "table,url,priority,found_on,reason,status,followed,seen,final,"
                                 "redirect_to,redirect_hops,redirect_permanent\r\n"
                               : "table,url,priority,found_on,reason\r\n";
  auto rows = [&](const char* name, Table which, const ListBox& table) {
    for (const Entry& e : table.entries) {
      out += std::string(name) + "," + csv_field(uri_of(s, e.text)) + "," +
             (e.checked ? "true" : "false") + "," + csv_field(found_on_uri(s, found_on(s, e))) +
             "," + csv_field(row_reason(s, e));
      if (s.web_mode) {
        const int status = web_row_status(s, e);
        out += "," + (status ? std::to_string(status) : std::string()) + "," +
               (followed(s, e.text) ? "true" : "false") + "," +
               std::to_string(seen_count(s, which, e)) + "," + csv_field(web_row_final(s, e));
        const Session::Redirect* r = web_redirect(s, e.text);
        out += r ? "," + csv_field(uri_of(s, r->to)) + "," + std::to_string(r->hops) + "," +
                       (r->permanent ? "true" : "false")
                 : std::string(",,,");
      }
      out += "\r\n";
    }
  };
  rows("selected", Table::links, s.listbox_links);
  rows("skipped", Table::skipped, s.listbox_skipped);
  return out;
}

std::string broken_lines(const Session& s) {
  std::string out;
  for (const Session::Broken& b : s.broken_links)
    out += found_on(s, b.found_on) + " -> " + (s.web_mode ? web_status_key(b.url) : b.url) + " (" +
           reason_text(s, b.reason, b.status) + ")\n";
  return out;
}

}  // namespace wd::cli
