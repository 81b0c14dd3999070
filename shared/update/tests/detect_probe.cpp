// Answers one install-detection question for the unprivileged tests: run as another user, it
// prints what current_at gives for the path in argv[1].
#include <cstdio>
#include <variant>

#include "tovrin_update/self_update/detect.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const tovrin_update::app::App launcher{.id = "palevo-launcher", .name = "Palevo Launcher"};
  const auto found = tovrin_update::self_update::detect::current_at(launcher, argv[1], false);
  if (!found)
    std::puts("none");
  else if (std::holds_alternative<tovrin_update::self_update::MacApp>(*found))
    std::puts("mac-app");
  else
    std::puts("standalone");
  return 0;
}
