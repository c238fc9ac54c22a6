#include "harvest/table_commands.h"

namespace wd {

void open_in_browser(Session& s, const std::string& address) {
  if (s.launcher) s.launcher->run("start " + address);
}

// Placeholders until the table commands are written.
void move_op(Session&) {}
void move_neer(Session&) {}
void move_op_prio(Session&) {}
void move_op_notto(Session&) {}
void move_neer_prio(Session&) {}
void move_neer_notto(Session&) {}
void sort_links(Session&) {}
void sort_skipped(Session&) {}
void clear_command(Session&) {}
void clr_command(Session&) {}
void prio_new(Session&) {}
void prio_del(Session&) {}
void notto_new(Session&) {}
void notto_del(Session&) {}
void open_links_in_browser(Session&) {}
void open_skipped_in_browser(Session&) {}

}  // namespace wd
