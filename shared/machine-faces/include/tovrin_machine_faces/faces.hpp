#pragma once
// The machine's faces as fontconfig knows them, in one set for the whole process: built the first
// time anyone asks, which reads every font folder fontconfig has no cache of (minutes for a font
// that is slow to read), built again when the environment names another configuration or when its
// configuration files or font folders changed, and shared by every reader of the machine's fonts
// (the toolkit's default faces, the window's script face, the faces for characters the window's
// fonts lack, the font catalog's service), so that a folder is scanned once however many ask.
// A call waits while another has the set, a build included: none is made on a window's thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_machine_faces {

// One face of a font file.
struct Face {
  std::string file;
  std::uint32_t index = 0;
  std::string family;  // fontconfig's first name of it
  std::string style;
  friend bool operator==(const Face&, const Face&) = default;
};

struct Wanted {
  // Faces that map every one of them; none asks for a language alone.
  std::span<const char32_t> characters{};
  // A language ("th", "zh-tw"): the faces written in it first, and without characters only those.
  std::string_view language{};
  // Families taken before the desktop's sans-serif ones, in this order.
  std::span<const std::string_view> families{};
};

// The faces of TrueType or CFF outlines that answer `wanted`, in the order fontconfig sorts them for
// a regular upright face of the families, else of sans-serif.
std::vector<Face> faces(const Wanted& wanted);

// The face fontconfig matches for a pattern of its own notation ("sans-serif", "monospace").
std::optional<Face> matched(std::string_view pattern);

// Fonts beside the machine's, read from files a caller lists itself (the font store's), with the
// rules of the machine's configuration and without the machine's set: reading a file that costs
// FreeType minutes holds no other reader of the machine's faces.
class Beside {
 public:
  Beside();
  ~Beside();
  Beside(Beside&&) noexcept;
  Beside& operator=(Beside&&) noexcept;

  void add(const std::filesystem::path& file);

 private:
  friend struct Listing;
  struct State;
  std::unique_ptr<State> state_;
};

// Each family name the machine's set and `beside` know, with the fonts (file, face index) that
// carry it; a font without a file has an empty one.
using Families = std::map<std::string, std::vector<std::pair<std::string, std::uint32_t>>>;
Families families(const Beside* beside = nullptr);

// Builds the set anew from the configuration, whatever fontconfig says of the one there is.
void renew();

}  // namespace tovrin_machine_faces
