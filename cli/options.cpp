/*
 * Turns the program's options and commands into tables, and writes both the help text and the
 * manual page from those same tables, so a new row shows up in both. An option row can carry two
 * callbacks. Its choose tests the text and records things in Arguments, answering with an error
 * message or an empty string; its set changes the Session. Several set callbacks parse their text
 * without testing it, so choose has to have accepted it first. The tables are built on first use
 * and kept, so that find_option() can hand out pointers into them.
 */
#include "cli/options.h"

#include <algorithm>
#include <memory>

#include "cli/cli.h"
#include "cli/engines.h"
#include "cli/interrupt.h"
#include "core/options.h"
#include "core/small_handlers.h"
#include "engines/engine_table.h"
#include "engines/web_engines.h"
#include "net/connect_map.h"
#include "platform/ca_file.h"
#include "report/report.h"
#include "run/option_registry.h"

namespace wd::cli {

namespace {

// A slot is written in decimal digits only: "3", not "+3" or " 3".
std::string check_slot(std::string_view name, const std::string& text) {
  // The order of the tests keeps std::stoi from throwing: it is reached only with one or two
  // characters that are all digits. "-1" fails on the hyphen and "007" on its length, while "07"
  // passes and means slot 7.
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(text) > kLastEngineSlot)
    return "option " + std::string(name) + ": slot '" + text + "' is outside 0..10";
  // An empty string means accepted, here and in each choose callback; any other text is the
  // message for the user.
  return {};
}

// A text kept for as long as the rows are.
const char* kept(std::string text) {
  // The rows hold bare char pointers, so the characters must not move. When the vector grows it
  // moves the unique_ptrs and leaves the strings where they are; a plain vector of strings could
  // move short texts, which many libraries store inside the string object itself. Nothing is taken
  // out of it, and being built during the construction of the rows it is also destroyed after
  // them.
  static std::vector<std::unique_ptr<std::string>> texts;
  texts.push_back(std::make_unique<std::string>(std::move(text)));
  return texts.back()->c_str();
}

// The help of a numeric option: its text, then the numbers it takes (args.cpp's ranges) and
// note.
const char* with_range(const char* option, const char* help, const char* note = "") {
  // The result is dereferenced at once, so option must be a name that number_range() knows,
  // spelled as in its table. Use this for options that have a range there, and give a new numeric
  // option its range before its help.
  const NumberRange& r = *number_range(option);
  // The bracket opened here is closed in the return, after the note. With low 1, high 50, web_high
  // 200 and the note ", default 10" the help ends in "(1..50; with --web 1..200, default 10)".
  std::string text =
      std::string(help) + " (" + std::to_string(r.low) + ".." + std::to_string(r.high);
  // The second range is written only where today's web has another upper end; the lower end is
  // shared by both.
  if (r.web_high != r.high)
    text += "; with --web " + std::to_string(r.low) + ".." + std::to_string(r.web_high);
  return kept(text + note + ")");
}

// A saved option's rows: one for a text or a count, two for a check box ("--web", "--no-web").
void add_saved_rows(std::vector<OptionRow>& rows, const SavedOption& o) {
  // The lambdas below keep this address and not a copy, so the saved option must live as long as
  // the row made from it.
  const SavedOption* row = &o;
  if (!o.cli) return;  // a row of its own below
  // Text and count rows hand the argument on to set_option(). Their note reaches the help only
  // when the option has a range; without one the help is used as it stands. A count adds its
  // first-run value to the note, so a first_run of "10" puts ", default 10" before the closing
  // bracket.
  if (!is_check(o)) {
    const std::string note =
        is_count(o) ? o.range_note + std::string(", default ") + o.first_run : o.range_note;
    rows.push_back({.name = o.cli,
                    .text = o.cli_text,
                    .help = o.range ? with_range(o.cli, o.help, kept(note)) : o.help,
                    .set = [row](Session& s, const std::string& t) { set_option(s, *row, t); }});
    return;
  }
  // Both rows act on the same saved option and ignore the text they are given, so when both are
  // applied the later one decides. The negated name is built at run time and therefore has to go
  // through kept(), while the help texts are pointers the saved option already holds.
  rows.push_back({.name = o.cli, .help = o.help, .set = [row](Session& s, const std::string&) {
                    set_option(s, *row, true);
                  }});
  rows.push_back({.name = kept(negated_name(o)),
                  .help = o.no_help,
                  .set = [row](Session& s, const std::string&) { set_option(s, *row, false); }});
}

// A click on the logo only where the engine is not already as asked; a slot without an engine
// has no logo to click.
void set_engine(Session& s, const std::string& slot_text, bool on) {
  // There is no test here: the text must have passed check_slot(), or std::stoi could throw or
  // give a slot out of range.
  const int slot = std::stoi(slot_text);
  // The count is compared first so that checked() is asked only about a slot the list has: slot 10
  // with eight engines changes nothing. toggle_engine() is told no direction, so without the
  // comparison with on, --engine-on would switch off an engine that is already active.
  if (slot < s.List3.count() && s.List3.checked(slot) != on) toggle_engine(s, slot);
}

// A text of the priority or skip list active for this run: its entry checked, or a new entry
// at the end as the window's list adds it; Save options keeps the list as it stands.
void activate_text(ListBox& list, const std::string& text) {
  // Texts are compared whole and exactly, so "Foo" and "foo" are two entries. An entry that is
  // found keeps its place in the list, and giving the same text twice adds it once. Only the first
  // match is checked; a second entry with the same text keeps its state.
  for (Entry& e : list.entries)
    if (e.text == text) {
      e.checked = true;
      return;
    }
  list.entries.push_back({text, true});
}

// A priority or skip text that is empty would match every address.
std::string check_list_text(Arguments&, std::string_view name, const std::string& text) {
  if (text.empty()) return "option " + std::string(name) + " needs a text that is not empty";
  return {};
}

using Choose = std::string (*)(Arguments&, std::string_view, const std::string&);

// The command is a template argument and not a capture, because only a lambda without captures
// converts to the plain function pointer Choose. Each command used gets a function of its own.
template <Command command>
constexpr Choose give_command = [](Arguments& a, std::string_view, const std::string&) {
  // This overwrites whatever command was chosen before, so of two such options the one handled
  // last stands.
  a.command = command;
  return std::string();
};

}  // namespace

// The table is made on the first call, and later calls return the same vector, so references and
// pointers to its rows stay good. Nothing that runs while it is being built may call option_rows()
// or find_option(): entering the initialization of a static again from within itself is undefined
// behaviour.
const std::vector<OptionRow>& option_rows() {
  static const std::vector<OptionRow> rows = [] {
    std::vector<OptionRow> saved;
    for (const SavedOption& o : saved_options()) add_saved_rows(saved, o);
    // A row names just the members it needs. Without .text the option takes no argument, without
    // .choose there is nothing to test or record, and without .set the Session is left alone. Mind
    // the check boxes whose sense is turned round: --export-all clears Checkbox_export_prio and
    // --no-export-all sets it.
    std::vector<OptionRow> plain = {
        {.name = "--follow",
         .help = "Follow links set",
         .set = [](Session& s, const std::string&) { s.Checkbox_follow = true; }},
        {.name = "--no-follow",
         .help = "Follow links clear",
         .set = [](Session& s, const std::string&) { s.Checkbox_follow = false; }},
        {.name = "--check",
         .help = "Check links",
         .set = [](Session& s, const std::string&) { s.Checkbox_check = true; }},
        {.name = "--no-check",
         .help = "Check links clear",
         .set = [](Session& s, const std::string&) { s.Checkbox_check = false; }},
        {.name = "--stay-in-host",
         .help = "Stay in host",
         .set = [](Session& s, const std::string&) { s.Checkbox_stayhost = true; }},
        {.name = "--no-stay-in-host",
         .help = "Stay in host clear",
         .set = [](Session& s, const std::string&) { s.Checkbox_stayhost = false; }},
        {.name = "--no-show-skipped",
         .help = "Show skipped links clear",
         .set = [](Session& s, const std::string&) { s.Checkbox_clear = false; }},
        {.name = "--show-skipped",
         .help = "Show skipped links set (the default)",
         .set = [](Session& s, const std::string&) { s.Checkbox_clear = true; }},
        {.name = "--text-search",
         .text = "TERM",
         .help = "a text to search for in the pages (up to five times)",
         .choose =
             [](Arguments& a, std::string_view name, const std::string&) {
               // Counts the settings of this name already recorded, so it has to run before the
               // new one is added: with five there, the sixth is refused. Counted after adding,
               // the fifth would be refused.
               const auto terms = std::count_if(a.settings.begin(), a.settings.end(),
                                                [&](const Setting& s) { return s.name == name; });
               if (terms >= kMaxTextSearchTerms)
                 return "more than five " + std::string(name) + " terms";
               // Written as std::string() because the lambda's return type is deduced and must be
               // the same in each return; "" or {} here would not compile beside the message
               // above. The same holds for the other callbacks that can refuse.
               return std::string();
             },
         // Typed into the first box that is still empty; an empty term fills none.
         .set =
             [](Session& s, const std::string& t) {
               // The return after the first empty box keeps one term from filling them all. With
               // boxes "a", "", "c" the new term goes into index 1. It goes through
               // text_search_term_changed(), as typing would, and not straight into the field.
               // When no box is empty the term is dropped.
               for (size_t k = 0; k < s.Textbox_text_search.size(); ++k) {
                 if (s.Textbox_text_search[k].empty()) {
                   text_search_term_changed(s, static_cast<int>(k), t);
                   return;
                 }
               }
             }},
        {.name = "--and",
         .help = "all terms must be found (default: any one)",
         .set = [](Session& s, const std::string&) { and_clicked(s, true); }},
        {.name = "--no-and",
         .help = "any one term found is enough (the default)",
         .set = [](Session& s, const std::string&) { or_clicked(s, true); }},
        {.name = "--export-title",
         .help = "the title of each page written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_title = true; }},
        {.name = "--no-export-title",
         .help = "the title of each page not written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_title = false; }},
        {.name = "--export-meta",
         .help = "the search options (meta tags) of each page written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_meta = true; }},
        {.name = "--no-export-meta",
         .help = "the search options (meta tags) of each page not written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_meta = false; }},
        {.name = "--export-href",
         .help = "the links on each page written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_href = true; }},
        {.name = "--no-export-href",
         .help = "the links on each page not written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_href = false; }},
        {.name = "--export-img",
         .help = "the links to image files on each page written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_img = true; }},
        {.name = "--no-export-img",
         .help = "the links to image files of each page not written to the report",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_img = false; }},
        {.name = "--export-all",
         .help = "report every link, not only the priority links",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_prio = false; }},
        {.name = "--no-export-all",
         .help = "report only the priority links (the default)",
         .set = [](Session& s, const std::string&) { s.Checkbox_export_prio = true; }},
        {.name = "--no-auto-export",
         .help = "no automatic export every five minutes",
         .choose =
             [](Arguments& a, std::string_view, const std::string&) {
               // This option works in two places: the flag in Arguments is set here, the check box
               // in the Session by .set below. A change to one of them needs the matching change
               // in the other, and in --auto-export.
               a.no_auto_export = true;
               return std::string();
             },
         .set =
             [](Session& s, const std::string&) {
               // The box is written before the call because auto_export_changed() is given nothing
               // but the Session, so the new value has to be there already.
               s.Checkbox_auto = false;
               auto_export_changed(s);
             }},
        {.name = "--auto-export",
         .help = "the automatic export every five minutes (the default)",
         .choose =
             [](Arguments& a, std::string_view, const std::string&) {
               // Clears the flag instead of leaving it, so that "--no-auto-export --auto-export"
               // ends with the export on in Arguments as well as in the Session.
               a.no_auto_export = false;
               return std::string();
             },
         .set =
             [](Session& s, const std::string&) {
               s.Checkbox_auto = true;
               auto_export_changed(s);
             }},
        {.name = "--engine-on",
         .text = "SLOT",
         .help = "search engine SLOT (0..10) active",
         .choose = [](Arguments&, std::string_view name,
                      const std::string& t) { return check_slot(name, t); },
         .set = [](Session& s, const std::string& t) { set_engine(s, t, true); }},
        {.name = "--engine-off",
         .text = "SLOT",
         .help = "search engine SLOT (0..10) inactive",
         .choose = [](Arguments&, std::string_view name,
                      const std::string& t) { return check_slot(name, t); },
         .set = [](Session& s, const std::string& t) { set_engine(s, t, false); }},
        {.name = "--engine-set",
         .text = "SLOT KEY=VALUE",
         .two_words = true,
         .help = "today's web row SLOT (as engines lists it) with KEY set to VALUE for\n"
                 "this run (repeatable; the keys of docs/ENGINES.md: name, urlh, url1..url5,\n"
                 "csta, cinc, link, next, veri, kind, json, unwrap, head, key, acti);\n"
                 "save keeps it in the store",
         .choose = [](Arguments&, std::string_view,
                      const std::string& t) { return engine_set_text_problem(t); },
         .set = set_web_row_key},
        {.name = "--sitemaps",
         .help = "today's web: the Sitemap lines of the opened site's robots.txt are read and\n"
                 "the locs of their sitemaps start the run too (for this run only)",
         .set = [](Session& s, const std::string&) { s.web_sitemaps = true; }},
        {.name = "--no-sitemaps",
         .help = "today's web reads no Sitemap lines of robots.txt (the default)",
         .set = [](Session& s, const std::string&) { s.web_sitemaps = false; }},
        {.name = "--skip",
         .text = "TEXT",
         .help = "an active skip text for this run (repeatable): an address holding it is\n"
                 "skipped; save keeps it in the skip list",
         .choose = check_list_text,
         .set = [](Session& s, const std::string& t) { activate_text(s.List2, t); }},
        {.name = "--prio",
         .text = "TEXT",
         .help = "an active priority text for this run (repeatable): an address holding it\n"
                 "is a priority link; save keeps it in the priority list",
         .choose = check_list_text,
         .set = [](Session& s, const std::string& t) { activate_text(s.List1, t); }},
        {.name = "--ca-file",
         .text = "FILE",
         .help = "PEM certificates today's web trusts beside the system's\n"
                 "(else WENDREL_CA_FILE's, else the stored option/cafile's): a readable\n"
                 "file with a certificate in its first 1 MB; save stores it; no option\n"
                 "turns the checking off",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               if (t.empty()) return "option " + std::string(name) + " needs a file name";
               // The file is tested while the options are read, so a bad one is reported before
               // the run starts. The name is stored only after the test, and a refused one leaves
               // the earlier a.ca_file in place.
               if (std::string problem = ca_file_problem(t); !problem.empty()) return problem;
               a.ca_file = t;
               return std::string();
             }},
        {.name = "--restore-web-engines",
         .help = "write the built-in today's-web engine rows again (each keeps its key and\n"
                 "its active flag; rows added after them stay)",
         .set = [](Session& s, const std::string&) { restore_web_engine_rows(s); }},
        {.name = "--connect-to",
         .text = "HOST:ADDR:PORT",
         .help = "connect to ADDR:PORT for port 80 of HOST (* for every host);\n"
                 "HOST:HPORT:ADDR:PORT for port HPORT (443 for https);\n"
                 "repeatable, first match wins; then WENDREL_CONNECT_TO's rules",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               // A throwaway map, used just to learn whether the rule parses. What is kept is the
               // rule's text, so the map for the run has to be built from a.connect_rules later.
               ConnectMap check;
               if (!check.add(t))
                 return "malformed " + std::string(name) + " rule '" + t +
                        "' (expected HOST:ADDR:PORT)";
               // Appended, where the file options overwrite: the first matching rule wins, so the
               // rules must stay in the order they were given.
               a.connect_rules.push_back(t);
               return std::string();
             }},
        {.name = "--json",
         .text = "FILE",
         .help = "write the tables as JSON to FILE (- for standard output)",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               // Only an empty name is refused. "-" is stored like any other name, and it is left
               // to the code that opens the output to take it as standard output.
               if (t.empty())
                 return "option " + std::string(name) +
                        " needs a file name (- for standard output)";
               a.json_path = t;
               return std::string();
             }},
        {.name = "--csv",
         .text = "FILE",
         .help = "write both tables as CSV to FILE (- for standard output):\n"
                 "table, url, priority, found_on, reason (with --web also status,\n"
                 "followed, seen, final)",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               if (t.empty())
                 return "option " + std::string(name) +
                        " needs a file name (- for standard output)";
               a.csv_path = t;
               return std::string();
             }},
        {.name = "--fail-on-broken",
         .help = "exit status 3 when the check refused a link; the broken links on\n"
                 "standard error, one a line: FOUND_ON -> URL (REASON)",
         .choose =
             [](Arguments& a, std::string_view, const std::string&) {
               // Records the wish and nothing more, since no link has been checked yet when the
               // options are read. The lines promised in the help have the form that
               // broken_lines() writes.
               a.fail_on_broken = true;
               return std::string();
             }},
        {.name = "--fail-on-redirect",
         .help = "exit status 3 when a link of the checked sites' own hosts was\n"
                 "redirected permanently (301, 308): a link to mend",
         .choose =
             [](Arguments& a, std::string_view, const std::string&) {
               // The findings are what permanent_redirects_of_sites() counts: different addresses,
               // not rows, so a link that stands in both tables counts once.
               a.fail_on_redirect = true;
               return std::string();
             }},
        {.name = "--report",
         .text = "FILE",
         .help = "write the site-check report (HTML) to FILE, replacing it; check\n"
                 "writes one by default as output/check-HOST-YYYYMMDD-HHMMSS.htm,\n"
                 "never replacing an earlier one (with --web)",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               if (t.empty()) return "option " + std::string(name) + " needs a file name";
               a.report_path = t;
               return std::string();
             }},
        {.name = "--markdown",
         .text = "FILE",
         .help = "write the site-check report's summary and lists as Markdown to\n"
                 "FILE (- for standard output), for a CI job's summary page (with --web)",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               if (t.empty())
                 return "option " + std::string(name) +
                        " needs a file name (- for standard output)";
               a.markdown_path = t;
               return std::string();
             }},
        {.name = "--progress",
         .text = "SECONDS",
         .help = with_range("--progress",
                            "a progress line (pages, links checked, broken, in flight,\n"
                            "pages per second, elapsed): rewritten in place on a terminal,\n"
                            "else one every SECONDS on standard error; check's default 10",
                            ", 0 none"),
         .choose =
             [](Arguments& a, std::string_view, const std::string& t) {
               // The text must already be known to be a number within the range of
               // number_range("--progress"), the same range the help prints. This callback does
               // not test it, and std::stoi throws on a text that is no number.
               a.progress_seconds = std::stoi(t);
               return std::string();
             }},
        {.name = "--log",
         .text = "FILE",
         .help = "write every status line and launcher command to FILE",
         .choose =
             [](Arguments& a, std::string_view name, const std::string& t) {
               if (t.empty()) return "option " + std::string(name) + " needs a file name";
               a.log_path = t;
               return std::string();
             }},
        {.name = "--no-export",
         .help = "no Export at the end",
         .choose =
             [](Arguments& a, std::string_view, const std::string&) {
               a.no_export = true;
               return std::string();
             }},
        {.name = "--quiet",
         .help = "nothing on standard error but errors",
         .choose =
             [](Arguments& a, std::string_view, const std::string&) {
               a.quiet = true;
               return std::string();
             }},
        {.name = "--help",
         .also = "-h",
         .help = "this text, and nothing else",
         .choose = give_command<Command::help>},
        {.name = "--version",
         .help = "the version, and nothing else",
         .choose = give_command<Command::version>},
        {.name = "--man",
         .help = "the manual page (roff) on standard output, and nothing else",
         .choose = give_command<Command::man>},
    };
    // The saved options come first, and this order is the one seen in the help and the manual
    // page. It is also the order find_option() searches, so if two rows had the same name the
    // saved one would be found.
    saved.insert(saved.end(), plain.begin(), plain.end());
    return saved;
  }();
  return rows;
}

// The members are given by position: word, command, texts, help. A command without texts has ""
// there and not a null pointer, because usage_text() and manual_page() read its first character to
// see whether there is anything to print.
const std::vector<CommandRow>& command_rows() {
  static const std::vector<CommandRow> rows = {
      {"search", Command::search, "TEXT", "TEXT typed into the search box, then Search"},
      {"multi", Command::multi, "TEXT...", "up to ten texts in the multi-search boxes, then Multi"},
      {"open", Command::open, "ADDRESS",
       "the Open dialog: ADDRESS typed into the address box (exit 4: unreadable)"},
      {"check", Command::check, "ADDRESS...",
       "every link of each site checked, nothing stored (exit 3: broken, 4: unreadable)"},
      {"read", Command::read, "FILE", "the Open dialog: FILE double-clicked in its folder"},
      {"save", Command::save, "", "start-up, apply the options, Save options"},
      {"engines", Command::engines, "[--test SLOT [TEXT]]",
       "both engine tables by slot; --test: one today's-web row tried with TEXT (default "
       "\"wendrel test\"; exit 0: results, 1: none)"},
  };
  return rows;
}

// Names must match in full: there are no abbreviations, and "--json=FILE" is not taken apart here.
// The pointer returned leads into the static table, so the caller must not free it; null means no
// such option.
const OptionRow* find_option(std::string_view name) {
  // row.also is tested before it is compared, since comparing a string_view with a null char
  // pointer would read through it.
  for (const OptionRow& row : option_rows())
    if (name == row.name || (row.also && name == row.also)) return &row;
  return nullptr;
}

namespace {

// The help's lines, each after its own indent.
std::vector<std::string> lines_of(const char* help) {
  std::vector<std::string> lines;
  std::string_view rest = help;
  // The prefix is removed after the line is stored, newline included: "a\nb" stores "a" and leaves
  // "b" for the last step. That step runs in any case, so a help without a newline, even an empty
  // one, gives one line, and a help that ends in a newline gives an empty line at the end.
  for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
    lines.emplace_back(rest.substr(0, nl));
  lines.emplace_back(rest);
  return lines;
}

// The form shown in the left column of the help: "--help, -h" or "--engine-set SLOT KEY=VALUE".
// The manual page puts the same parts together itself, because each needs its own font.
std::string spelled(const OptionRow& row) {
  std::string s = row.name;
  if (row.also) s += std::string(", ") + row.also;
  if (row.text) s += std::string(" ") + row.text;
  return s;
}

// "TEXT typed" in two columns: the left one as wide as width, or on a line of its own when
// longer.
void two_columns(std::string& out, const std::string& left, const char* help, size_t width) {
  constexpr size_t kIndent = 2;
  const std::string pad(kIndent + width, ' ');
  out += std::string(kIndent, ' ') + left;
  bool first = true;
  for (const std::string& line : lines_of(help)) {
    // The test is strictly less, so at least one space parts the columns. With width 24, "--json
    // FILE" has 11 characters and gets 13 spaces, while "--engine-set SLOT KEY=VALUE" has 27 and
    // its help starts on the next line. Later lines of the help take the else branch and begin
    // under the first.
    if (first && left.size() < width)
      out += std::string(width - left.size(), ' ');
    else
      out += "\n" + pad;
    out += line;
    first = false;
  }
  out += "\n";
}

// Text for roff: backslashes and hyphens as roff writes them; a line may not begin with a
// control character.
std::string roff(std::string_view text) {
  // Takes plain text and must be applied once: a second pass would turn the "\-" of the first into
  // "\e\-". For the same reason font changes such as \fB are added outside the call.
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    // "\&" prints nothing but takes the first place on the new line, so a "." or "'" that follows
    // is text and not a request: "a\n.b" becomes "a\n\&.b".
    if (c == '\n') out += "\\&";
  }
  // The loop guards only what comes after a newline, so the very first character is looked at
  // here.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

std::string usage_text() {
  std::string out = "Usage:\n";
  for (const CommandRow& c : command_rows()) {
    std::string left = std::string(kProgram) + " [OPTIONS] " + c.word;
    // For a command without texts, such as save, this leaves out the space that would otherwise
    // trail the word.
    if (*c.texts) left += std::string(" ") + c.texts;
    two_columns(out, left, c.help, 40);
  }
  // Written by hand because these three are options that act as commands, so command_rows() does
  // not have them.
  out += std::string("  ") + kProgram + " --help | --version | --man\n";
  out += "\nOptions (applied in the order given, after start-up):\n";
  // Options get a left column of 24, commands one of 40, since a command's line also holds the
  // program name and "[OPTIONS]".
  for (const OptionRow& row : option_rows()) two_columns(out, spelled(row), row.help, 24);
  return out;
}

// The program name is spelled out in this page, whereas usage_text() takes it from kProgram, so a
// new name has to be changed in both places.
std::string manual_page() {
  std::string out = ".TH WENDREL-CLI 1 \"\" \"Wendrel " + std::string(kVersion) + "\"\n";
  out += ".SH NAME\nwendrel\\-cli \\- the window's search, run and export from a command line\n";
  out += ".SH SYNOPSIS\n";
  for (const CommandRow& c : command_rows()) {
    out += ".B wendrel\\-cli\n[\\fIOPTIONS\\fR] \\fB" + roff(c.word) + "\\fR";
    if (*c.texts) out += " \\fI" + roff(c.texts) + "\\fR";
    // roff joins consecutive text lines into one paragraph; the .br after each command keeps the
    // synopsis at one command a line.
    out += "\n.br\n";
  }
  out += ".B wendrel\\-cli\n\\-\\-help | \\-\\-version | \\-\\-man\n";
  // This text has its own markup and is not passed through roff(), which would print the
  // backslashes of \fI instead of changing the font. New hyphens in it that must stay plain have
  // to be written as "\\-" by hand.
  out +=
      ".SH DESCRIPTION\n"
      "Starts up as the window does (the saved options), applies the options in the order "
      "given, runs the command, then exports the report into \\fIoutput/\\fR of the current "
      "folder. Ctrl\\-C is Break (the export and the JSON still follow); a second Ctrl\\-C ends "
      "the program.\n";
  out += ".SH COMMANDS\n";
  for (const CommandRow& c : command_rows()) {
    // .TP takes the next input line as the tag and what follows as the indented body. The word and
    // its texts must therefore stay on one line, with the newline only before the help.
    out += ".TP\n\\fB" + roff(c.word) + "\\fR";
    if (*c.texts) out += " \\fI" + roff(c.texts) + "\\fR";
    out += "\n" + roff(c.help) + "\n";
  }
  out += ".SH OPTIONS\n";
  for (const OptionRow& row : option_rows()) {
    out += ".TP\n\\fB" + roff(row.name) + "\\fR";
    if (row.also) out += ", \\fB" + roff(row.also) + "\\fR";
    if (row.text) out += " \\fI" + roff(row.text) + "\\fR";
    // The line breaks in a help text are meant for the columns of usage_text(); here roff fills
    // the lines again, so they do not show on the page.
    out += "\n" + roff(row.help) + "\n";
  }
  // A site checked as its owner checks it: the command, what it finds, a job that fails on it.
  out += ".SH CHECKING A WEBSITE\n" +
         roff(
             "check ADDRESS... reads each site with today's web, follows and checks every link "
             "of it (links to other hosts are checked, never followed), with no host limit and "
             "only the skip and priority texts of --skip and --prio. It writes nothing to the "
             "settings store and, unless --report names a file, a new report "
             "output/check-HOST-YYYYMMDD-HHMMSS.htm that replaces none before it. The summary "
             "line and the broken links, grouped by address with the pages that link them, go "
             "to standard error. --check-anchors also judges links to #anchors, "
             "--fail-on-redirect counts permanent redirects of the site's own links as findings, "
             "--markdown FILE writes the summary and the lists as Markdown, and an address that "
             "answers a sitemap (or --sitemaps, the Sitemap lines of robots.txt) gives the "
             "start rows.") +
         "\n.PP\n" +
         roff(
             "Exit status 0: nothing broken; 3: a finding; 4: a start page could not be read; "
             "130: a Ctrl-C ended the check, after its summary; 2: a usage error.") +
         "\n.PP\nA job that fails on broken links:\n.nf\n" +
         roff("wendrel-cli check https://staging.example/ --markdown summary.md || exit 1") +
         "\n.fi\n";
  out += ".SH ENVIRONMENT\n.TP\n.B WENDREL_CONNECT_TO\n" +
         roff("Comma-separated HOST:ADDR:PORT rules, read after those of the command line.") +
         "\n.TP\n.B XDG_CONFIG_HOME\n" +
         roff("The settings store is wd/wd.conf under it (default: ~/.config).") + "\n";
  // The numbers come from the constants, so this section follows a change to them. The section on
  // checking a website has its exit statuses typed into the text and must be edited by hand.
  out += ".SH EXIT STATUS\n" +
         roff(std::to_string(kExitOk) + " when the command ran; " + std::to_string(kExitUsage) +
              " for a usage error; " + std::to_string(kExitUnusable) +
              " when the settings store, output/, the log, the JSON or the CSV file, or a "
              "report cannot be used, and when the row of engines --test gave no result link; " +
              std::to_string(kExitBroken) +
              " with --fail-on-broken or check when the command ran and the check refused a link, "
              "and with --fail-on-redirect when a link of the checked sites was redirected "
              "permanently; " +
              std::to_string(kExitUnread) +
              " when the page of open could not be read and nothing else was, or a start page "
              "of check could not be read; " +
              std::to_string(kInterruptedExit) +
              " after a second Ctrl-C, and with --web after the first (its outputs written).") +
         "\n";
  return out;
}

}  // namespace wd::cli
