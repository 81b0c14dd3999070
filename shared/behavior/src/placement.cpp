#include "tovrin_behavior/placement.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include <fmt/format.h>

namespace tovrin_behavior::placement {
namespace {

constexpr float FAR_SIZE = 100000.0F;
constexpr double BAND = 64.0;
constexpr double BAND_SLACK = 8.0;

float valid_scale(const Monitor& m) { return std::isfinite(m.scale) && m.scale > 0.0F ? m.scale : 1.0F; }

geom::Vec2 usable(const Monitor& m, geom::Vec2 reserve) {
  const float s = valid_scale(m);
  if (m.work_area) {
    return {std::fmax(static_cast<float>(m.work_area->size[0]) / s, 1.0F),
            std::fmax(static_cast<float>(m.work_area->size[1]) / s, 1.0F)};
  }
  return {std::fmax(static_cast<float>(m.size[0]) / s - std::fmax(reserve.x, 0.0F), 1.0F),
          std::fmax(static_cast<float>(m.size[1]) / s - std::fmax(reserve.y, 0.0F), 1.0F)};
}

// fmin/fmax give the other operand for NaN, as the fitting wants.
geom::Vec2 fitted(geom::Vec2 want, geom::Vec2 floor, geom::Vec2 room) {
  const auto axis = [](float w, float f, float u) { return std::fmax(std::fmax(std::fmin(w, u), std::fmin(f, u)), 1.0F); };
  return {axis(want.x, floor.x, room.x), axis(want.y, floor.y, room.y)};
}

const Monitor& fallback(std::span<const Monitor> monitors) {
  for (const Monitor& m : monitors) {
    if (m.pos[0] == 0 && m.pos[1] == 0) return m;
  }
  return monitors.front();
}

const Monitor& default_monitor(std::span<const Monitor> monitors, bool prefer, std::size_t preferred) {
  return prefer && preferred < monitors.size() ? monitors[preferred] : fallback(monitors);
}

const Monitor* first_matching(std::span<const Monitor> monitors, const std::optional<MonitorKey>& key) {
  if (!key) return nullptr;
  for (const Monitor& m : monitors) {
    if (m.key.matches(*key)) return &m;
  }
  return nullptr;
}

bool matches(const Monitor& m, const std::optional<MonitorKey>& key) { return key && m.key.matches(*key); }

std::int32_t saturate_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

std::int64_t clamp_axis(std::int64_t p, std::int64_t lo, std::int64_t extent, std::int64_t pixels) {
  if (p < lo) return lo;
  return std::min(p, std::max(lo + extent - pixels, lo));
}

struct BandFit {
  bool holds = false;
  float area = 0.0F;
};

BandFit band_on(const Monitor& m, std::array<std::int32_t, 2> p, geom::Vec2 size) {
  const double s = valid_scale(m);
  const double w = size.x;
  const double h = size.y;
  const double band_w = w;
  const double band_h = std::min(h, BAND);
  const auto overlap = [](double lo, double len, double mlo, double mlen) {
    return std::max(std::min(lo + len, mlo + mlen) - std::max(lo, mlo), 0.0);
  };
  const double ow = overlap(p[0], s * band_w, m.pos[0], m.size[0]);
  const double oh = overlap(p[1], s * band_h, m.pos[1], m.size[1]);
  BandFit fit;
  fit.holds = s * std::min(w, BAND) <= ow + BAND_SLACK && s * std::min(h, BAND) <= oh + BAND_SLACK;
  fit.area = static_cast<float>(ow / s * (oh / s));
  return fit;
}

}  // namespace

std::optional<Placement> Placement::repaired() const {
  const auto usable_size = [](float v) { return std::isfinite(v) && v >= 1.0F && v <= FAR_SIZE; };
  if (!usable_size(normal.size.x) || !usable_size(normal.size.y)) return std::nullopt;
  Placement out = *this;
  if (!std::isfinite(normal.pos.x) || !std::isfinite(normal.pos.y)) out.normal.pos = {0.0F, 0.0F};
  if (!(scale > 0.0F && scale <= 16.0F)) out.scale = 1.0F;
  if (!(std::isfinite(zoom) && zoom >= 0.1F && zoom <= 10.0F)) out.zoom = 1.0F;
  return out;
}

const Monitor* monitor_of(std::span<const Monitor> monitors, geom::Rect r) {
  const Monitor* best = nullptr;
  float best_area = 0.0F;
  float best_gap = 0.0F;
  for (const Monitor& m : monitors) {
    if (m.size[0] == 0 || m.size[1] == 0) continue;
    const float mx0 = static_cast<float>(m.pos[0]);
    const float my0 = static_cast<float>(m.pos[1]);
    const float mx1 = mx0 + static_cast<float>(m.size[0]);
    const float my1 = my0 + static_cast<float>(m.size[1]);
    const float ow = std::max(std::min(r.max.x, mx1) - std::max(r.min.x, mx0), 0.0F);
    const float oh = std::max(std::min(r.max.y, my1) - std::max(r.min.y, my0), 0.0F);
    const float area = ow * oh;
    const float gx = std::max({mx0 - r.max.x, r.min.x - mx1, 0.0F});
    const float gy = std::max({my0 - r.max.y, r.min.y - my1, 0.0F});
    const float gap = gx * gx + gy * gy;
    if (best == nullptr || area > best_area || (area == best_area && gap <= best_gap)) {
      best = &m;
      best_area = area;
      best_gap = gap;
    }
  }
  return best;
}

Placement place(const std::optional<Placement>& saved_in, std::span<const Monitor> monitors, bool prefer,
                std::size_t preferred, const PlaceOptions& options) {
  const std::optional<Placement> saved = saved_in ? saved_in->repaired() : std::nullopt;
  const geom::Vec2 far{FAR_SIZE, FAR_SIZE};

  if (!saved) {
    Placement out;
    if (monitors.empty()) {
      out.normal.size = fitted(options.size, options.min_size, far);
      return out;
    }
    const Monitor& target = default_monitor(monitors, prefer, preferred);
    const geom::Vec2 room = usable(target, options.reserve);
    out.normal.size = fitted(options.size, options.min_size, room);
    out.scale = valid_scale(target);
    out.maximized = room.x < options.size.x || room.y < options.size.y;
    out.monitor = target.key;
    return out;
  }

  const Placement& s = *saved;
  const bool use_position = s.position_px.has_value() && !options.ignore_position;
  Placement out;
  out.zoom = s.zoom;
  out.maximized = s.maximized;
  out.fullscreen = s.fullscreen && options.allow_fullscreen;

  if (monitors.empty()) {
    out.normal.size = fitted(s.normal.size, options.min_size, far);
    if (use_position) {
      out.position_px = s.position_px;
      out.normal.pos = {static_cast<float>((*s.position_px)[0]) / s.scale,
                        static_cast<float>((*s.position_px)[1]) / s.scale};
    }
    out.scale = s.scale;
    out.monitor = s.monitor;
    return out;
  }

  if (!use_position) {
    const Monitor* matching = first_matching(monitors, s.monitor);
    const Monitor& target = matching != nullptr ? *matching : default_monitor(monitors, prefer, preferred);
    out.normal.size = fitted(s.normal.size, options.min_size, usable(target, options.reserve));
    out.scale = valid_scale(target);
    out.monitor = target.key;
    return out;
  }

  const std::array<std::int32_t, 2> p = *s.position_px;
  const geom::Vec2 size = s.normal.size;
  const Monitor* holder = nullptr;
  bool holder_matches = false;
  float holder_area = 0.0F;
  for (const Monitor& m : monitors) {
    const BandFit fit = band_on(m, p, size);
    if (!fit.holds) continue;
    const bool m_matches = matches(m, s.monitor);
    if (holder == nullptr || (m_matches && !holder_matches) ||
        (m_matches == holder_matches && fit.area >= holder_area)) {
      holder = &m;
      holder_matches = m_matches;
      holder_area = fit.area;
    }
  }

  const Monitor* target = holder;
  if (target == nullptr) target = first_matching(monitors, s.monitor);
  if (target == nullptr) {
    const geom::Pos2 at{static_cast<float>(p[0]), static_cast<float>(p[1])};
    target = monitor_of(monitors, {at, at + size * s.scale});
  }
  if (target == nullptr) target = &fallback(monitors);

  const geom::Vec2 fit = fitted(size, options.min_size, usable(*target, options.reserve));
  out.normal.size = fit;
  if (holder != nullptr && fit == size) {
    out.position_px = p;
    out.scale = holder_matches ? s.scale : valid_scale(*target);
  } else {
    const float scale = valid_scale(*target);
    const std::int64_t pw = std::llround(static_cast<double>(fit.x * scale));
    const std::int64_t ph = std::llround(static_cast<double>(fit.y * scale));
    std::array<std::int32_t, 2> lo = target->pos;
    std::array<std::uint32_t, 2> extent = target->size;
    if (target->work_area) {
      lo = target->work_area->pos;
      extent = target->work_area->size;
    }
    out.position_px = std::array<std::int32_t, 2>{saturate_i32(clamp_axis(p[0], lo[0], extent[0], pw)),
                                                  saturate_i32(clamp_axis(p[1], lo[1], extent[1], ph))};
    out.scale = scale;
  }
  out.normal.pos = {static_cast<float>((*out.position_px)[0]) / out.scale,
                    static_cast<float>((*out.position_px)[1]) / out.scale};
  out.monitor = target->key;
  return out;
}

// ---- JSON ----

namespace {

// The shortest text that reads back as the same float, so stored files show 1.5 and not 1.5000000xxx.
double json_float(float v) {
  const std::string text = fmt::format("{}", v);
  return std::strtod(text.c_str(), nullptr);
}

std::string describe(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", j.get<bool>());
    case nlohmann::json::value_t::number_integer: return fmt::format("integer `{}`", j.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", j.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return fmt::format("floating point `{}`", j.get<double>());
    case nlohmann::json::value_t::string: return fmt::format("string {}", j.dump());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::unexpected<JsonError> invalid(const nlohmann::json& j, std::string_view expected) {
  return std::unexpected(JsonError{fmt::format("invalid type: {}, expected {}", describe(j), expected)});
}

std::expected<float, JsonError> read_f32(const nlohmann::json& j) {
  if (!j.is_number()) return invalid(j, "f32");
  return static_cast<float>(j.get<double>());
}

std::expected<bool, JsonError> read_bool(const nlohmann::json& j) {
  if (!j.is_boolean()) return invalid(j, "a boolean");
  return j.get<bool>();
}

template <class I>
std::expected<I, JsonError> read_int(const nlohmann::json& j, std::string_view name) {
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(v);
  } else if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v >= static_cast<std::int64_t>(std::numeric_limits<I>::min()) &&
        v <= static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
      return static_cast<I>(v);
    }
  } else {
    return invalid(j, name);
  }
  return std::unexpected(JsonError{fmt::format("invalid value: {}, expected {}", describe(j), name)});
}

template <class T, class Read>
std::expected<std::array<T, 2>, JsonError> read_pair(const nlohmann::json& j, Read read) {
  if (!j.is_array()) return invalid(j, "a tuple of size 2");
  if (j.size() != 2) {
    return std::unexpected(JsonError{fmt::format("invalid length {}, expected a tuple of size 2", j.size())});
  }
  std::array<T, 2> out{};
  for (std::size_t i = 0; i < 2; ++i) {
    auto v = read(j[i]);
    if (!v) return std::unexpected(v.error());
    out[i] = *v;
  }
  return out;
}

// The fields of a record, from an object by name or from an array by position.
class Fields {
 public:
  Fields(const nlohmann::json& j, std::span<const std::string_view> names) : j_(j), names_(names) {}

  // Null when an optional field is missing.
  std::expected<const nlohmann::json*, JsonError> get(std::size_t index, bool optional) const {
    if (j_.is_array()) return &j_[index];
    const auto it = j_.find(names_[index]);
    if (it != j_.end()) return &*it;
    if (optional) return nullptr;
    return std::unexpected(JsonError{fmt::format("missing field `{}`", names_[index])});
  }

 private:
  const nlohmann::json& j_;
  std::span<const std::string_view> names_;
};

std::expected<void, JsonError> check_record(const nlohmann::json& j, std::string_view name, std::size_t count) {
  if (j.is_object()) return {};
  if (!j.is_array()) return invalid(j, fmt::format("struct {}", name));
  if (j.size() < count) {
    return std::unexpected(
        JsonError{fmt::format("invalid length {}, expected struct {} with {} elements", j.size(), name, count)});
  }
  if (j.size() > count) {
    return std::unexpected(JsonError{fmt::format("invalid length {}, expected fewer elements in array", j.size())});
  }
  return {};
}

#define TRY_ASSIGN(target, expr)                      \
  do {                                                \
    auto tried_ = (expr);                             \
    if (!tried_) return std::unexpected(tried_.error()); \
    target = std::move(*tried_);                      \
  } while (false)

std::expected<NormalRect, JsonError> read_normal(const nlohmann::json& j) {
  static constexpr std::string_view NAMES[] = {"pos", "size"};
  if (auto ok = check_record(j, "NormalRect", 2); !ok) return std::unexpected(ok.error());
  const Fields f(j, NAMES);
  NormalRect out;
  const nlohmann::json* v = nullptr;
  std::array<float, 2> pair{};
  TRY_ASSIGN(v, f.get(0, false));
  TRY_ASSIGN(pair, read_pair<float>(*v, read_f32));
  out.pos = {pair[0], pair[1]};
  TRY_ASSIGN(v, f.get(1, false));
  TRY_ASSIGN(pair, read_pair<float>(*v, read_f32));
  out.size = {pair[0], pair[1]};
  return out;
}

std::expected<MonitorKey, JsonError> read_key(const nlohmann::json& j) {
  static constexpr std::string_view NAMES[] = {"name", "size_px"};
  if (auto ok = check_record(j, "MonitorKey", 2); !ok) return std::unexpected(ok.error());
  const Fields f(j, NAMES);
  MonitorKey out;
  const nlohmann::json* v = nullptr;
  TRY_ASSIGN(v, f.get(0, false));
  if (!v->is_string()) return invalid(*v, "a string");
  out.name = v->get<std::string>();
  TRY_ASSIGN(v, f.get(1, false));
  TRY_ASSIGN(out.size_px, read_pair<std::uint32_t>(*v, [](const nlohmann::json& e) {
               return read_int<std::uint32_t>(e, "u32");
             }));
  return out;
}

}  // namespace

nlohmann::ordered_json to_json(const Placement& p) {
  nlohmann::ordered_json normal;
  normal["pos"] = {json_float(p.normal.pos.x), json_float(p.normal.pos.y)};
  normal["size"] = {json_float(p.normal.size.x), json_float(p.normal.size.y)};
  nlohmann::ordered_json out;
  out["normal"] = std::move(normal);
  out["position_px"] = p.position_px ? nlohmann::ordered_json{(*p.position_px)[0], (*p.position_px)[1]}
                                     : nlohmann::ordered_json(nullptr);
  out["scale"] = json_float(p.scale);
  out["zoom"] = json_float(p.zoom);
  out["maximized"] = p.maximized;
  out["fullscreen"] = p.fullscreen;
  if (p.monitor) {
    nlohmann::ordered_json key;
    key["name"] = p.monitor->name;
    key["size_px"] = {p.monitor->size_px[0], p.monitor->size_px[1]};
    out["monitor"] = std::move(key);
  } else {
    out["monitor"] = nullptr;
  }
  return out;
}

std::expected<Placement, JsonError> from_json(const nlohmann::json& j) {
  static constexpr std::string_view NAMES[] = {"normal",    "position_px", "scale",  "zoom",
                                               "maximized", "fullscreen",  "monitor"};
  if (auto ok = check_record(j, "Placement", 7); !ok) return std::unexpected(ok.error());
  const Fields f(j, NAMES);
  Placement out;
  const nlohmann::json* v = nullptr;
  TRY_ASSIGN(v, f.get(0, false));
  TRY_ASSIGN(out.normal, read_normal(*v));
  TRY_ASSIGN(v, f.get(1, true));
  if (v != nullptr && !v->is_null()) {
    std::array<std::int32_t, 2> px{};
    TRY_ASSIGN(px, read_pair<std::int32_t>(*v, [](const nlohmann::json& e) {
                 return read_int<std::int32_t>(e, "i32");
               }));
    out.position_px = px;
  }
  TRY_ASSIGN(v, f.get(2, false));
  TRY_ASSIGN(out.scale, read_f32(*v));
  TRY_ASSIGN(v, f.get(3, false));
  TRY_ASSIGN(out.zoom, read_f32(*v));
  TRY_ASSIGN(v, f.get(4, false));
  TRY_ASSIGN(out.maximized, read_bool(*v));
  TRY_ASSIGN(v, f.get(5, false));
  TRY_ASSIGN(out.fullscreen, read_bool(*v));
  TRY_ASSIGN(v, f.get(6, true));
  if (v != nullptr && !v->is_null()) {
    MonitorKey key;
    TRY_ASSIGN(key, read_key(*v));
    out.monitor = std::move(key);
  }
  return out;
}

#undef TRY_ASSIGN

}  // namespace tovrin_behavior::placement
