#include "ui/row_tip.h"

#include "net/web_fetch.h"

namespace wd {

std::string link_row_tip(const Session& s, const Entry& e) {
  std::string tip = row_tool_tip(s, e);
  // The tables hold a scanned row with its mark; today's web keeps the address without it.
  const std::string key = web_status_key(e.text);
  if (auto status = s.web_status.find(key); status != s.web_status.end())
    tip += "\nStatus: " + std::to_string(status->second);
  if (auto r = s.web_redirects.find(key); r != s.web_redirects.end() && r->second.hops > 0) {
    const int hops = r->second.hops;
    tip += "\nRedirected to: " + r->second.to + " (" + std::to_string(hops) +
           (hops == 1 ? " hop" : " hops") + (r->second.permanent ? ", permanent)" : ")");
  } else if (auto f = s.web_final.find(key);
             f != s.web_final.end() && !f->second.empty() && f->second != key) {
    tip += "\nFinal address: " + f->second;
  }
  return tip;
}

}  // namespace wd
