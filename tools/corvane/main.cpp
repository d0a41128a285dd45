/*
 * Passes the arguments, without the program's name, to corvaneMain and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/corvane/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return corvane::tools::corvaneMain(args, std::cout, std::cerr);
}
