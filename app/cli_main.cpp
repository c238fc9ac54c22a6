// wendrel-cli: the terminal program.
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  return wd::cli::run_cli(std::vector<std::string>(argv, argv + argc));
}
