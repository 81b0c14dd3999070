/*
 * Hands the arguments after the program name to run and returns its status.
 */
#include <string>
#include <utility>

#include "main.hpp"

int main(int argc, char** argv) {
  palevo_launcher_app::Options options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  return palevo_launcher_app::run(std::move(options));
}
