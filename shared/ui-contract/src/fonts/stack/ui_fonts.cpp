/*
 * Decides which faces each font family uses and in what order, and builds an installable Stack
 * from that. For each family, chain() ranks the embedded faces by script, Han region, preference
 * and weight, and arranges them with application, default and emoji faces into a main list and a
 * tail. stack_with_system_ui() then applies the family's weight, removes repeats, and sorts the
 * faces into toolkit definitions, separately kept faces and served faces to fetch. install() puts
 * the result into a context and, given an on-demand source, also records how to search for further
 * faces.
 */
#include "tovrin_ui_contract/fonts/stack/ui_fonts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/faces.hpp"
#include "fonts/on_demand.hpp"

namespace tovrin_ui_contract::fonts::stack {

namespace {

// The scripts the default faces are taken to handle. When the application brings faces for a
// family, its own base_scripts replace this list.
constexpr std::string_view FIXED_BASE[] = {"Latn", "Cyrl", "Grek"};
constexpr std::string_view UI_CJK_TAGS[] = {"Hani", "Hira", "Kana", "Hang", "Bopo"};
// The numeric order matters: han_rank treats values up to HK as Chinese and values above KR as no
// region wanted.
constexpr std::uint8_t SC = 0, TC = 1, HK = 2, JP = 3, KR = 4;

bool lists_family(std::span<const gui::FontFamily> families, const gui::FontFamily& family) {
  return std::find(families.begin(), families.end(), family) != families.end();
}

// Signature and mono faces stay out of the script and general fallbacks; they enter a chain
// through a family asking for that role.
bool ui_role_free(const EmbeddedFace& f) { return f.role != "signature" && f.role != "mono"; }

// The Han region a face is marked for, by its first region entry.
std::optional<std::uint8_t> face_region(const EmbeddedFace& f) {
  // The order of the face's own entries decides: {"Latn", "Jpan", "Hans"} gives JP, because Jpan
  // comes before Hans.
  for (const std::string_view e : f.scripts) {
    if (e == "Hant-HK") return HK;
    if (e == "Hans") return SC;
    if (e == "Hant") return TC;
    if (e == "Jpan") return JP;
    if (e == "Kore") return KR;
  }
  return std::nullopt;
}

// Distance between a face's region and the wanted one, 0 being best. For TC, a TC face gets 0, HK
// 1, SC 2, JP or KR 3, and an unmarked face 2. For JP, any other marked region gets 3, so an
// unmarked face goes ahead of it. With no region wanted, all faces get 0.
std::uint8_t han_rank(std::optional<std::uint8_t> region, std::uint8_t wanted) {
  const bool none_wanted = wanted > KR;
  if (!region) return none_wanted ? 0 : 2;
  if (none_wanted || *region == wanted) return 0;
  const bool chinese = *region <= HK;
  switch (wanted) {
    case TC: return *region == HK ? 1 : *region == SC ? 2 : 3;
    case HK: return *region == TC ? 1 : *region == SC ? 2 : 3;
    case SC: return chinese ? 2 : 3;
    default: return 3;
  }
}

std::string_view without_ui_suffix(std::string_view family) {
  constexpr std::string_view SUFFIX = " UI";
  // Removes one trailing " UI" at most: "Example UI" becomes "Example", while "UI Example" stays
  // unchanged.
  if (family.ends_with(SUFFIX)) family.remove_suffix(SUFFIX.size());
  return family;
}

void append(std::vector<std::size_t>& to, const std::vector<std::size_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Faces passing `keep` that have a rank for the weight, by (rank, index).
template <class Keep>
std::vector<std::size_t> by_style_rank(std::span<const EmbeddedFace> embedded, std::uint16_t weight, Keep keep) {
  // Faces without a rank for this weight are left out. The stable sort compares ranks alone, so
  // equal ranks keep the order of the embedded list.
  std::vector<std::pair<std::uint8_t, std::size_t>> ranked;
  for (std::size_t i = 0; i < embedded.size(); ++i) {
    if (!keep(embedded[i])) continue;
    if (const auto r = chain::style_rank(embedded[i].style, weight)) ranked.emplace_back(*r, i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> out;
  for (const auto& [rank, i] : ranked) out.push_back(i);
  return out;
}

// Makes a face that carries its own data, neither served nor a placeholder.
chain::ChainFace data_face(std::string name, gui::FontData data) { return chain::ChainFace{std::move(name), std::move(data), std::nullopt, false}; }

}  // namespace

// ---- Chains ----

std::uint8_t UiFonts::han(const language::LanguageScripts& scripts, std::string_view language) {
  // The region given by the language table wins; otherwise the language's first script tag that
  // implies a region decides. The literals 3 and 4 are JP and KR.
  const std::uint8_t region = scripts.han(language);
  if (region != language::NO_HAN) return region;
  for (const auto& tag : scripts.scripts(language)) {
    if (tag == "Hans") return SC;
    if (tag == "Hant") return TC;
    if (tag == "Jpan") return 3;
    if (tag == "Kore") return 4;
  }
  return language::NO_HAN;
}

std::vector<chain::ChainFace> UiFonts::app_faces_for(std::span<const AppFace> app_faces, const Family& family) {
  auto of = [&](const gui::FontFamily& f) {
    std::vector<chain::ChainFace> out;
    for (const auto& a : app_faces) {
      if (lists_family(a.families, f)) out.push_back(data_face(a.name, a.data));
    }
    return out;
  };
  auto out = of(family.family);
  // A named family the application gave no faces borrows those of its generic family: "semibold"
  // takes the proportional ones, a monospace family the monospace ones. The generic families
  // themselves have no such substitute.
  if (out.empty() && family.family.kind == gui::FontFamily::Kind::Name) {
    out = of(family.monospace ? gui::FontFamily::monospace() : gui::FontFamily::proportional());
  }
  return out;
}

chain::ChainFace UiFonts::tovrin_face(std::size_t index) const {
  // An index past the end yields an empty face. `served` runs parallel to `embedded` by index but
  // may be shorter, in which case the face counts as embedded only.
  if (index >= embedded.size()) return {};
  const EmbeddedFace& f = embedded[index];
  chain::ChainFace face;
  face.name = fmt::format("{} {}", f.family, f.style);
  face.data.bytes = gui::FontBytes::from_static(f.bytes);
  face.data.index = f.index;
  if (index < served.size()) face.served = served[index];
  return face;
}

// Lists the embedded faces for one script, best first: closest Han region, then earliest
// preference, then best style rank. The region outweighs the preference, so a preferred face of
// rank 3 still follows an unpreferred one of rank 0.
std::vector<std::size_t> UiFonts::candidates(std::string_view script, std::uint8_t han, std::uint16_t weight) const {
  struct Candidate {
    std::size_t index;
    std::uint8_t han_rank;
    std::size_t preference;
    std::uint8_t style_rank;
  };
  std::vector<Candidate> found;
  for (std::size_t i = 0; i < embedded.size(); ++i) {
    const EmbeddedFace& f = embedded[i];
    if (!chain::covers(f.scripts, script) || !ui_role_free(f)) continue;
    const auto rank = chain::style_rank(f.style, weight);
    if (!rank) continue;
    // Region matters for Han characters alone; for other scripts all faces tie at 0 and the
    // preference decides.
    const std::uint8_t hr = script == "Hani" ? han_rank(face_region(f), han) : 0;
    found.push_back({i, hr, std::numeric_limits<std::size_t>::max(), *rank});
  }
  if (found.empty()) return {};
  // Safe to dereference because the empty case has returned above. The value limits the Japanese
  // default below to faces of the closest region found.
  const std::uint8_t best_han = std::min_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
                                  return a.han_rank < b.han_rank;
                                })->han_rank;
  for (auto& c : found) {
    const EmbeddedFace& f = embedded[c.index];
    // The first matching entry sets the preference. The face must list the entry's tag literally,
    // and its family may match with or without the " UI" ending. Faces with no match keep the
    // maximum and sort last.
    for (std::size_t p = 0; p < preferred.size(); ++p) {
      const auto& [tag, family] = preferred[p];
      const bool listed = std::find(f.scripts.begin(), f.scripts.end(), tag) != f.scripts.end();
      if (listed && (family == f.family || family == without_ui_suffix(f.family))) {
        c.preference = p;
        break;
      }
    }
    if (c.preference != std::numeric_limits<std::size_t>::max()) continue;
    // The Japanese UI face that reads best at small sizes, when nothing is preferred for it.
    const bool japanese = std::find(f.scripts.begin(), f.scripts.end(), "Jpan") != f.scripts.end();
    // With three preferred entries this face gets 3: behind preferences 0 to 2, but ahead of faces
    // left at the maximum.
    if (c.han_rank == best_han && japanese && without_ui_suffix(f.family) == "BIZ UDPGothic") c.preference = preferred.size();
  }
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.han_rank, a.preference, a.style_rank) < std::tie(b.han_rank, b.preference, b.style_rank);
  });
  std::vector<std::size_t> out;
  out.reserve(found.size());
  for (const auto& c : found) out.push_back(c.index);
  return out;
}

// Orders the faces of one family. The result may name a face several times, because the groups
// overlap; stack_with_system_ui removes the repeats afterwards.
Chain UiFonts::chain(const Family& family, std::vector<chain::ChainFace> defaults) const {
  const auto tags = chain::expand(scripts->scripts(language));
  const std::uint8_t wanted = han(*scripts, language);
  const std::uint16_t weight = family.weight;

  auto app = app_faces_for(app_faces, family);
  const bool has_app = !app.empty();
  // Application faces take the leading place and push the defaults to the very end of the tail.
  // Without them the defaults lead and `secondary` stays empty. has_app has to be read before
  // `app` is moved from.
  std::vector<chain::ChainFace> primary = has_app ? std::move(app) : std::move(defaults);
  std::vector<chain::ChainFace> secondary = has_app ? std::move(defaults) : std::vector<chain::ChainFace>{};

  auto is_base = [&](std::string_view tag) {
    if (has_app) return std::find(base_scripts.begin(), base_scripts.end(), tag) != base_scripts.end();
    return std::find(std::begin(FIXED_BASE), std::end(FIXED_BASE), tag) != std::end(FIXED_BASE);
  };

  std::vector<std::size_t> script_faces;
  // A family made for a particular script gets that script's faces ahead of the primary ones,
  // whatever the interface language is.
  if (family.script) {
    const std::string own[] = {*family.script};
    for (const auto& t : chain::expand(own)) append(script_faces, candidates(t, wanted, weight));
  }
  std::vector<std::size_t> language_faces;
  std::vector<std::size_t> base_faces;
  for (const auto& t : tags) {
    if (!is_base(t)) {
      append(language_faces, candidates(t, wanted, weight));
      continue;
    }
    // Faces that also cover Han are left out here. Otherwise a CJK face listed for Latin could
    // come before the language's own choice and decide the Han glyphs.
    for (const std::size_t i : candidates(t, wanted, weight)) {
      if (!chain::covers(embedded[i].scripts, "Hani")) base_faces.push_back(i);
    }
  }
  std::vector<std::size_t> other_faces;
  for (const auto& other : languages) {
    if (other == language) continue;
    // Each further language is ranked by its own region, so with a Chinese interface the faces
    // added for Japanese still start with the Japanese ones.
    const std::uint8_t region = han(*scripts, other);
    for (const auto& t : chain::expand(scripts->scripts(other))) {
      if (!is_base(t)) append(other_faces, candidates(t, region, weight));
    }
  }
  // Last come all ranked faces without a special role, so a script that no listed language uses
  // still finds its embedded face.
  append(other_faces, by_style_rank(embedded, weight, ui_role_free));
  std::vector<std::size_t> role_faces;
  if (!family.role.empty()) {
    role_faces = by_style_rank(embedded, weight, [&](const EmbeddedFace& f) { return f.role == family.role; });
  }

  // Decides whether the primary faces go before the language's. A language starting with Arab, in
  // a family that is not monospace, puts its own faces first; Cyrl among the base scripts, a CJK
  // tag, or no tags at all keep the primary faces first.
  const bool base_first = tags.empty() || is_base(tags.front()) || chain::is_cjk(tags.front()) || family.monospace;
  if (system_ui) {
    std::string_view placeholder;
    // The names must equal those provide_system_ui looks for. A placeholder has no data, so later
    // steps must not weigh or store it.
    if (family.family == gui::FontFamily::proportional()) placeholder = "system-ui";
    if (family.family == gui::FontFamily::named("semibold")) placeholder = "system-ui:semibold";
    if (!placeholder.empty()) primary.insert(primary.begin(), chain::ChainFace{std::string(placeholder), {}, std::nullopt, true});
  }

  // Just an explicit true splits; both unset and false leave the other languages' faces in the
  // main list.
  const bool split = split_fallbacks == true;
  Chain out;
  auto add_indices = [&](std::vector<chain::ChainFace>& to, const std::vector<std::size_t>& indices) {
    for (const std::size_t i : indices) to.push_back(tovrin_face(i));
  };
  auto add_faces = [](std::vector<chain::ChainFace>& to, std::vector<chain::ChainFace>& faces) {
    for (auto& f : faces) to.push_back(std::move(f));
  };
  // Role faces come before everything else, then those of the family's script, so a "mono" or
  // "signature" family starts with its own design.
  add_indices(out.main, role_faces);
  add_indices(out.main, script_faces);
  if (base_first) {
    add_faces(out.main, primary);
    add_indices(out.main, base_faces);
    add_indices(out.main, language_faces);
  } else {
    add_indices(out.main, language_faces);
    add_faces(out.main, primary);
    add_indices(out.main, base_faces);
  }
  add_indices(split ? out.tail : out.main, other_faces);

  // Emoji go behind all text faces in the order color, web, embedded, monochrome; an earlier one
  // is tried first for characters that several cover.
  if (emoji.color) out.tail.push_back(data_face("emoji-color", *emoji.color));
  if (emoji.web) out.tail.push_back(data_face("emoji-web", *emoji.web));
  if (const auto& e = emoji.embedded) {
    gui::FontData data;
    data.bytes = gui::FontBytes::from_static(e->bytes);
    data.index = e->index;
    data.tweak = e->tweak;
    out.tail.push_back(data_face(fmt::format("{} {}", e->family, e->style), std::move(data)));
  }
  if (emoji.monochrome) out.tail.push_back(data_face("emoji-monochrome", *emoji.monochrome));
  add_faces(out.tail, secondary);

  for (const auto& t : tags) {
    if (is_base(t)) continue;
    // Only the best face per script is worth a download. If that face is embedded without a served
    // entry, nothing is fetched for the script, even when a lower candidate is served.
    const auto best = candidates(t, wanted, weight);
    if (best.empty() || best.front() >= served.size() || !served[best.front()]) continue;
    out.downloads.push_back(tovrin_face(best.front()).name);
  }
  return out;
}

// ---- The stack ----

std::vector<Family> UiFonts::family_list() const {
  // When the application supplies proportional faces, the built-in semibold family is not added;
  // it can still come in through `families`.
  const bool app_proportional = std::any_of(app_faces.begin(), app_faces.end(), [](const AppFace& a) {
    return lists_family(a.families, gui::FontFamily::proportional());
  });
  std::vector<Family> list;
  list.push_back(Family{gui::FontFamily::proportional(), std::nullopt, {}, 400, false});
  list.push_back(Family{gui::FontFamily::monospace(), std::nullopt, "mono", 400, true});
  list.push_back(Family{gui::FontFamily::named("signature"), std::nullopt, "signature", 400, false});
  if (!app_proportional) list.push_back(Family{gui::FontFamily::named("semibold"), std::nullopt, {}, 600, false});
  auto listed = [&](const gui::FontFamily& f) {
    return std::any_of(list.begin(), list.end(), [&](const Family& l) { return l.family == f; });
  };
  for (const auto& a : app_faces) {
    for (const auto& f : a.families) {
      if (!listed(f)) list.push_back(Family{f, std::nullopt, {}, 400, false});
    }
  }
  for (const auto& f : families) {
    // An explicit entry replaces the listed one entirely, including weight, script and role, but
    // keeps its position. Unknown families are appended.
    auto it = std::find_if(list.begin(), list.end(), [&](const Family& l) { return l.family == f.family; });
    if (it != list.end()) *it = f;
    else list.push_back(f);
  }
  return list;
}

// Builds the whole stack without touching a context. Families are handled one after another and
// share the stored data, so a face used by several at the same weight is kept once under its name.
Stack UiFonts::stack_with_system_ui() const {
  Stack stack;
  stack.language = language;
  auto expanded = [&](const std::string& tag) { return chain::expand(scripts->scripts(tag)); };
  stack.languages.emplace_back(language, expanded(language));
  for (const auto& l : languages) stack.languages.emplace_back(l, expanded(l));

  const gui::FontDefinitions defaults = defaults::deflated_default_definitions();

  // These are the names before weighting, so each face has to be checked against them before
  // weigh() may rename it.
  std::vector<std::string> cjk_names;
  if (!skip_row_fit) {
    for (const auto& f : embedded) {
      const bool east_asian = std::any_of(std::begin(UI_CJK_TAGS), std::end(UI_CJK_TAGS),
                                          [&](std::string_view t) { return chain::covers(f.scripts, t); });
      if (east_asian) cjk_names.push_back(fmt::format("{} {}", f.family, f.style));
    }
  }
  auto is_cjk_name = [&](const std::string& n) { return std::find(cjk_names.begin(), cjk_names.end(), n) != cjk_names.end(); };
  auto has_served = [&](const std::string& n) {
    return std::any_of(stack.served.begin(), stack.served.end(), [&](const ServedFace& s) { return face_name(s) == n; });
  };

  for (const Family& family : family_list()) {
    // Monospace families take the default monospace list whatever their name. A family the
    // defaults do not know falls back to the proportional list.
    auto names = defaults.families.find(family.monospace ? gui::FontFamily::monospace() : family.family);
    if (names == defaults.families.end()) names = defaults.families.find(gui::FontFamily::proportional());
    const bool has_app = !app_faces_for(app_faces, family).empty();
    std::vector<chain::ChainFace> default_faces;
    if (names != defaults.families.end()) {
      for (const auto& n : names->second) {
        if (has_app && (n == "Inter-Regular" || n == "Inter-SemiBold")) continue;
        if (auto data = defaults.font_data.find(n); data != defaults.font_data.end() && data->second) {
          default_faces.push_back(data_face(n, *data->second));
        }
      }
    }

    Chain c = chain(family, std::move(default_faces));
    // Extra default faces go to the end of the main list, behind all other choices but ahead of
    // the tail.
    for (const auto& [name, extra_families] : family_extras) {
      if (!lists_family(extra_families, family.family)) continue;
      if (auto data = defaults.font_data.find(name); data != defaults.font_data.end() && data->second) {
        c.main.push_back(data_face(name, *data->second));
      }
    }

    // The family's weight, and the name a face takes when the weight changed it.
    auto weigh = [&](chain::ChainFace& f) {
      if (f.placeholder) return;
      // provide_fetched follows the same rule, so a name changes only when the weight is not 400
      // and the data really changed.
      if (faces::set_weight(f.data, family.weight) && family.weight != 400) f.name = faces::weighted_name(f.name, family.weight);
    };
    auto take_served = [&](chain::ChainFace& f) {
      if (!has_served(f.name)) stack.served.push_back(*f.served);
    };
    std::vector<std::string> main_names;
    std::vector<std::string> tail_names;
    for (auto* part : {&c.main, &c.tail}) {
      for (auto& f : *part) {
        const bool row = is_cjk_name(f.name);
        weigh(f);
        if (row) stack.rows.push_back(f.name);
      }
    }
    // Faces with data go into the toolkit definitions, where the first data stored under a name
    // stays. A served face leaves just its name in the list, which provide_fetched later fills.
    for (auto& f : c.main) {
      main_names.push_back(f.name);
      if (f.placeholder) continue;
      if (f.served) take_served(f);
      else if (!stack.definitions.font_data.contains(f.name))
        stack.definitions.font_data.emplace(f.name, std::make_shared<const gui::FontData>(std::move(f.data)));
    }
    // No placeholder check is needed here: chain() puts placeholders among the primary faces, and
    // those go into the main list. Tail data is kept apart from the toolkit definitions.
    for (auto& f : c.tail) {
      tail_names.push_back(f.name);
      if (f.served) take_served(f);
      else if (!stack.faces.faces.contains(f.name)) stack.faces.insert(f.name, std::move(f.data));
    }
    for (auto& d : c.downloads) {
      if (std::find(stack.downloads.begin(), stack.downloads.end(), d) == stack.downloads.end()) stack.downloads.push_back(std::move(d));
    }
    chain::dedup(main_names);
    // A face already in the main list is dropped from the tail, so the family does not try it
    // twice.
    std::erase_if(tail_names, [&](const std::string& n) { return std::find(main_names.begin(), main_names.end(), n) != main_names.end(); });
    chain::dedup(tail_names);
    stack.definitions.families.insert_or_assign(family.family, std::move(main_names));
    stack.faces.set_chain(family.family, std::move(tail_names));
    // provide_fetched and install_faces read these weights to bring fetched faces and the
    // application's provider to the family's weight.
    stack.weights.emplace_back(FontRef::of(family.family), family.weight);
  }

  // Runs after the loop, when the data of all families is in place.
  stack.fit_into_rows(stack.rows);
  if (system_ui) {
    stack.system_ui_pending = true;
    stack.provide_system_ui();
  }
  stack.provider = provider;
  stack.fetcher = fetcher;
  stack.skip_row_fit = skip_row_fit;
  stack.split_fallbacks = split_fallbacks;
  return stack;
}

Stack UiFonts::install(const gui::Context& ctx) const {
  Stack stack = stack_with_system_ui();
  stack.install(ctx);
  if (on_demand) {
    const language::I18nScripts i18n;
    // The region comes from the interface language; han_language is consulted only if that gives
    // none. An English interface can thus still choose which regional Han forms are searched for.
    std::uint8_t region = i18n.han(language);
    if (region == language::NO_HAN && han_language) region = i18n.han(*han_language);
    on_demand::OnDemandFonts record;
    record.source = on_demand;
    record.han = region;
    on_demand::OnDemandFonts::install(std::move(record), ctx);
  }
  return stack;
}

}  // namespace tovrin_ui_contract::fonts::stack
