#include "cli/args.h"

#include <map>

#include "net/connect_map.h"

namespace wd::cli {

namespace {

struct OptionSpec {
  Setting::Kind kind;
  bool takes_text;
};

const std::map<std::string, OptionSpec>& setting_options() {
  static const std::map<std::string, OptionSpec> options = {
      {"--maxhits", {Setting::maxhits, true}},
      {"--maxhost", {Setting::maxhost, true}},
      {"--maxhost-prio", {Setting::maxhost_prio, true}},
      {"--compare-length", {Setting::compare_length, true}},
      {"--proxy", {Setting::proxy, true}},
      {"--proxy-port", {Setting::proxy_port, true}},
      {"--follow", {Setting::follow, false}},
      {"--no-follow", {Setting::no_follow, false}},
      {"--check", {Setting::check, false}},
      {"--stay-in-host", {Setting::stay_in_host, false}},
      {"--no-show-skipped", {Setting::no_show_skipped, false}},
      {"--text-search", {Setting::text_search, true}},
      {"--and", {Setting::and_terms, false}},
      {"--export-title", {Setting::export_title, false}},
      {"--export-meta", {Setting::export_meta, false}},
      {"--export-href", {Setting::export_href, false}},
      {"--export-img", {Setting::export_img, false}},
      {"--export-all", {Setting::export_all, false}},
      {"--no-auto-export", {Setting::no_auto_export, false}},
      {"--engine-on", {Setting::engine_on, true}},
      {"--engine-off", {Setting::engine_off, true}},
  };
  return options;
}

// A slot is written in decimal digits only: "3", not "+3" or " 3".
bool read_slot(const std::string& text, int& slot) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  slot = std::stoi(text);
  return slot <= kLastEngineSlot;
}

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> c = {{"search", Command::search},
                                                   {"multi", Command::multi},
                                                   {"open", Command::open},
                                                   {"read", Command::read},
                                                   {"save", Command::save}};
  return c;
}

}  // namespace

bool Arguments::auto_export() const {
  for (const Setting& s : settings)
    if (s.kind == Setting::no_auto_export) return false;
  return true;
}

ParseResult parse_arguments(const std::vector<std::string>& argv) {
  ParseResult r;
  Arguments& a = r.args;
  int text_terms = 0;
  size_t i = 1;
  auto fail = [&](std::string message) {
    r.error = std::move(message);
    return r;
  };

  // Options, up to the command word.
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    if (word.empty() || word[0] != '-') break;
    if (word == "--help" || word == "-h") {
      a.command = Command::help;
      return r;
    }
    if (word == "--version") {
      a.command = Command::version;
      return r;
    }
    auto next_text = [&](std::string& out) {
      if (i + 1 >= argv.size()) return false;
      out = argv[++i];
      return true;
    };
    if (word == "--no-export") {
      a.no_export = true;
    } else if (word == "--quiet") {
      a.quiet = true;
    } else if (word == "--json" || word == "--log" || word == "--connect-to") {
      std::string text;
      if (!next_text(text)) return fail("option " + word + " needs an argument");
      if (word == "--json") {
        if (text.empty()) return fail("option --json needs a file name (- for standard output)");
        a.json_path = text;
      } else if (word == "--log") {
        if (text.empty()) return fail("option --log needs a file name");
        a.log_path = text;
      } else {
        ConnectMap check;
        if (!check.add(text))
          return fail("malformed --connect-to rule '" + text + "' (expected HOST:ADDR:PORT)");
        a.connect_rules.push_back(text);
      }
    } else if (auto o = setting_options().find(word); o != setting_options().end()) {
      Setting s{o->second.kind, {}, 0};
      if (o->second.takes_text && !next_text(s.text))
        return fail("option " + word + " needs an argument");
      if (s.kind == Setting::engine_on || s.kind == Setting::engine_off) {
        if (!read_slot(s.text, s.slot))
          return fail("option " + word + ": slot '" + s.text + "' is outside 0..10");
      }
      if (s.kind == Setting::text_search && ++text_terms > kMaxTextSearchTerms)
        return fail("more than five --text-search terms");
      a.settings.push_back(std::move(s));
    } else {
      return fail("unknown option " + word);
    }
  }

  if (i >= argv.size()) return fail("no command given (search, multi, open, read or save)");
  auto c = commands().find(argv[i]);
  if (c == commands().end()) return fail("unknown command " + argv[i]);
  a.command = c->second;
  const std::string name = argv[i];
  a.texts.assign(argv.begin() + static_cast<long>(i) + 1, argv.end());

  switch (a.command) {
    case Command::search:
    case Command::open:
    case Command::read:
      if (a.texts.empty()) return fail("command " + name + " needs one argument");
      if (a.texts.size() > 1) return fail("command " + name + " takes one argument, not more");
      break;
    case Command::multi:
      if (a.texts.empty()) return fail("command multi needs at least one text");
      if (a.texts.size() > static_cast<size_t>(kMaxMultiTexts))
        return fail("command multi takes at most ten texts");
      break;
    case Command::save:
      if (!a.texts.empty()) return fail("command save takes no argument");
      break;
    default:
      break;
  }
  return r;
}

const char* usage_text() {
  return R"(Usage:
  wendrel-cli [OPTIONS] search TEXT       TEXT typed into the search box, then Search
  wendrel-cli [OPTIONS] multi TEXT...     up to ten texts in the multi-search boxes, then Multi
  wendrel-cli [OPTIONS] open ADDRESS      the Open dialog: ADDRESS typed into the address box
  wendrel-cli [OPTIONS] read FILE         the Open dialog: FILE double-clicked in its folder
  wendrel-cli [OPTIONS] save              start-up, apply the options, Save options
  wendrel-cli --help | --version

Options (applied in the order given, after start-up):
  --maxhits TEXT          Maximum hits per search engine
  --maxhost TEXT          Maximum links per host
  --maxhost-prio TEXT     Maximum priority links per host
  --compare-length TEXT   Compare length
  --proxy TEXT            Proxy server
  --proxy-port TEXT       Proxy port
  --follow, --no-follow   Follow links set / clear
  --check                 Check links
  --stay-in-host          Stay in host
  --no-show-skipped       Show skipped links clear
  --text-search TERM      a text to search for in the pages (up to five times)
  --and                   all terms must be found (default: any one)
  --export-title, --export-meta, --export-href, --export-img
                          the page information written to the report
  --export-all            report every link, not only the priority links
  --no-auto-export        no automatic export every five minutes
  --engine-on SLOT, --engine-off SLOT
                          search engine SLOT (0..10) active / inactive
  --connect-to HOST:ADDR:PORT
                          connect to ADDR:PORT for port 80 of HOST (* for every host);
                          repeatable, first match wins; then WENDREL_CONNECT_TO's rules
  --json FILE             write the tables as JSON to FILE (- for standard output)
  --log FILE              write every status line and launcher command to FILE
  --no-export             no Export at the end
  --quiet                 nothing on standard error but errors
)";
}

}  // namespace wd::cli
