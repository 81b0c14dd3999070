#include "palevo_launcher_core/catalog.hpp"

#include <algorithm>
#include <array>
#include <iterator>

// The maker's code-signing team identifier, a setting of the build.
#ifndef PALEVO_MAC_TEAM_ID
#define PALEVO_MAC_TEAM_ID "W7DM2PLV4K"
#endif

namespace palevo_launcher_core::catalog {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view TEAM = PALEVO_MAC_TEAM_ID;
constexpr std::string_view PALEVO = "Palevo";

constexpr std::string_view FOLIVO_FORMER_IDS[] = {"presslo"};
constexpr std::string_view FOLIVO_FORMER_NAMES[] = {"Presslo"};
constexpr std::string_view BRONTEL_FORMER_BUNDLES[] = {"ai.brevant.brontel", "ai.brevant.quorvel"};

constexpr Rgb rgb(std::uint32_t hex) {
  return Rgb{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

constexpr TovrinApp own(std::string_view id, std::string_view name, std::string_view tagline, std::uint32_t color,
                        std::uint32_t ink_light, std::uint32_t ink_dark, std::string_view repo) {
  TovrinApp app{};
  app.id = id;
  app.name = name;
  app.tagline = tagline;
  app.color = rgb(color);
  app.ink_light = rgb(ink_light);
  app.ink_dark = rgb(ink_dark);
  app.repo = repo;
  app.publisher = PALEVO;
  app.mac_team = TEAM;
  app.mac_bundle_name = name;
  return app;
}

constexpr std::array<TovrinApp, 20> make_table() {
  std::array<TovrinApp, 20> t{
      own("lumetto", "Lumetto", "Image editing", 0x2F7BF5, 0x1A5BC4, 0x7FB0FF, "wendmoor/lumetto"),
      own("nodric", "Nodric", "Vector illustration", 0xE8573F, 0xB83A24, 0xFF8A70, "wendmoor/nodric"),
      own("cinvara", "Cinvara", "Video editing, color and sound", 0x8B5CF6, 0x6A3FD6, 0xB69CFF, "wendmoor/cinvara"),
      own("glimmar", "Glimmar", "Photo library and raw development", 0xF2A516, 0x8A5800, 0xFFC14D, "wendmoor/glimmar"),
      own("folivo", "Folivo", "Reading, organizing and protecting PDFs", 0xE8204F, 0xB70228, 0xF23A62, "wendmoor/folivo"),
      own("fexlo", "Fexlo", "Motion graphics and visual effects", 0xE0368F, 0xB0206C, 0xFF7AB8, "wendmoor/fexlo"),
      own("motrel", "Motrel", "2D vector animation", 0xDAC604, 0x706500, 0xE8D84A, "wendmoor/motrel"),
      own("plandor", "Plandor", "Page layout and publishing", 0x7BB51C, 0x457008, 0xA6E04A, "wendmoor/plandor"),
      own("diagrel", "Diagrel", "Interface design and prototyping", 0x02DA96, 0x047A56, 0x4FE8B6, "wendmoor/diagrel"),
      own("scribbo", "Scribbo", "Writing and document design", 0x3F5FE0, 0x2A44B8, 0x8EA2FF, "wendmoor/scribbo"),
      own("sonvel", "Sonvel", "Recording, editing and mixing audio", 0x1FA5C9, 0x0E7290, 0x5FD0EE, "wendmoor/sonvel"),
      own("slidra", "Slidra", "Presentations and slide shows", 0xF07A1E, 0xA84F0A, 0xFFA060, "wendmoor/slidra"),
      own("mecharo", "Mecharo", "Computer-aided design and drafting", 0x3EA6E8, 0x1A6FA8, 0x7CC8FF, "wendmoor/mecharo"),
      own("tabulo", "Tabulo", "Spreadsheets and data", 0x1F9D55, 0x12703A, 0x4FD68A, "wendmoor/tabulo"),
      own("surfino", "Surfino", "3D texture painting", 0xC2672B, 0x9C4A15, 0xE58A4E, "wendmoor/surfino"),
      own("pigmora", "Pigmora", "Procedural material design", 0x178A9C, 0x106573, 0x63C5D3, "wendmoor/pigmora"),
      own("omnivo", "Omnivo", "Find out how any software works, then tovrin your own", 0x4E7BFB, 0x1659C4, 0x74AAFF,
          "wendmoor/omnivo"),
      own("vinelo", "Vinelo", "Vinyl, stencil and laser cut studio", 0x702387, 0x5C1870, 0xCF98E0, "wendmoor/vinelo"),
      own("brontel", "Brontel", "Parametric 3D CAD", 0x46A1FB, 0x1653AE, 0x8CC4FF, "kestrawerk/brontel"),
      own("postiva", "Postiva", "Mail, calendar and contacts", 0x0F68F0, 0x0634C4, 0x8FBFFF, "ostrava-labs/postiva"),
  };
  t[4].former_ids = FOLIVO_FORMER_IDS;
  t[4].former_names = FOLIVO_FORMER_NAMES;
  t[6].site = "https://github.com/wendmoor/motrel";

  TovrinApp& brontel = t[18];
  brontel.community = true;
  brontel.publisher = "Kestrawerk";
  brontel.msi_publisher = "Brontel contributors";
  brontel.bundle = "io.kestrawerk.brontel";
  brontel.site = "https://brontel.kestrawerk.io";
  brontel.mac_team = "K3STR4WRK9";
  brontel.former_bundles = BRONTEL_FORMER_BUNDLES;

  TovrinApp& postiva = t[19];
  postiva.community = true;
  postiva.publisher = "Ostrava Labs";
  postiva.alt_repo = "postiva-mail/postiva";
  postiva.msi_publisher = "Postiva contributors";
  postiva.bundle = "org.ostravalabs.postiva";
  postiva.site = "https://postiva.app";
  postiva.mac_team.reset();
  return t;
}

constexpr std::array<TovrinApp, 20> TABLE = make_table();

// The systems a suite app is not offered on.
struct NotOffered {
  std::string_view id;
  tovrin_platform_names::Os os;
};
constexpr NotOffered NOT_OFFERED[] = {{"palevo", tovrin_platform_names::Os::FreeBsd}};

}  // namespace

std::string TovrinApp::bundle_id() const {
  if (bundle) return std::string(*bundle);
  return "ai.brevant." + std::string(id);
}

std::vector<std::string_view> TovrinApp::mac_bundle_names() const {
  std::vector<std::string_view> out;
  const std::string_view first = mac_bundle_name.value_or(name);
  out.push_back(first);
  if (name != first) out.push_back(name);
  for (const std::string_view former : former_names) {
    if (former != first && former != name) out.push_back(former);
  }
  return out;
}

bool TovrinApp::offered_on(std::optional<tovrin_platform_names::Os> os) const {
  return std::none_of(std::begin(NOT_OFFERED), std::end(NOT_OFFERED),
                      [&](const NotOffered& n) { return n.id == id && n.os == os; });
}

std::span<const TovrinApp> builtin_apps() { return TABLE; }

const TovrinApp* builtin_app(std::string_view id) {
  const auto it = std::find_if(TABLE.begin(), TABLE.end(), [&](const TovrinApp& a) { return a.id == id; });
  return it == TABLE.end() ? nullptr : &*it;
}

}  // namespace palevo_launcher_core::catalog
