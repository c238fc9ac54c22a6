#include "engines/engine_health.h"

#include <string>

#include "core/text.h"
#include "engines/json_results.h"
#include "engines/web_engines.h"

namespace wd {

namespace {

// What challenge pages carry in their tags (the fetch keeps tag texts only): the script and
// form addresses of the common bot checks, and the page classes of an engine's own check.
constexpr std::string_view kChallengeSigns[] = {
    "challenge-platform",  // a hosting network's browser check
    "cf-chl",              // its form and script names
    "cf-turnstile",        // its widget
    "g-recaptcha",         // a picture puzzle
    "h-captcha",           // another
    "captcha-delivery",    // a bot-protection service
    "anomaly-modal",       // DuckDuckGo's own check
    "challenge-form",      // and its form
};

// A header name or value with a line break or another control character in it would add
// header lines of its own to the request; such a header is not sent.
bool fits_one_header_line(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool is_json_engine(const Session& s, int slot) {
  return s.engine_kind[static_cast<size_t>(slot)] == "json";
}

}  // namespace

bool is_challenge_page(std::string_view text) {
  const std::string lc = lcase(text);
  for (std::string_view sign : kChallengeSigns)
    if (lc.find(sign) != std::string::npos) return true;
  return false;
}

std::string health_verdict(const EngineHealth& h) {
  if (h.status == 403 || h.status == 429 || h.challenged) return "blocked";
  if (!h.answered) return "no answer";
  if (h.hits == 0) return h.unreadable ? "answer unreadable" : "markers matched nothing";
  return "ok";
}

void reset_engine_health(Session& s) {
  s.engine_health.fill(EngineHealth{});
  s.show(Part::engines);
}

void begin_engine_turn(Session& s, int slot) {
  const size_t e = static_cast<size_t>(slot);
  s.engine_health[e].searched = true;
  s.engine_turn = slot;
  s.keep_page_body = is_json_engine(s, slot);
  s.page_body.clear();
  s.page_headers.clear();
  if (s.keep_page_body) s.page_headers.push_back("Accept: application/json");
  const std::string& head = s.engine_head[e];
  const std::string& key = s.engine_key[e];
  if (!head.empty() && !key.empty() && head.find(':') == std::string::npos &&
      head.find(' ') == std::string::npos && fits_one_header_line(head) &&
      fits_one_header_line(key))
    s.page_headers.push_back(head + ": " + key);
}

void end_engine_turn(Session& s, int slot) {
  EngineHealth& h = s.engine_health[static_cast<size_t>(slot)];
  h.health = health_verdict(h);
  s.show(Part::engines);
  s.engine_turn = -1;
  s.keep_page_body = false;
  s.page_body.clear();
  s.page_headers.clear();
}

void note_engine_page(Session& s, int slot, int hits_before) {
  EngineHealth& h = s.engine_health[static_cast<size_t>(slot)];
  ++h.pages;
  h.status = s.page_status;
  const std::string& text = is_json_engine(s, slot) ? s.page_body : s.sourceview;
  // Without a status (the one-line request) a page came back when it brought any text.
  const bool came_back =
      s.page_status != 0 ? (s.page_status >= 200 && s.page_status <= 299) : !text.empty();
  if (came_back) h.answered = true;
  // Only a page that gave no result is tested: a result page may name a check in its links.
  if (h.hits == hits_before && is_challenge_page(text)) h.challenged = true;
  // A JSON answer that came back and gave no result is read once more to tell an answer that
  // could not be read (cut off, no JSON, no UTF-8) from one whose path found nothing there.
  if (came_back && h.hits == hits_before && is_json_engine(s, slot)) {
    const JsonResults r = json_result_addresses(text, s.engine_json[static_cast<size_t>(slot)]);
    if (!r.readable && !r.path_unusable) h.unreadable = true;
  }
  h.health = health_verdict(h);
  s.show(Part::engines);
}

std::string looked_for_text(const Session& s, int slot) {
  if (slot < 0 || slot >= kEngineSlots) return {};
  const size_t i = static_cast<size_t>(slot);
  const bool json = is_json_engine(s, slot);
  std::string what = json ? s.engine_json[i] : s.engine_link[i];
  for (char& c : what)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (what.empty()) return json ? "no JSON path" : "no marker";
  return (json ? "JSON path " : "marker ") + what;
}

std::vector<std::string> engine_health_lines(const Session& s) {
  std::vector<std::string> lines;
  for (size_t e = 0; e < s.engine_health.size(); ++e) {
    const EngineHealth& h = s.engine_health[e];
    // A row that is off for a kind it cannot have is named whether it had a turn or not.
    if (!s.engine_name[e].empty() && !engine_kind_known(s, static_cast<int>(e))) {
      lines.push_back("engine: " + s.engine_name[e] +
                      "  pages: 0  hits: 0  status: none  health: off, " +
                      unknown_kind_text(s, static_cast<int>(e)));
      continue;
    }
    if (!h.searched) continue;
    lines.push_back("engine: " + s.engine_name[e] + "  pages: " + std::to_string(h.pages) +
                    "  hits: " + std::to_string(h.hits) +
                    "  status: " + (h.status ? std::to_string(h.status) : std::string("none")) +
                    "  health: " + h.health + " (looked for " +
                    looked_for_text(s, static_cast<int>(e)) + ")");
  }
  return lines;
}

}  // namespace wd
