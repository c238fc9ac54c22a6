// wendrel-cli: the window's start-up, run and export, driven from a command line.
#pragma once

#include <string>
#include <vector>

namespace wd::cli {

inline constexpr const char* kProgram = "wendrel-cli";

inline constexpr int kExitOk = 0;
inline constexpr int kExitUnusable = 1;  // the settings store, output/, --log or --json
inline constexpr int kExitUsage = 2;
inline constexpr int kExitBroken = 3;  // --fail-on-broken: the check refused a link
inline constexpr int kExitUnread = 4;
inline constexpr int kExitNoHits = 1;  // engines --test: the row gave no result link  // open: the
                                       // start page could not be read, nor any other

// The whole program; gives the exit status. argv[0] is the program's name.
int run_cli(const std::vector<std::string>& argv);

}  // namespace wd::cli
