/*
 * Reads a theme document from text into a ThemeDef, or into a list of faults. `parse` first checks
 * size, JSON syntax, schema and schema version, and stops at the first fault there. Parser then
 * walks the body and keeps going after a fault, so that one run reports as many as it can. Its
 * readers share two members: `path`, which `at` extends and shortens around each key, and
 * `errors`, where `fail` stores a copy of that path. References between tokens are checked last,
 * on a theme whose body had no fault.
 */
#include "format_parse.hpp"

#include <cmath>
#include <limits>

#include <tovrin_json/json.hpp>

namespace tovrin_theme::format::parse {

namespace {

using json = nlohmann::json;
using theme::Rgba;
using tokens::color::ColorToken;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
// The largest value that the cast to std::uint32_t in Parser::theme keeps unchanged.
constexpr std::uint64_t MAX_VERSION = 4294967295u;

// The result points into `object`, so it is valid only while that object lives and is not
// modified.
const json* find(const json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Absent and null read alike wherever a key is optional.
const json* present(const json& object, std::string_view key) {
  const json* v = find(object, key);
  return v == nullptr || v->is_null() ? nullptr : v;
}

// Tokens whose literal colour must have alpha 255. Anything not listed falls to the default and
// may be translucent, so a new surface token has to be added here to get the check.
bool must_be_opaque(ColorToken t) {
  switch (t) {
    case ColorToken::SurfaceBackground:
    case ColorToken::SurfaceCanvas:
    case ColorToken::SurfaceCanvasPattern:
    case ColorToken::SurfacePage:
    case ColorToken::SurfacePanel:
    case ColorToken::SurfaceChrome:
    case ColorToken::SurfaceRaised:
    case ColorToken::SurfaceSunken:
    case ColorToken::SurfaceKnob:
    case ColorToken::SurfaceInverse:
      return true;
    default:
      return false;
  }
}

// A finite JSON number as a double; values a 32-bit float cannot hold count as not finite.
std::optional<double> finite_number(const json& v) {
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  // The range test has to come before callers narrow to float, since converting a double beyond
  // the float range is undefined. 1e39 is a finite double but is refused here.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
  return d;
}

constexpr std::string_view LENGTH_TEXT = R"(a length: a number of 0 or more, or "full")";
constexpr std::string_view EDGE_TEXT = R"("flat" or {"bevel": {"width": n}} with n above 0)";
constexpr std::string_view ICON_PACK_TEXT =
    "an icon pack id: 2 to 64 of a-z, 0-9, '.', '_' or '-', starting with a-z or 0-9";

template <class E>
struct Name {
  std::string_view text;
  E value;
};

}  // namespace

// Blames whatever `path` holds at this moment, so call it inside `at` for the key at fault;
// outside, the error would point at the parent.
void Parser::fail(ErrorKind kind) { errors.push_back(FormatError{path, std::move(kind)}); }

// Null counts as missing. `out` is written only on success, so callers must not read it after
// false.
bool Parser::required_object(const json& parent, std::string_view key, const json*& out) {
  return at(key, [&] {
    const json* v = present(parent, key);
    if (v == nullptr) {
      fail(ErrorKind::Missing{});
      return false;
    }
    if (!v->is_object()) {
      fail(ErrorKind::WrongType{"an object"});
      return false;
    }
    out = v;
    return true;
  });
}

// True has two meanings here: absent or null leaves `out` null, and an object sets it. Callers
// therefore test the result first and the pointer second. The key has been left again on return,
// so reading the object's members needs another `at` with the same key.
bool Parser::optional_object(const json& parent, std::string_view key, const json*& out) {
  out = nullptr;
  return at(key, [&] {
    const json* v = present(parent, key);
    if (v == nullptr) return true;
    if (!v->is_object()) {
      fail(ErrorKind::WrongType{"an object"});
      return false;
    }
    out = v;
    return true;
  });
}

std::optional<Rgba> Parser::colour(const json& value) {
  // get_ref throws on a value of another type, so the is_string test must come first. Both a
  // non-string and a string that from_hex turns down end in the same fault.
  if (value.is_string()) {
    if (auto c = Rgba::from_hex(value.get_ref<const std::string&>())) return c;
  }
  fail(ErrorKind::NotColour{});
  return std::nullopt;
}

std::optional<Rgba> Parser::colour_at(const json& parent, std::string_view key) {
  return at(key, [&]() -> std::optional<Rgba> {
    const json* v = present(parent, key);
    if (v == nullptr) {
      fail(ErrorKind::Missing{});
      return std::nullopt;
    }
    return colour(*v);
  });
}

// An absent key leaves `out` untouched and is no fault. A bad colour clears `out` and gives false.
bool Parser::optional_colour(const json& parent, std::string_view key, std::optional<Rgba>& out) {
  return at(key, [&] {
    const json* v = present(parent, key);
    if (v == nullptr) return true;
    out = colour(*v);
    return out.has_value();
  });
}

// Reports at the current path, so the caller must already have entered the key. "full" is the one
// accepted string; negative numbers and those finite_number refuses share one message.
std::optional<float> Parser::length(const json& value) {
  if (value.is_string() && value.get_ref<const std::string&>() == "full") return tokens::FULL_RADIUS;
  if (auto d = finite_number(value); d && *d >= 0.0) return static_cast<float>(*d) + 0.0f;  // -0 reads as 0
  fail(ErrorKind::BadValue{std::string(LENGTH_TEXT)});
  return std::nullopt;
}

// Both bounds are inclusive and are compared as doubles, before rounding to float could move a
// value across them. `out` keeps its old value when the key is absent or faulty. With `whole` set,
// 3 and 3.0 pass and 3.5 fails.
bool Parser::optional_number(const json& parent, std::string_view key, double min, double max, bool whole,
                             std::optional<float>& out) {
  return at(key, [&] {
    const json* v = present(parent, key);
    if (v == nullptr) return true;
    auto d = finite_number(*v);
    if (!d || (whole && std::trunc(*d) != *d)) {
      fail(ErrorKind::BadValue{"a number"});
      return false;
    }
    if (*d < min || *d > max) {
      fail(ErrorKind::OutOfRange{static_cast<float>(min), static_cast<float>(max)});
      return false;
    }
    out = static_cast<float>(*d);
    return true;
  });
}

// Reads one mode's token map, where a value is either a colour or a reference to another token in
// braces. Every entry is read even after a fault, but a single fault discards the whole map.
std::optional<theme::Pins> Parser::pin_map(const json& map, bool allow_seeds) {
  theme::Pins pins;
  bool ok = true;
  for (const auto& [key, value] : map.items()) {
    // "seeds" sits among the tokens but is no token. Where it is allowed it is skipped here,
    // because mode_seeds reads it from the same map.
    if (key == "seeds") {
      if (!allow_seeds) {
        at(key, [&] { fail(ErrorKind::SeedsOutsideTheme{}); });
        ok = false;
      }
      continue;
    }
    // `&=` does not short-circuit, so the entry is read even when `ok` is already false. With `&&`
    // the faults after the first would go unreported.
    ok &= at(key, [&] {
      auto token = tokens::color::from_path(key);
      if (!token) {
        fail(ErrorKind::UnknownToken{});
        return false;
      }
      if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The size test also guards front() and back(), which are undefined on an empty string.
        // "{a.b}" gives the inner name a.b; a string without both braces goes on to be read as a
        // colour.
        if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
          std::string inner = text.substr(1, text.size() - 2);
          auto target = tokens::color::from_path(inner);
          if (!target) {
            fail(ErrorKind::DanglingReference{inner});
            return false;
          }
          pins.refs.insert_or_assign(*token, *target);
          return true;
        }
      }
      auto c = colour(value);
      if (!c) return false;
      // A listed surface with alpha 254 is refused; the same colour on an unlisted token is kept.
      if (c->a() < 255 && must_be_opaque(*token)) {
        fail(ErrorKind::NotOpaque{});
        return false;
      }
      pins.colours.insert_or_assign(*token, *c);
      return true;
    });
  }
  if (!ok) return std::nullopt;
  return pins;
}

// Reads the "light" and "dark" maps of the theme, of an app or of a high_contrast object. A mode
// that is absent keeps its default pins.
std::optional<theme::ModePins> Parser::mode_pins(const json& object, theme::Variants variants, bool allow_seeds) {
  theme::ModePins out;
  bool ok = true;
  for (bool dark : {false, true}) {
    std::string_view key = dark ? "dark" : "light";
    const json* map = nullptr;
    if (!optional_object(object, key, map)) {
      ok = false;
      continue;
    }
    if (map == nullptr) continue;
    // With variants "light" the dark mode is left out, and the other way round; "both" leaves out
    // neither. An empty map for a left-out mode is accepted, while one with content gives a single
    // fault and its entries are not read.
    bool left_out = dark ? variants == theme::Variants::Light : variants == theme::Variants::Dark;
    ok &= at(key, [&] {
      if (left_out) {
        if (map->empty()) return true;
        fail(ErrorKind::ModeLeftOut{});
        return false;
      }
      auto pins = pin_map(*map, allow_seeds);
      if (!pins) return false;
      out.mode(dark) = std::move(*pins);
      return true;
    });
  }
  if (!ok) return std::nullopt;
  return out;
}

// Reads the "seeds" object that pin_map skipped. It fills `out` field by field, even when a later
// field fails, so the result counts only if this returns true.
bool Parser::mode_seeds(const json& root, bool dark, theme::Variants variants, theme::SeedOverrides& out) {
  std::string_view mode = dark ? "dark" : "light";
  const json* map = find(root, mode);
  // mode_pins has already reported a mode that is not an object, so this stays silent to avoid a
  // second fault for the same value.
  if (map == nullptr || !map->is_object()) return true;
  return at(mode, [&] {
    const json* seeds = nullptr;
    if (!optional_object(*map, "seeds", seeds)) return false;
    if (seeds == nullptr) return true;
    bool left_out = dark ? variants == theme::Variants::Light : variants == theme::Variants::Dark;
    return at("seeds", [&] {
      if (left_out) {
        if (seeds->empty()) return true;
        fail(ErrorKind::ModeLeftOut{});
        return false;
      }
      bool ok = optional_colour(*seeds, "neutral", out.neutral);
      ok &= optional_colour(*seeds, "accent", out.accent);
      const json* status = nullptr;
      // Neutral and accent faults are already recorded at this point, so returning false loses
      // none of them.
      if (!optional_object(*seeds, "status", status)) return false;
      if (status == nullptr) return ok;
      return at("status", [&] {
        bool good = optional_colour(*status, "good", out.good);
        good &= optional_colour(*status, "warn", out.warn);
        good &= optional_colour(*status, "bad", out.bad);
        good &= optional_colour(*status, "info", out.info);
        return ok && good;
      });
    });
  });
}

// Runs the same mode maps one level deeper with seeds disallowed, so a "seeds" key there fails at
// a path such as high_contrast.light.seeds. `out` changes only on success.
bool Parser::high_contrast(const json& object, theme::Variants variants, theme::ModePins& out) {
  const json* hc = nullptr;
  if (!optional_object(object, "high_contrast", hc)) return false;
  if (hc == nullptr) return true;
  return at("high_contrast", [&] {
    auto pins = mode_pins(*hc, variants, false);
    if (!pins) return false;
    out = std::move(*pins);
    return true;
  });
}

// Serves both the theme root and each app. Everything gathers in a local `seed` that reaches `out`
// only if every part was good, so callers never get a half-read shape.
bool Parser::shape(const json& object, std::optional<theme::ShapeSeed>& out) {
  const json* shape = nullptr;
  if (!optional_object(object, "shape", shape)) return false;
  if (shape == nullptr) return true;
  return at("shape", [&] {
    theme::ShapeSeed seed;
    bool ok = true;

    const json* radius = nullptr;
    if (!optional_object(*shape, "radius", radius)) {
      ok = false;
    } else if (radius != nullptr) {
      ok &= at("radius", [&] {
        tokens::RadiusSet set;
        bool all = true;
        // Once "radius" is present these five keys are all required, and each missing one is
        // reported on its own. The table pairs a key with the field it fills, so a new required
        // radius needs one more row.
        for (auto [key, field] : {std::pair<std::string_view, float*>{"control", &set.control},
                                  {"surface", &set.surface},
                                  {"window", &set.window},
                                  {"panel", &set.panel},
                                  {"button", &set.button}}) {
          all &= at(key, [&] {
            const json* v = present(*radius, key);
            if (v == nullptr) {
              fail(ErrorKind::Missing{});
              return false;
            }
            auto l = length(*v);
            if (l) *field = *l;
            return l.has_value();
          });
        }
        // The pill radius is optional: it starts as full and is replaced only by a valid length.
        set.pill = tokens::FULL_RADIUS;
        if (const json* pill = present(*radius, "pill")) {
          all &= at("pill", [&] {
            auto l = length(*pill);
            if (l) set.pill = *l;
            return l.has_value();
          });
        }
        if (all) seed.radius = set;
        return all;
      });
    }

    const json* offset = nullptr;
    if (!optional_object(*shape, "radius_offset", offset)) {
      ok = false;
    } else if (offset != nullptr) {
      // Unlike radii, offsets may be negative and each key may be left out. Only finiteness is
      // checked, so -2 is accepted.
      ok &= at("radius_offset", [&] {
        theme::RadiusOffsets offsets;
        bool all = true;
        for (auto [key, field] : {std::pair<std::string_view, float*>{"control", &offsets.control},
                                  {"surface", &offsets.surface},
                                  {"window", &offsets.window}}) {
          const json* v = present(*offset, key);
          if (v == nullptr) continue;
          all &= at(key, [&] {
            auto d = finite_number(*v);
            if (!d) {
              fail(ErrorKind::BadValue{"a number"});
              return false;
            }
            *field = static_cast<float>(*d);
            return true;
          });
        }
        if (all) seed.radius_offset = offsets;
        return all;
      });
    }

    if (const json* v = present(*shape, "button_radius")) {
      ok &= at("button_radius", [&] {
        seed.button_radius = length(*v);
        return seed.button_radius.has_value();
      });
    }

    if (const json* v = present(*shape, "edge")) {
      // Each malformed edge falls through to the one fault at the end, whether the bevel is
      // missing, its width is no number or its width is 0. The fault is reported at the edge
      // itself and not at the inner key.
      ok &= at("edge", [&] {
        if (v->is_string() && v->get_ref<const std::string&>() == "flat") {
          seed.edge = theme::EdgeSeed{theme::EdgeSeed::Flat{}};
          return true;
        }
        if (v->is_object()) {
          const json* bevel = find(*v, "bevel");
          if (bevel != nullptr && bevel->is_object()) {
            const json* width = find(*bevel, "width");
            std::optional<double> w = width ? finite_number(*width) : std::nullopt;
            if (w && *w > 0.0) {
              seed.edge = theme::EdgeSeed{theme::EdgeSeed::Bevel{static_cast<float>(*w)}};
              return true;
            }
          }
        }
        fail(ErrorKind::BadValue{std::string(EDGE_TEXT)});
        return false;
      });
    }

    // Maps a string to an enum value by exact, case-sensitive comparison. An absent key leaves the
    // field unset, and an unlisted name or another type fails with `expected` as the text.
    auto named = [&]<class E>(std::string_view key, std::initializer_list<Name<E>> names, std::string_view expected,
                              std::optional<E>& field, const json& in) {
      const json* v = present(in, key);
      if (v == nullptr) return true;
      return at(key, [&] {
        if (v->is_string()) {
          for (const auto& n : names) {
            if (v->get_ref<const std::string&>() == n.text) {
              field = n.value;
              return true;
            }
          }
        }
        fail(ErrorKind::BadValue{std::string(expected)});
        return false;
      });
    };
    using tokens::GripMark;
    using tokens::KnobShape;
    using tokens::WellShape;
    ok &= named("knob", {Name<KnobShape>{"round", KnobShape::Round}, {"tab", KnobShape::Tab}}, R"("round" or "tab")",
                seed.knob, *shape);
    ok &= named("wells", {Name<WellShape>{"square", WellShape::Square}, {"round", WellShape::Round}},
                R"("square" or "round")", seed.wells, *shape);

    const json* grip = nullptr;
    if (!optional_object(*shape, "grip", grip)) {
      ok = false;
    } else if (grip != nullptr) {
      ok &= at("grip", [&] {
        theme::GripSeed g;
        bool all = named("mark",
                         {Name<GripMark>{"ticks", GripMark::Ticks}, {"dots", GripMark::Dots}, {"bar", GripMark::Bar}},
                         R"("ticks", "dots" or "bar")", g.mark, *grip);
        std::optional<float> count;
        all &= optional_number(*grip, "count", 1, 32, true, count);
        // optional_number fills floats, so the count passes through a local one. It is whole and
        // from 1 to 32 by now, so the cast is exact; a fault leaves `count` empty and skips this
        // line.
        if (count) g.count = static_cast<std::uint16_t>(*count);
        all &= optional_number(*grip, "length", 0.5, 32, false, g.length);
        all &= optional_number(*grip, "width", 0.5, 8, false, g.width);
        all &= optional_number(*grip, "gap", 0.5, 16, false, g.gap);
        if (all) seed.grip = g;
        return all;
      });
    }

    const json* locator = nullptr;
    if (!optional_object(*shape, "locator", locator)) {
      ok = false;
    } else if (locator != nullptr) {
      // As with the grip, both keys are optional, but one bad value drops the whole locator.
      ok &= at("locator", [&] {
        theme::LocatorSeed l;
        bool all = optional_number(*locator, "cell", 1, 32, false, l.cell);
        all &= optional_number(*locator, "square", 1, 16, false, l.square);
        if (all) seed.locator = l;
        return all;
      });
    }

    if (ok) out = seed;
    return ok;
  });
}

// Reads every app entry even after a bad one. An entry is stored only when all of its parts were
// read without fault.
bool Parser::apps(const json& root, theme::Variants variants, std::map<theme::AppId, theme::AppOverrides>& out) {
  const json* apps = nullptr;
  if (!optional_object(root, "apps", apps)) return false;
  if (apps == nullptr) return true;
  return at("apps", [&] {
    bool ok = true;
    for (const auto& [key, value] : apps->items()) {
      ok &= at(key, [&] {
        auto id = theme::AppId::parse(key);
        if (!id) {
          fail(ErrorKind::BadAppId{});
          return false;
        }
        if (!value.is_object()) {
          fail(ErrorKind::WrongType{"an object"});
          return false;
        }
        // contains() is true for a null value too, so the mere presence of "sizes" fails the app.
        // The rest of the entry is then not read, and its other faults stay unreported.
        if (value.contains("sizes")) {
          at("sizes", [&] { fail(ErrorKind::UnknownToken{}); });
          return false;
        }
        theme::AppOverrides app;
        auto pins = mode_pins(value, variants, false);
        bool good = pins.has_value();
        if (pins) app.pins = std::move(*pins);
        good &= high_contrast(value, variants, app.high_contrast);
        good &= shape(value, app.shape);
        if (good) out.insert_or_assign(*id, std::move(app));
        return good;
      });
    }
    return ok;
  });
}

// Reads all parts before deciding, so that faults from separate parts are reported together. A bad
// name, version, variants, contrast_intent or icon_pack only adds to `errors` and keeps its
// default, so a theme can come back while `errors` is not empty; the caller must test both.
std::optional<theme::ThemeDef> Parser::theme(const json& root) {
  std::optional<theme::ThemeId> id = at("id", [&]() -> std::optional<theme::ThemeId> {
    // This uses find and not present, so a null id is a wrong type and not a missing key.
    const json* v = find(root, "id");
    if (v == nullptr) {
      fail(ErrorKind::Missing{});
      return std::nullopt;
    }
    if (!v->is_string()) {
      fail(ErrorKind::WrongType{"a string"});
      return std::nullopt;
    }
    auto parsed = theme::ThemeId::parse(v->get_ref<const std::string&>());
    if (!parsed) {
      fail(ErrorKind::BadId{parsed.error()});
      return std::nullopt;
    }
    return *parsed;
  });

  std::optional<std::string> name;
  if (const json* v = present(root, "name")) {
    at("name", [&] {
      if (v->is_string()) {
        name = v->get<std::string>();
      } else {
        fail(ErrorKind::WrongType{"a string"});
      }
    });
  }

  std::uint32_t version = 1;
  if (const json* v = present(root, "version")) {
    at("version", [&] {
      // Zero is accepted, and so is 4294967295; 4294967296, negative integers and values held as
      // floats are not.
      if (v->is_number_unsigned() && v->get<std::uint64_t>() <= MAX_VERSION) {
        version = static_cast<std::uint32_t>(v->get<std::uint64_t>());
      } else {
        fail(ErrorKind::BadValue{"a non-negative integer"});
      }
    });
  }

  // Returns the fallback for an absent key and after a fault alike, so reading can go on with a
  // usable value.
  auto choice = [&]<class E>(std::string_view key, std::initializer_list<Name<E>> names, E fallback) {
    E result = fallback;
    const json* v = present(root, key);
    if (v == nullptr) return result;
    at(key, [&] {
      if (!v->is_string()) {
        fail(ErrorKind::WrongType{"a string"});
        return;
      }
      for (const auto& n : names) {
        if (v->get_ref<const std::string&>() == n.text) {
          result = n.value;
          return;
        }
      }
      fail(ErrorKind::BadValue{"one of the listed names"});
    });
    return result;
  };
  using theme::ContrastIntent;
  using theme::Variants;
  // Must be read before the mode maps, seeds and apps, which use it to tell a left-out mode. After
  // a fault it is Both, so no mode is then reported as left out.
  Variants variants = choice("variants",
                             {Name<Variants>{"both", Variants::Both}, {"light", Variants::Light},
                              {"dark", Variants::Dark}},
                             Variants::Both);
  ContrastIntent intent = choice(
      "contrast_intent", {Name<ContrastIntent>{"standard", ContrastIntent::Standard}, {"low", ContrastIntent::Low}},
      ContrastIntent::Standard);

  std::optional<theme::IconPackId> icon_pack;
  if (const json* v = present(root, "icon_pack")) {
    at("icon_pack", [&] {
      if (!v->is_string()) {
        fail(ErrorKind::WrongType{"a string"});
      } else if (auto parsed = theme::IconPackId::parse(v->get_ref<const std::string&>())) {
        icon_pack = *parsed;
      } else {
        fail(ErrorKind::BadValue{std::string(ICON_PACK_TEXT)});
      }
    });
  }

  std::optional<theme::Seeds> seeds;
  const json* seeds_object = nullptr;
  if (required_object(root, "seeds", seeds_object)) {
    at("seeds", [&] {
      auto neutral = colour_at(*seeds_object, "neutral");
      auto accent = colour_at(*seeds_object, "accent");
      const json* status = nullptr;
      if (!required_object(*seeds_object, "status", status)) return;
      at("status", [&] {
        auto good = colour_at(*status, "good");
        auto warn = colour_at(*status, "warn");
        auto bad = colour_at(*status, "bad");
        auto info = colour_at(*status, "info");
        // All six colours are needed. They are read first and tested together, so several bad ones
        // are reported in one run.
        if (neutral && accent && good && warn && bad && info) {
          // Accent comes before neutral here, the reverse of the reading order. All six are of one
          // type, so a swap would still compile.
          seeds = theme::Seeds{*accent, *neutral, *good, *warn, *bad, *info};
        }
      });
    });
  }

  std::optional<theme::ShapeSeed> shape_seed;
  bool ok = shape(root, shape_seed);
  // The only call that allows seeds; mode_seeds below reads them from the same two maps.
  auto pins = mode_pins(root, variants, true);
  theme::SeedOverrides light_seeds;
  theme::SeedOverrides dark_seeds;
  ok &= mode_seeds(root, false, variants, light_seeds);
  ok &= mode_seeds(root, true, variants, dark_seeds);
  theme::ModePins high;
  ok &= high_contrast(root, variants, high);
  std::map<theme::AppId, theme::AppOverrides> app_map;
  ok &= apps(root, variants, app_map);

  if (!id || !seeds || !pins || !ok) return std::nullopt;
  theme::ThemeDef out(*id, *seeds);
  if (name) out.name = *name;
  out.version = version;
  out.variants = variants;
  out.contrast_intent = intent;
  out.icon_pack = icon_pack;
  out.light_seeds = light_seeds;
  out.dark_seeds = dark_seeds;
  out.shape = shape_seed;
  out.pins = std::move(*pins);
  out.high_contrast = std::move(high);
  out.apps = std::move(app_map);
  return out;
}

std::expected<Parsed, FormatErrors> parse(std::string_view text) {
  auto fail = [](std::vector<std::string> path, ErrorKind kind) {
    return std::unexpected(FormatErrors{FormatError{std::move(path), std::move(kind)}});
  };
  // Checked before any parsing, so an oversized text costs no parse. A text of exactly the limit
  // passes, and a leading byte order mark counts towards the size because it is removed only
  // afterwards.
  if (text.size() > MAX_DOCUMENT_BYTES) return fail({}, ErrorKind::TooLarge{text.size()});
  if (text.starts_with(BOM)) text.remove_prefix(BOM.size());

  // Of a key written twice the last stands; members iterate in byte-wise key order.
  auto parsed = tovrin_json::parse(text, {.allow_duplicate_members = true, .max_depth = 128});
  if (!parsed) return fail({}, ErrorKind::NotJson{parsed.error().to_string()});
  json root = std::move(*parsed);
  if (!root.is_object()) return fail({}, ErrorKind::NotObject{});

  // The schema is checked before the version, so a document of another kind is reported as such
  // and not as a bad version.
  const json* schema = find(root, "schema");
  if (schema == nullptr) return fail({"schema"}, ErrorKind::Missing{});
  if (!schema->is_string()) return fail({"schema"}, ErrorKind::WrongType{"a string"});
  if (schema->get_ref<const std::string&>() != SCHEMA) {
    return fail({"schema"}, ErrorKind::WrongSchema{schema->get<std::string>(), std::string(SCHEMA)});
  }
  const json* version = find(root, "schema_version");
  // Missing, null, negative, fractional and zero versions all give the same fault. Together with
  // the next test only 1 passes; 2 is reported as newer.
  if (version == nullptr || !version->is_number_unsigned() || version->get<std::uint64_t>() == 0) {
    return fail({"schema_version"}, ErrorKind::BadVersion{});
  }
  if (auto v = version->get<std::uint64_t>(); v >= 2) return fail({"schema_version"}, ErrorKind::NewerVersion{v});

  Parser parser;
  auto theme = parser.theme(root);
  // Both tests are needed, since a fault in an optional field such as "name" leaves a theme in
  // place.
  if (!theme || !parser.errors.empty()) return std::unexpected(std::move(parser.errors));
  if (auto refs = theme->reference_errors(); !refs.empty()) return std::unexpected(std::move(refs));
  // `root` is moved out last, because the schema and version pointers above refer into it.
  return Parsed{std::move(*theme), std::move(root)};
}

}  // namespace tovrin_theme::format::parse
