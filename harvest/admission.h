// The admission rules: the one gate through which a found link reaches the link tables. Each
// link is judged (harvest/link_verdict.h) and the verdict applied to the tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "harvest/link_verdict.h"
#include "net/html_links.h"

namespace wd {

void admit_link(Session& s, std::string_view link_text);

// Today's web: a link of a page as its HTML tokenizer found it (the attribute's value, its
// references decoded), resolved against the page and then through the same rules. A resource
// the rules admit is taken marked: checked, never followed as a page.
void admit_page_link(Session& s, const std::string& value, LinkKind kind = LinkKind::page);

// Today's web: the row of the selected table could not be requested (robots.txt did not let
// it, or its site gave no answer for robots.txt): it moves to the skipped table with reason (or,
// with Show skipped clear, leaves the tables); the counters follow it, so that they equal the
// rows.
void refuse_row(Session& s, int row, Reason reason);

// Admits a page's link texts in order. In today's web the checks the admission will make are
// started together first, so their waits overlap; each admission then takes its check's answer
// in turn, and the tables come out as with one check after the other. kinds: what each link
// leads to (none: pages), for values and link texts alike.
void admit_page_links(Session& s, const std::vector<std::string_view>& link_texts,
                      bool values = false, const std::vector<LinkKind>& kinds = {});

// The addresses the admission of link_texts would take (robots.txt aside), in page order, were
// every check before them to find its link good (a link a check refuses may let a later copy of
// it reach the check too: that one is then checked on its own): the same judge over the tables
// as they would grow. Changes nothing of the tables. values and kinds as for admit_page_links.
// Each link to another host that Check links to other hosts will check (once in the run) goes
// into other_hosts.
std::vector<std::string> foreseen_admitted(Session& s,
                                           const std::vector<std::string_view>& link_texts,
                                           bool values, const std::vector<LinkKind>& kinds,
                                           std::vector<std::string>& other_hosts);

// Today's web: the checks the admission of a page's links would make (the page read ahead at
// final_url, before its turn), started now so that their waits overlap those of the pages
// before it; their numbers go into started. Nothing of the tables changes: when the page's turn
// comes, its admission takes these answers (or starts what the foresight missed).
void start_checks_ahead(Session& s, const std::string& final_url, const std::string& body,
                        std::vector<int>& started);

// Today's web: while one lives, each page that arrives before its turn (fase 2's pages in
// flight, and the pages the checks read whole that fase 2 will follow) starts the checks of its
// links at once (start_checks_ahead); those not taken end with it. A second one while the first
// lives does nothing.
class ChecksAhead {
 public:
  explicit ChecksAhead(Session& s);
  ~ChecksAhead();
  ChecksAhead(const ChecksAhead&) = delete;
  ChecksAhead& operator=(const ChecksAhead&) = delete;

 private:
  Session& s_;
  bool active_ = false;
  std::vector<int> started_;
};

}  // namespace wd
