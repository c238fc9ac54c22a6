#include "cli/cli.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cli/apply.h"
#include "cli/args.h"
#include "cli/engines.h"
#include "cli/interrupt.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/output.h"
#include "core/session.h"
#include "core/small_handlers.h"
#include "core/text.h"
#include "engines/engine_health.h"
#include "net/address.h"
#include "net/request_engine.h"
#include "net/web_fetch.h"
#include "platform/qt_settings_store.h"
#include "platform/real_services.h"
#include "report/report.h"
#include "report/site_report.h"
#include "run/open_commands.h"
#include "run/run.h"
#include "run/startup.h"

namespace wd::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kOutputFolder = "output";

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return code;
}

// The folder the reports go to, in the current folder: there and writable, or made now.
bool output_folder_usable(std::string& shown) {
  std::error_code ec;
  const fs::path p = fs::absolute(kOutputFolder, ec);
  shown = ec ? std::string(kOutputFolder) + "/" : p.string() + "/";
  if (fs::is_directory(p, ec)) return ::access(p.c_str(), W_OK | X_OK) == 0;
  if (fs::exists(p, ec)) return false;
  return fs::create_directory(p, ec);
}

// Checked before the run, so that a long run does not end in a file that cannot be written
// (the JSON or the CSV file).
// The file is created empty when it is missing, and written after the run.
bool json_file_usable(const std::string& path) {
  if (path == "-") return true;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool write_document(const std::string& path, const std::string& doc) {
  std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(doc.data(), 1, doc.size(), f) == doc.size();
  ok = (path == "-" ? std::fflush(f) == 0 : std::fclose(f) == 0) && ok;
  return ok;
}

// What check counts over its sites: each open begins a run that forgets the verdicts of the
// one before, so they are added up here before the next one begins.
struct CheckTally {
  int64_t checked = 0;              // links checked in the runs before
  int64_t redirected = 0;           // of them, those redirected at least once
  std::vector<std::string> unread;  // the addresses whose start page could not be read
  bool run_counted = false;         // the verdicts the session holds are added in already

  // The run's verdicts added in.
  void fold(const Session& s) {
    run_counted = true;
    checked += static_cast<int64_t>(s.web_verdicts.size());
    for (const auto& [url, verdict] : s.web_verdicts) {
      // Kept by the hops the transport followed, also when the last one gave no answer.
      auto r = s.web_redirects.find(url);
      if (r != s.web_redirects.end() && r->second.hops > 0) ++redirected;
    }
  }
  // The links checked so far, those of the run still open too.
  int64_t checked_now(const Session& s) const {
    return checked + (run_counted ? 0 : static_cast<int64_t>(s.web_verdicts.size()));
  }
};

ProgressFigures progress_figures(const Session& s, const CheckTally& tally) {
  ProgressFigures f;
  f.pages = s.pages_count;
  f.checked = tally.checked_now(s);
  f.broken = static_cast<int64_t>(s.broken_links.size());
  f.in_flight = s.web_requests ? s.web_requests->running() : 0;
  return f;
}

// check: open of each address in turn, until a Ctrl-C.
void check_sites(Session& s, const Arguments& a, Terminal& term, CheckTally& tally) {
  for (const std::string& address : a.texts) {
    if (interrupts_received() > 0) break;
    tally.run_counted = false;
    open_web_address(s, address);
    if (!s.start_failure.empty()) {
      tally.unread.push_back(address);
      term.error(std::string(kProgram) + ": cannot read " + address + ": " + s.start_failure);
    }
    tally.fold(s);
  }
}

// The command; kExitUnusable (its message shown) when a save could not be made durable.
int run_command(Session& s, const Arguments& a, Terminal& term, CheckTally& tally) {
  switch (a.command) {
    case Command::search:
      search_display_changed(s, a.texts[0]);
      search_command(s);
      break;
    case Command::multi:
      fill_multisearch(s, a.texts);
      if (s.Commandbutton_multisearch_visible) multi_command(s);
      break;
    case Command::open:
      open_web_address(s, a.texts[0]);
      break;
    case Command::check:
      check_sites(s, a, term, tally);
      break;
    case Command::read: {
      // The file list shows FILE's folder; FILE is double-clicked in it.
      std::error_code ec;
      fs::path file = fs::absolute(fs::path(a.texts[0]), ec).lexically_normal();
      if (ec) file = fs::path(a.texts[0]);
      if (!open_work_file(s, file.parent_path().string(), file.filename().string()))
        term.error(std::string(kProgram) + ": cannot read the file " + a.texts[0]);
      break;
    }
    case Command::engines: {
      // Listed or tried on standard output; nothing is exported.
      if (a.engine_test_slot < 0) {
        std::fputs(engine_listing(s).c_str(), stdout);
        break;
      }
      const std::string& text = a.engine_test_text.empty() ? kDefaultTestText : a.engine_test_text;
      const EngineTestReport rep = engine_test_report(s, a.engine_test_slot, text);
      std::fputs(rep.out.c_str(), stdout);
      std::fflush(stdout);
      if (!rep.err.empty()) term.error(std::string(kProgram) + ": " + rep.err);
      return rep.hits ? kExitOk : kExitNoHits;
    }
    case Command::save:
      if (!save_options(s)) {
        term.error(std::string(kProgram) + ": cannot write the settings store " +
                   s.settings->location());
        return kExitUnusable;
      }
      break;
    default:
      break;
  }
  return kExitOk;
}

// Today's web names itself at the end of the line; the classic mode's line is as it was.
std::string summary(const Session& s, const std::string& report) {
  return "report: " + (report.empty() ? std::string("none") : report) +
         "  pages: " + std::to_string(s.pages_count) + "  links: " + std::to_string(s.links_count) +
         "  skipped: " + std::to_string(s.skipped_count) + (s.web_mode ? "  web: on" : "");
}

// The line after the summary when a search in the classic mode was answered by no engine it
// asked (pages were fetched, nothing reached either table, no Break): today's services answer
// only today's web.
constexpr const char* kNoEngineAnswered =
    "No search engine answered: today's services are reached with --web (HTTPS, redirects)";

// Today's web: the line that says the check did not read everything, and the limits that
// stopped it (the JSON lists them all).
std::string incomplete_line(const Session& s) {
  std::string line = "The check is incomplete: ";
  const size_t shown = std::min<size_t>(s.run_limits.size(), 3);
  for (size_t i = 0; i < shown; ++i) {
    const Session::Limit& l = s.run_limits[i];
    line += (i ? "; " : "") + l.cause + " (" + l.host + ": " + std::to_string(l.seen) + " seen, " +
            "limit " + std::to_string(l.limit) + ")";
  }
  if (s.run_limits.size() > shown)
    line += "; " + std::to_string(s.run_limits.size() - shown) + " more";
  return line;
}

// The links no check was asked for: a rule kept them out (a skip text, robots.txt, not a web
// address) or a Break came first; one per row of either table.
int64_t not_checked_count(const Session& s) {
  int64_t n = 0;
  for (const ListBox* box : {&s.listbox_links, &s.listbox_skipped})
    for (const Entry& e : box->entries)
      if (e.reason == Reason::skip_text || e.reason == Reason::robots ||
          e.reason == Reason::not_web || e.reason == Reason::not_checked)
        ++n;
  return n;
}

std::string seconds_text(std::chrono::milliseconds elapsed) {
  const int64_t tenths = std::max<int64_t>(elapsed.count(), 0) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string host_of(const std::string& url) {
  std::string protocol, host, pad;
  splits_url(url, protocol, host, pad);
  return lcase(host);
}

// check's answer: the summary line, then each broken link with the pages that link it, those
// of the checked sites first, then those of other hosts.
std::string check_report(const Session& s, const Arguments& a, const CheckTally& tally,
                         std::chrono::milliseconds elapsed) {
  std::string out = "checked " + std::to_string(tally.checked) + " links on " +
                    std::to_string(s.pages_count) + " pages in " + seconds_text(elapsed) +
                    " s: " + std::to_string(s.broken_links.size()) + " broken, " +
                    std::to_string(tally.redirected) + " redirected, " +
                    std::to_string(not_checked_count(s)) +
                    " not checked (skip text, robots.txt, not a web address, interrupted)";
  std::vector<std::string> sites;
  for (const std::string& address : a.texts) sites.push_back(host_of(address));
  const auto internal = [&](const Session::Broken& b) {
    return std::find(sites.begin(), sites.end(), host_of(b.url)) != sites.end();
  };
  for (const bool inside : {true, false}) {
    for (const Session::Broken& b : s.broken_links) {
      if (internal(b) != inside) continue;
      // The skipped table counts the times its address was seen: once a page that links it;
      // an anchor not found has its pages counted apart.
      auto seen = s.web_seen.find(b.url);
      const int64_t pages = b.pages > 0                ? b.pages
                            : seen != s.web_seen.end() ? std::max<int64_t>(seen->second.count, 1)
                                                       : 1;
      const std::string& first = found_on(s, b.found_on);
      out += "\nbroken: " + b.url + " (" + reason_text(s, b.reason, b.status) + "), " +
             std::to_string(pages) + (pages == 1 ? " page" : " pages") + ", first " +
             (first.empty() ? std::string("(not known)") : first);
    }
  }
  return out;
}

// The sites a site-check report and --fail-on-redirect speak of: the addresses of check, the
// page of open; none for the other commands.
std::vector<std::string> checked_sites(const Arguments& a) {
  if (a.command == Command::check) return a.texts;
  if (a.command == Command::open) return {a.texts[0]};
  return {};
}

// The site-check report: to the file the user named (replaced), or for check to a new file in
// the output folder named after the first site and the time, never one written before. Said on
// standard error; false (said too) when it could not be written.
bool write_site_reports(const Session& s, const Arguments& a, const CheckTally& tally,
                        std::chrono::milliseconds elapsed, Terminal& term) {
  SiteCheckFigures f;
  const std::vector<std::string> sites = checked_sites(a);
  for (const std::string& site : sites) f.sites.push_back(host_of(site));
  f.links_checked = tally.checked_now(s);
  f.elapsed = elapsed;
  const std::tm local = stamp_now(f);
  bool ok = true;
  const bool own_name = a.report_path.empty();
  if (!own_name || a.command == Command::check) {
    const std::string doc = site_report_html(s, f);
    std::string path = a.report_path, error;
    if (own_name) {
      path = write_new_report(kOutputFolder, site_report_stem(sites.empty() ? "" : sites[0], local),
                              doc, error);
    } else if (!write_document(path, doc)) {
      path.clear();
    }
    if (path.empty()) {
      term.error(std::string(kProgram) + ": cannot write the report " +
                 (own_name ? std::string(kOutputFolder) + "/" : a.report_path) +
                 (error.empty() ? "" : ": " + error));
      ok = false;
    } else {
      term.error("report: " + path);
    }
  }
  if (!a.markdown_path.empty() && !write_document(a.markdown_path, site_report_markdown(s, f))) {
    term.error(std::string(kProgram) + ": cannot write the Markdown file " + a.markdown_path);
    ok = false;
  }
  return ok;
}

bool searched_unanswered(const Session& s, const Arguments& a) {
  return (a.command == Command::search || a.command == Command::multi) && no_engine_answered(s);
}

}  // namespace

int run_cli(const std::vector<std::string>& argv) {
  ParseResult parsed = parse_arguments(argv);
  if (!parsed.error.empty()) return fail(kExitUsage, parsed.error);
  const Arguments& a = parsed.args;
  if (a.command == Command::help) {
    std::fputs(usage_text().c_str(), stdout);
    return kExitOk;
  }
  if (a.command == Command::man) {
    std::fputs(manual_page().c_str(), stdout);
    return kExitOk;
  }
  if (a.command == Command::version) {
    std::printf("Wendrel %s\n", kVersion);
    return kExitOk;
  }

  // The command line's rules first, so that a script can override the environment's.
  Session s;
  RealServices services({a.connect_rules});
  services.set_ca_file(a.ca_file);
  if (!services.environment_understood())
    return fail(kExitUsage, "malformed rule in WENDREL_CONNECT_TO (expected HOST:ADDR:PORT)");

  LogFile log;
  if (!a.log_path.empty() && !log.open(a.log_path))
    return fail(kExitUnusable, "cannot write the log file " + a.log_path);
  if (!a.json_path.empty() && !json_file_usable(a.json_path))
    return fail(kExitUnusable, "cannot write the JSON file " + a.json_path);
  if (!a.csv_path.empty() && !json_file_usable(a.csv_path))
    return fail(kExitUnusable, "cannot write the CSV file " + a.csv_path);

  QtSettingsStore store;
  if (!store.usable()) return fail(kExitUnusable, "cannot use the settings store " + store.path());

  // Save options writes no report; any other command does, at its end or every five minutes.
  const bool may_report =
      a.command != Command::save && a.command != Command::engines &&
      (!a.no_export || a.auto_export() || (a.command == Command::check && a.report_path.empty()));
  std::string output_shown;
  if (may_report && !output_folder_usable(output_shown))
    return fail(kExitUnusable, "cannot use the output folder " + output_shown);

  ::signal(SIGPIPE, SIG_IGN);  // a peer that closes early is a failed read, not the end
  install_interrupt_handler();

  const bool checking = a.command == Command::check;
  Terminal term(a.quiet, ::isatty(STDERR_FILENO) == 1);
  CliDisplay display(s, log, term);
  // check tells the launcher's commands in the log only.
  CliLauncher launcher(log, term, checking);
  CliYield yield(s, term);
  CheckTally tally;
  const int progress_seconds =
      a.progress_seconds >= 0 ? a.progress_seconds : (checking ? kDefaultProgressSeconds : 0);
  Progress progress(term, std::chrono::seconds(progress_seconds), a.quiet);
  s.settings = &store;
  s.display = &display;
  s.launcher = &launcher;
  if (progress.on())
    s.yield = [&] {
      yield();
      progress.tick(progress_figures(s, tally));
    };
  else
    s.yield = yield.fn();
  services.attach(s);
  // The sockets hold references to the map and the session; they go first.
  const auto let_go = [&] {
    services.detach();
    s.display = nullptr;
    s.launcher = nullptr;
    s.yield = [] {};
  };

  if (!start_up(s)) {
    // What start-up wrote (the engine rows, the first run's defaults) is not in the store.
    let_go();
    return fail(kExitUnusable, "cannot write the settings store " + store.path());
  }
  // The CA file: --ca-file's for this run (save keeps it), else the one the store names.
  if (!a.ca_file.empty()) {
    s.web_ca_file = a.ca_file;
  } else if (std::string problem = services.use_ca_file(s.web_ca_file); !problem.empty()) {
    term.error(std::string(kProgram) + ": " + problem + " (option/cafile in " + store.path() +
               "), not used");
  }
  if (checking) apply_check_defaults(s);
  // A row --engine-set names is one the today's-web table has.
  if (std::string problem = engine_set_slot_problem(s, a); !problem.empty()) {
    let_go();
    return fail(kExitUsage, problem);
  }
  for (const Setting& setting : a.settings) apply_setting(s, setting);
  // The numbers given are checked against the mode the run uses, before anything reads them or
  // save keeps them.
  if (std::string problem = numbers_problem(a, s.web_mode); !problem.empty()) {
    let_go();
    return fail(kExitUsage, problem);
  }
  // The site-check report: of check always, of another command when asked (save writes none).
  const bool site_report = a.command != Command::save &&
                           (!a.report_path.empty() || !a.markdown_path.empty() || checking);
  if (site_report && !s.web_mode) {
    let_go();
    return fail(kExitUsage, "--report and --markdown report a check in today's web (--web)");
  }
  for (const auto& [path, what] : {std::pair{&a.report_path, "the report "},
                                   std::pair{&a.markdown_path, "the Markdown file "}})
    if (site_report && !path->empty() && !json_file_usable(*path)) {
      let_go();
      return fail(kExitUnusable, "cannot write " + std::string(what) + *path);
    }
  yield.command_running(true);
  int code = run_command(s, a, term, tally);
  yield.command_running(false);
  // A Ctrl-C broke the command: its outputs still follow, and today's web ends with 130.
  const bool interrupted = interrupts_received() > 0;
  const bool start_unread = a.command == Command::open && !s.start_failure.empty();
  if (start_unread)
    term.error(std::string(kProgram) + ": cannot read " + a.texts[0] + ": " + s.start_failure);

  std::string report;
  const bool listing = a.command == Command::engines;
  if (!a.no_export && a.command != Command::save && !listing) report = export_command(s);

  // Standard output may be the same terminal: the JSON begins on a line of its own.
  term.clear();
  if (!a.json_path.empty() && !write_document(a.json_path, tables_json(s, report, interrupted)))
    code = fail(kExitUnusable, "cannot write the JSON file " + a.json_path);
  if (!a.csv_path.empty() && !write_document(a.csv_path, tables_csv(s)))
    code = fail(kExitUnusable, "cannot write the CSV file " + a.csv_path);
  if (s.web_mode && !s.run_limits.empty()) term.error(incomplete_line(s));
  if (!checking && !listing) term.line(summary(s, report));
  if (searched_unanswered(s, a)) term.line(kNoEngineAnswered);
  // With the today's-web rows, how each engine fared: a changed page or a refusal is told.
  if (s.engine_table == EngineTable::web)
    for (const std::string& line : engine_health_lines(s)) term.line(line);
  // The site check's answer: shown also with --quiet, after the summary.
  if (checking) {
    term.error(check_report(s, a, tally, progress.elapsed()));
    if (!s.broken_links.empty() && code == kExitOk) code = kExitBroken;
    if (!tally.unread.empty() && code != kExitUnusable) code = kExitUnread;
  } else if (a.fail_on_broken && !s.broken_links.empty()) {
    std::string lines = broken_lines(s);
    lines.pop_back();  // the last line's end: the terminal ends it
    term.error(lines);
    if (code == kExitOk) code = kExitBroken;
  }
  if (site_report && !write_site_reports(s, a, tally, progress.elapsed(), term))
    code = kExitUnusable;
  if (a.fail_on_redirect && s.web_mode) {
    // Permanent redirects of the sites' own links are findings: the links want mending.
    if (const int64_t n = permanent_redirects_of_sites(s, checked_sites(a)); n > 0) {
      term.error(std::to_string(n) + (n == 1 ? " permanent redirect" : " permanent redirects") +
                 " of the site's own links");
      if (code == kExitOk) code = kExitBroken;
    }
  }
  if (start_unread && s.pages_count == 0 && code != kExitUnusable) code = kExitUnread;
  if (interrupted && s.web_mode && code != kExitUnusable) code = kInterruptedExit;
  let_go();
  return code;
}

}  // namespace wd::cli
