#include "image_clipboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string_view>

#include <gui/png.hpp>
#include <tovrin_spawn/spawn.hpp>


namespace gui_sdl::image_clipboard {

namespace {

struct Run {
  bool ok = false;
  std::vector<std::uint8_t> out;
};

// Runs xclip with fixed arguments, feeding `in` and reading at most `limit` bytes of its output.
// Nothing from outside reaches its arguments.
Run xclip(std::vector<std::string> args, std::span<const std::uint8_t> in, std::uint64_t limit) {
  Run run;
  if (std::getenv("DISPLAY") == nullptr) return run;
  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0) return run;
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return run;
  }
  // A copy wants no output: the xclip that stays to serve the selection then holds no pipe of ours.
  const bool want_out = limit > 0;
  const tovrin_spawn::Spawn what{.program = "xclip",
                                 .args = std::move(args),
                                 .search_path = true,
                                 .in = tovrin_spawn::Stream::from(to_child[0]),
                                 .out = want_out ? tovrin_spawn::Stream::from(from_child[1]) : tovrin_spawn::Stream::null(),
                                 .err = tovrin_spawn::Stream::null()};
  const auto spawned = tovrin_spawn::spawn(what);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (!spawned) {
    ::close(to_child[1]);
    ::close(from_child[0]);
    return run;
  }
  // A picture larger than the pipe: feed and drain together, so that neither side waits forever.
  // A broken pipe (xclip gone) must not end this process.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  std::size_t fed = 0;
  int in_fd = to_child[1];
  if (in.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  bool too_much = false;
  int out_fd = from_child[0];
  if (!want_out) {
    ::close(out_fd);
    out_fd = -1;
  }
  std::uint8_t buffer[65536];
  while (in_fd >= 0 || out_fd >= 0) {
    pollfd fds[2] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}};
    if (::poll(fds, 2, 5000) <= 0) {
      if (errno == EINTR) continue;
      break;  // xclip hangs: give up on it
    }
    if (in_fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const auto n = ::write(in_fd, in.data() + fed, std::min<std::size_t>(in.size() - fed, sizeof buffer));
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n <= 0 || fed == in.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    if (out_fd >= 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
      const auto n = ::read(out_fd, buffer, sizeof buffer);
      if (n <= 0 || run.out.size() + static_cast<std::size_t>(n) > limit) {
        too_much = n > 0;
        ::close(out_fd);
        out_fd = -1;
      } else {
        run.out.insert(run.out.end(), buffer, buffer + n);
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  if (out_fd >= 0) ::close(out_fd);
  if (too_much) ::kill(*spawned, SIGKILL);
  const int status = tovrin_spawn::wait(*spawned);
  ::sigaction(SIGPIPE, &before, nullptr);
  run.ok = !too_much && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

std::expected<void, std::string> copy(const gui::ColorImage& image) {
  if (image.size[0] == 0 || image.size[1] == 0) return std::unexpected("the image is empty");
  const auto png = gui::png::encode(image);
  // xclip reads the picture, then serves the selection from a child of its own and returns.
  const auto run = xclip({"-selection", "clipboard", "-target", MIME, "-in"}, png, 0);
  if (!run.ok) return std::unexpected("xclip could not take the picture (is it installed, and is there an X display?)");
  return {};
}

std::optional<std::shared_ptr<const gui::ColorImage>> paste() {
  const auto targets = xclip({"-selection", "clipboard", "-target", "TARGETS", "-out"}, {}, 65536);
  if (!targets.ok) return std::nullopt;
  const std::string_view listed(reinterpret_cast<const char*>(targets.out.data()), targets.out.size());
  bool offered = false;
  for (std::size_t at = 0; at < listed.size();) {
    const auto end = std::min(listed.find('\n', at), listed.size());
    offered = offered || listed.substr(at, end - at) == MIME;
    at = end + 1;
  }
  if (!offered) return std::nullopt;
  const auto bytes = xclip({"-selection", "clipboard", "-target", MIME, "-out"}, {}, MAX_BYTES);
  if (!bytes.ok) return std::nullopt;
  auto image = gui::png::premultiplied(gui::png::decode_straight(bytes.out, MAX_PIXELS));
  if (!image) return std::nullopt;
  return std::make_shared<const gui::ColorImage>(std::move(*image));
}

}  // namespace gui_sdl::image_clipboard
