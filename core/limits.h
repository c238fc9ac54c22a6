// Today's web: the limits that stopped taking links, recorded as they bite, so that a check
// that did not read everything says so (the JSON's "complete" and "limits", a line of
// wendrel-cli).
#pragma once

#include <cstdint>
#include <string>

#include "core/session.h"

namespace wd {

// The causes, as the JSON names them.
inline constexpr const char* kLimitHost = "host limit";
inline constexpr const char* kLimitHostPrio = "priority host limit";
inline constexpr const char* kLimitPage = "page over 16 MB";
inline constexpr const char* kLimitPageBuffer = "page buffer full";
inline constexpr const char* kLimitTagTable = "tag table full";
inline constexpr const char* kLimitHostTable = "host table full";
inline constexpr const char* kLimitRobots = "robots.txt unanswered";

// Records that cause's limit (of value limit) stopped taking something of host, seen being the
// most that met it; one entry per cause and host, seen the largest given. Only in today's web;
// the classic mode records nothing.
void note_limit(Session& s, const char* cause, const std::string& host, int64_t limit,
                int64_t seen);
// The same, seen counting the times it was met: one more now.
void count_limit(Session& s, const char* cause, const std::string& host, int64_t limit);
// The host limit refused a link of host: its entry, seen the links the host table counted for it.
void note_host_limit(Session& s, const std::string& host, int64_t limit,
                     const char* cause = kLimitHost);
// Forgets every limit (Clear, a new command).
void forget_limits(Session& s);

}  // namespace wd
