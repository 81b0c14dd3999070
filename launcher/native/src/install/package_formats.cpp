// The list of the formats' own steps, keyed by the table of package formats, and the default each
// empty step takes.

#include <fmt/format.h>

#include <iterator>
#include <system_error>

#include "install/format_code.hpp"
#include "palevo_launcher_native/install/install.hpp"

namespace palevo_launcher_native::package_formats {

// The formats' own steps, each in its file beside this one.
extern const FormatCode MSI_CODE;
extern const FormatCode PORTABLE_ZIP_CODE;
extern const FormatCode DMG_CODE;
extern const FormatCode APPIMAGE_CODE;
extern const FormatCode ARCH_PKG_CODE;
extern const FormatCode FLATPAK_CODE;

namespace {

namespace fs = std::filesystem;
namespace formats = tovrin_platform_names;

// Each format's own steps, by kind; a format with none takes every step's default.
struct Steps {
  PackageKind kind;
  // Null leads code_of to NO_CODE, whose empty steps select the defaults in the Format methods
  // below.
  const FormatCode* code = nullptr;
};

// Rows are looked up by the kind's numeric value, so their order matters: a row in the wrong place
// would give one format another's steps.
constexpr Steps STEPS[] = {
    {PackageKind::Msi, &MSI_CODE},
    {PackageKind::PortableZip, &PORTABLE_ZIP_CODE},
    {PackageKind::Dmg, &DMG_CODE},
    {PackageKind::AppImage, &APPIMAGE_CODE},
    {PackageKind::Deb},
    {PackageKind::Rpm},
    {PackageKind::ArchPkg, &ARCH_PKG_CODE},
    {PackageKind::Flatpak, &FLATPAK_CODE},
    {PackageKind::TarGz},
};

// A kind added to the table of formats has its row of steps here too, in the table's order.
constexpr bool every_kind_has_one_row() {
  // The size is compared first, so the loop never reads past the end of the shorter table.
  if (std::size(STEPS) != formats::KIND_COUNT) return false;
  for (std::size_t i = 0; i < std::size(STEPS); ++i)
    if (STEPS[i].kind != formats::ALL_PACKAGE_KINDS[i]) return false;
  return true;
}
// A missing, extra or misplaced row stops the build instead of picking the wrong steps at run
// time.
static_assert(every_kind_has_one_row());

constexpr FormatCode NO_CODE{};
// The launcher's own record: whatever its kind, the launcher takes away what it installed.
constexpr FormatCode RECORD_CODE{.remove = to_trash};

// Returns a reference to an object with static lifetime, so a Format can keep its address. Deb,
// Rpm and TarGz have no code of their own and get NO_CODE.
const FormatCode& code_of(PackageKind kind) {
  const FormatCode* code = STEPS[static_cast<std::size_t>(kind)].code;
  return code ? *code : NO_CODE;
}

std::string outside_the_launcher(const TovrinApp& app) {
  return fmt::format("{} was installed outside the launcher. Update or remove it the way it was installed.", app.name);
}

// A name with a stem and the extension "app".
bool bundle_name(const fs::path& location) {
  // "Foo.app" passes. ".app" fails because a leading dot starts the stem, not an extension, and
  // "..app" is caught by the last test, as its stem is ".".
  const fs::path name = location.filename();
  return name.extension() == ".app" && !name.stem().empty() && name.stem() != ".";
}

}  // namespace

Format of(PackageKind kind) { return Format(&formats::format_of(kind), &code_of(kind)); }

// The launcher's own record has no format facts, so its Format carries a null facts pointer and
// only the remove step. An origin that matches no format also has null facts, but with no steps at
// all; methods must therefore test facts_ before using it.
Format of_origin(Origin origin) {
  if (origin == Origin::LauncherRecord) return Format(nullptr, &RECORD_CODE);
  const PackageFormat* facts = formats::format_found_as(origin);
  return Format(facts, facts ? &code_of(facts->kind) : &NO_CODE);
}

// A kind counts as installable when its code has an install step, so giving a format that step is
// enough to list it here. The result keeps the order of the format table.
std::vector<PackageKind> installable_kinds() {
  std::vector<PackageKind> kinds;
  for (const PackageKind kind : formats::ALL_PACKAGE_KINDS)
    if (code_of(kind).install) kinds.push_back(kind);
  return kinds;
}

// Without a step of its own a format is offered for every app, whereas the yes-or-no questions
// further down default to no.
bool Format::offers(const TovrinApp& app) const { return !code_->offers || code_->offers(app); }

bool Format::held_elsewhere(const TovrinApp& app, const Installed& copy) const {
  return code_->held_elsewhere && code_->held_elsewhere(app, copy);
}

// A format's own hint step has the final word: when it returns nothing, the general sentence for
// copies installed outside the launcher isn't tried.
std::optional<std::string> Format::hint(const TovrinApp& app, const Installed& copy, bool override_hints,
                                        const std::optional<std::string>& search_path) const {
  if (code_->hint) return code_->hint(app, copy, override_hints, search_path);
  if (facts_ && facts_->outside) return outside_the_launcher(app);
  return std::nullopt;
}

std::optional<std::string> Format::refuses(const TovrinApp& app, const Installed& copy) const {
  return code_->refuses ? code_->refuses(app, copy) : std::nullopt;
}

std::optional<fs::path> Format::replacing(const Installed& copy, const std::optional<manifest::Record>& entry) const {
  return code_->replacing ? code_->replacing(copy, entry) : std::nullopt;
}

// By default the app goes straight into the chosen folder, once a probe shows it can be written
// to. A format's own step replaces the probe as well, and may return a different path.
std::expected<fs::path, install::Error> Format::into_chosen(const TovrinApp& app, const fs::path& folder) const {
  if (code_->into_chosen) return code_->into_chosen(app, folder);
  if (auto probe = install::write_probe(folder); !probe) return std::unexpected(std::move(probe.error()));
  return folder;
}

std::vector<fs::path> Format::in_the_way(const TovrinApp& app, const std::optional<fs::path>& chosen,
                                         const paths::Paths& paths) const {
  return code_->in_the_way ? code_->in_the_way(app, chosen, paths) : std::vector<fs::path>();
}

bool Format::own_copy(const Installed& copy, const std::optional<manifest::Record>& entry) const {
  return code_->own_copy && code_->own_copy(copy, entry);
}

bool Format::goes_back(const install::Request& request, const install::Job& job) const {
  return code_->goes_back && code_->goes_back(request, job);
}

// The fallback is reached for kinds that installable_kinds leaves out, and reports them as
// unavailable under the kind's label.
install::Result<manifest::Record> Format::install(const install::Request& request, install::Job& job,
                                                  const Fetched& fetched) const {
  if (code_->install) return code_->install(request, job, fetched);
  return std::unexpected(install::JobError(install::JobKind::Unavailable,
                                           fmt::format("{} isn't supported on this system",
                                                       palevo_launcher_core::platform::label(request.kind))));
}

// Tries the format's own step, then an app bundle, then a plain program at an absolute path. The
// first route that applies decides the outcome: if it fails to start, the later ones aren't tried.
std::expected<void, install::Error> Format::open(const TovrinApp& app, const Installed& copy,
                                                 const std::vector<std::string>& args, const Environment& env,
                                                 const tovrin_tool_paths::ToolPaths& tools) const {
  // Puts the app's name in front of a process error, so each route reports a failed start in the
  // same words.
  const auto started = [&](std::expected<void, process::Error> result) -> std::expected<void, install::Error> {
    if (!result)
      return std::unexpected(install::Error(install::ErrorKind::Start,
                                            fmt::format("Couldn't open {}: {}", app.name, result.error().message())));
    return {};
  };
  if (code_->open) return started(code_->open(app, copy, args, env, tools));
  const fs::path location = copy.location;
  if (bundle_name(location)) return started(process::open_app(location, args, tools));
  std::error_code ec;
  // A relative location is never run, since it would depend on the current folder. The error_code
  // form keeps a failed lookup from throwing.
  if (location.is_absolute() && fs::exists(fs::status(location, ec)))
    return started(process::spawn_detached(process::binary_command(location, args, env)));
  return std::unexpected(install::Error(install::ErrorKind::Missing,
                                        fmt::format("{} isn't where it was installed ({})", app.name, copy.location)));
}

// With no remove step, a format whose facts name an installer is refused in that installer's name;
// anything else gets the general sentence. Copies from the launcher's own record don't reach
// either refusal, because their code has a remove step.
std::expected<void, install::Error> Format::remove(const TovrinApp& app, const Installed& copy,
                                                   const std::optional<fs::path>& home) const {
  if (code_->remove) return code_->remove(app, copy, home);
  if (facts_ && !facts_->installer.empty())
    return std::unexpected(install::Error(install::ErrorKind::ManagedElsewhere,
                                          fmt::format("{} can't be removed from here", facts_->installer)));
  return std::unexpected(install::Error(install::ErrorKind::Outside, outside_the_launcher(app)));
}

}  // namespace palevo_launcher_native::package_formats
