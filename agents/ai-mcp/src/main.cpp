/*
 * Passes the arguments after the program name to `cli::main`, whose result becomes the exit
 * status.
 */
#include "cli.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tovrin_ai_mcp::cli::main(args);
}
