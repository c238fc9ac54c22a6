// The user's commands on the link tables and the text lists.
#pragma once

#include <string>

#include "core/session.h"

namespace wd {

void move_op(Session& s);                // Picturebox_op: current skipped row -> selected
void move_neer(Session& s);              // Picturebox_neer: current selected row -> skipped
void move_op_prio(Session& s);           // Picturebox_op_prio
void move_op_notto(Session& s);          // Picturebox_op_notto
void move_neer_prio(Session& s);         // Picturebox_neer_prio
void move_neer_notto(Session& s);        // Picturebox_neer_notto
void sort_links(Session& s);             // Commandbutton_sort_links
void sort_skipped(Session& s);           // Commandbutton_sort_skipped
void clear_command(Session& s);          // Commandbutton_clear
void clr_command(Session& s);            // Commandbutton_clr
void prio_new(Session& s);               // Commandbutton_prio_new (and Enter in textbox_prio_new)
void prio_del(Session& s);               // Commandbutton_prio_del
void notto_new(Session& s);              // Commandbutton_notto_new (and Enter in Textbox_notto_new)
void notto_del(Session& s);              // Commandbutton_notto_del
void open_links_in_browser(Session& s);  // Commandbutton_ie_links
void open_skipped_in_browser(Session& s);  // Commandbutton_ie_skipped

// Hands "start " + address to the launcher.
void open_in_browser(Session& s, const std::string& address);

}  // namespace wd
