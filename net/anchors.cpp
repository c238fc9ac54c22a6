#include "net/anchors.h"

#include <optional>

#include "core/text.h"
#include "net/modes.h"
#include "net/web_address.h"
#include "net/web_fetch.h"
#include "net/web_url.h"

namespace wd {

namespace {

// The bytes an address writes percent-encoded in its fragment: controls, blanks, the quote, "<",
// ">", "`" and every byte above 126.
bool encoded_in_fragment(unsigned char c) {
  return c < 0x21 || c > 0x7E || c == '"' || c == '<' || c == '>' || c == '`';
}

std::string fragment_as_written(const std::string& fragment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(fragment.size());
  for (char ch : fragment) {
    const auto c = static_cast<unsigned char>(ch);
    if (!encoded_in_fragment(c)) {
      out += ch;
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

// The top of the page, whatever ids it has.
bool names_the_top(const std::string& fragment) {
  return fragment.empty() || lcase(percent_decode(fragment_as_written(fragment))) == "top";
}

// The ids of the page address leads to, when the run read it: under its own address, or under
// the one its answer came from (after redirects).
const std::unordered_set<std::string>* page_ids_of(const Session& s, const std::string& address) {
  auto ids = s.web_page_ids.find(anchor_page_key(address));
  if (ids != s.web_page_ids.end()) return &ids->second;
  const std::string key = web_status_key(address);
  std::optional<std::string> final_url;
  if (auto f = s.web_final.find(key); f != s.web_final.end())
    final_url = f->second;
  else if (auto r = s.web_redirects.find(key); r != s.web_redirects.end())
    final_url = r->second.to;
  if (!final_url) return nullptr;
  ids = s.web_page_ids.find(anchor_page_key(*final_url));
  return ids != s.web_page_ids.end() ? &ids->second : nullptr;
}

}  // namespace

std::string anchor_page_key(const std::string& url) {
  const std::optional<WebUrl> parsed = WebUrl::parse(url);
  if (!parsed) return web_status_key(url);
  return parsed->site_key() + parsed->path_query();
}

bool link_fragment(std::string_view value, std::string& fragment) {
  const size_t hash = value.find('#');
  if (hash == std::string_view::npos) return false;
  fragment.clear();
  for (char c : value.substr(hash + 1))
    if (c != '\t' && c != '\n' && c != '\r') fragment += c;
  while (!fragment.empty() && (fragment.back() == ' ' || fragment.back() == '\f'))
    fragment.pop_back();
  // A browser takes the fragment directive (":~:text=..." and what follows) off first: it asks
  // for text on the page, not for an element.
  if (const size_t directive = fragment.find(":~:"); directive != std::string::npos)
    fragment.resize(directive);
  return true;
}

bool fragment_found(const std::unordered_set<std::string>& ids, const std::string& fragment) {
  if (fragment.empty()) return true;
  const std::string written = fragment_as_written(fragment);
  return ids.count(written) > 0 || ids.count(percent_decode(written)) > 0 ||
         names_the_top(fragment);
}

void note_page_anchors(Session& s, const PageLinks& links) {
  if (!mode(s).judges_anchors(s)) return;
  Session::FragmentLinks& kept = s.web_fragment_links;
  const std::string page = anchor_page_key(s.current_url);
  // An error page's ids are none of the page its address names.
  if (links.ids_known && s.page_status >= 200 && s.page_status <= 299)
    s.web_page_ids[page] = std::unordered_set<std::string>(links.ids.begin(), links.ids.end());
  uint32_t page_number = 0;  // given when the page has a link to keep
  std::string fragment;
  for (size_t i = 0; i < links.size(); ++i) {
    if (links.kind(i) != LinkKind::page) continue;  // a resource is never read as a page
    const std::string_view value = links.value(i);
    if (!link_fragment(value, fragment) || names_the_top(fragment)) continue;
    const std::string address = resolve_web_value(s, std::string(value));
    if (address.empty()) continue;
    auto [at, added] = kept.index.try_emplace(anchor_page_key(address) + "#" + fragment,
                                              static_cast<uint32_t>(kept.links.size()));
    if (added && kept.links.size() >= kMostFragmentLinks) {
      kept.index.erase(at);
      continue;
    }
    if (added) kept.links.push_back({address, fragment, s.scanning_page, 0});
    if (page_number == 0)
      page_number =
          kept.pages.try_emplace(page, static_cast<uint32_t>(kept.pages.size() + 1)).first->second;
    const uint64_t pair = (static_cast<uint64_t>(at->second) << 32) | page_number;
    // A link's first page is counted past the bound too: every link says at least one.
    if ((added || kept.seen.size() < kMostFragmentSightings) && kept.seen.insert(pair).second)
      ++kept.links[at->second].pages;
  }
}

void judge_anchors(Session& s) {
  if (!mode(s).judges_anchors(s)) return;
  // Multi judges after each search text: a link judged before takes the pages counted since.
  std::unordered_map<std::string, size_t> judged;
  for (size_t i = 0; i < s.broken_links.size(); ++i)
    if (s.broken_links[i].reason == Reason::anchor_not_found) judged[s.broken_links[i].url] = i;
  for (const Session::FragmentLink& link : s.web_fragment_links.links) {
    const std::unordered_set<std::string>* ids = page_ids_of(s, link.address);
    if (!ids || fragment_found(*ids, link.fragment)) continue;
    std::string url = link.address + "#" + link.fragment;
    if (auto at = judged.find(url); at != judged.end()) {
      s.broken_links[at->second].pages = link.pages;
      continue;
    }
    s.broken_index.insert(lcase(url));
    s.broken_links.push_back(
        {std::move(url), link.found_on, Reason::anchor_not_found, 0, link.pages});
  }
}

void anchors_run_begins(Session& s) {
  s.web_page_ids.clear();
  s.web_fragment_links = {};
}

}  // namespace wd
