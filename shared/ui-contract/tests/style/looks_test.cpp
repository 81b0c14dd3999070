// The premultiply helper, inks that keep their contrast (checked against culori too), variant,
// well and track looks, stateful resolution, shadows, the surface-kind table and the ink hash.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <tovrin_hash/siphash13.hpp>
#include <tovrin_test_support/test_support.hpp>
#include <tovrin_theme/builtins.hpp>
#include <tovrin_theme/contrast.hpp>

#include "style_support.hpp"
#include "tovrin_ui_contract/runtime/theme/color.hpp"
#include "tovrin_ui_contract/style/cx.hpp"
#include "tovrin_ui_contract/style/paint.hpp"
#include "tovrin_ui_contract/style/surface.hpp"

namespace looks_test {
namespace {

namespace style = tovrin_ui_contract::style;
using tovrin_ui_contract::runtime::theme::color::ColorToken;
using tovrin_ui_contract::runtime::theme::color::StyleColor;
using style::cx::StyleCx;
using style::cx::ControlSize;
using style::look::StateColors;
using style::surface::SurfaceKind;
using tovrin_theme::color::Rgba;
using tovrin_theme::stateful::Flags;
using tovrin_theme::stateful::Mix;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_theme::variant::Variant;

// The variant for tests where the variant doesn't matter. VariantWellTrackAndMarkLooks also relies
// on it being solid and neutral, since it compares against VariantLook::of with that same emphasis
// and tone, so change both together.
constexpr Variant PLAIN{Variant::Look{Emphasis::Solid, Tone::Neutral}};

// A fixed table covers alpha 0, 1, 128 and 255, then a sweep compares premultiply with
// floating-point rounding and sends each result back through unmultiply.
TEST(StyleColor, PremultiplyAndBack) {
  struct Case {
    Rgba in;
    StyleColor out;
  };
  // At alpha 128 a channel of 1 gives 1 * 128 / 255 = 0.502, which rounds up to 1, so truncating
  // would fail here. At alpha 1 a channel of 3 gives 0.012 and is lost, while 255 survives as 1.
  // At alpha 0 the colour is dropped whatever it was.
  for (const Case& c : std::vector<Case>{{Rgba::rgba(200, 100, 50, 0), {0, 0, 0, 0}},
                                         {Rgba::rgba(200, 100, 50, 255), {200, 100, 50, 255}},
                                         {Rgba::rgba(255, 255, 1, 128), {128, 128, 1, 128}},
                                         {Rgba::rgba(255, 3, 0, 1), {1, 0, 0, 1}}}) {
    EXPECT_EQ(tovrin_ui_contract::runtime::theme::color::premultiply(c.in), c.out);
  }
  // Exact rounding for every channel and alpha.
  for (int a = 1; a < 255; a += 7) {
    // Alpha runs 1, 8, 15 up to 253, so the ends 0 and 255 are left to the table. The channel
    // steps by 5 and does reach both 0 and 255.
    for (int ch = 0; ch < 256; ch += 5) {
      const auto got = tovrin_ui_contract::runtime::theme::color::premultiply(Rgba::rgba(static_cast<std::uint8_t>(ch), 0, 0, static_cast<std::uint8_t>(a)));
      // The product never lands on an exact half: that would need 2 * ch * a to equal an odd
      // multiple of 255, and an even number can't. The way lround treats ties therefore has no say
      // in the result.
      EXPECT_EQ(got.r, static_cast<std::uint8_t>(std::lround(ch * a / 255.0))) << ch << " " << a;
      const auto back = tovrin_ui_contract::runtime::theme::color::unmultiply(got);
      // The stored channel is a whole number, so going back magnifies its rounding error by 255 /
      // a. The integer division makes the allowance 256 at alpha 1, where nearly everything is
      // lost, 32 at alpha 8 and 2 at alpha 253. The subtraction is done in int, so it can't wrap.
      EXPECT_LE(std::abs(back.r() - ch), 255 / a + 1);
    }
  }
  // With alpha 0 there is nothing to divide by, so the channels must come back as they were.
  EXPECT_EQ(tovrin_ui_contract::runtime::theme::color::unmultiply({10, 20, 30, 0}), Rgba::rgba(10, 20, 30, 0));
}

// The contrast ratios culori gives for pairs of opaque colours; empty without the peer.
std::vector<double> culori_ratios(const std::vector<std::pair<Rgba, Rgba>>& pairs) {
  const auto top = tovrin_test_support::test_path("source_dir");
  const auto peers = top / "tests" / "peers";
  // An empty result means the peer is absent, and the caller turns that into a skip rather than a
  // failure.
  if (!std::filesystem::exists(peers / "node_modules" / "culori")) return {};
  // Only "pairs" is filled here; the other two lists are sent empty.
  nlohmann::json request{{"colours", nlohmann::json::array()}, {"oklch", nlohmann::json::array()}};
  // Alpha is left out, so a translucent colour would be compared as if it were opaque. The caller
  // asserts that its inks have alpha 255 before it adds them.
  auto hex = [](Rgba c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r(), c.g(), c.b()); };
  // The first push_back turns the missing "pairs" entry from null into an array. Two plain strings
  // in braces become a two-element array, not a key and a value, because the target isn't an
  // object.
  for (const auto& [a, b] : pairs) request["pairs"].push_back({hex(a), hex(b)});
  // Declared at function scope so that the directory object outlives the node process, which reads
  // the request from it.
  tovrin_test_support::TempDir dir;
  const auto file = dir.write("request.json", request.dump());
  const auto script = top / "shared" / "theme" / "tests" / "peers" / "culori_colors.cjs";
  const auto cmd = fmt::format("node '{}' '{}' '{}'", script.string(), peers.string(), file.string());
  // A stream from popen has to be closed with pclose, so that is the deleter. It also runs when
  // the parse below throws.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  // Empty or broken output makes parse throw, so a script that fails is not mistaken for the empty
  // "no peer" result.
  return nlohmann::json::parse(out)["contrasts"].get<std::vector<double>>();
}

// Six pairs are checked per theme and mode: three backgrounds with two inks each. The project's
// own contrast function judges them first, and the collected pairs then go to culori as a second
// opinion.
TEST(StyleCx, InksReachTheirContrastInEveryTheme) {
  // These two lists run in parallel: entry i of minimums is the ratio that pair i of checked has
  // to reach. They must grow together.
  std::vector<std::pair<Rgba, Rgba>> checked;
  std::vector<double> minimums;
  for (const auto& theme : tovrin_theme::builtins::BUILTINS) {
    for (auto mode : {style_support::light(), style_support::dark(), style_support::high()}) {
      const auto t = style_support::resolve(theme, mode);
      const StyleCx cx(t, PLAIN, ControlSize::Medium, {});
      const double minimum = mode.contrast == tovrin_theme::theme::Contrast::High ? 7.0 : 4.5;
      EXPECT_EQ(cx.min_contrast(), minimum);
      for (auto bg_token : {ColorToken::SurfacePanel, ColorToken::AccentStrong, ColorToken::StatusWarnSolid}) {
        const StyleColor bg = tovrin_ui_contract::runtime::theme::color::token(*t.tokens, bg_token);
        // The first ink is the one the context picks for the background. The second starts from
        // the faint text colour and has to be brought up to the same minimum.
        for (auto ink : {cx.ink_on(bg), cx.ink_of(tovrin_ui_contract::runtime::theme::color::token(*t.tokens, ColorToken::TextFaint), bg)}) {
          // The contrast function and the hex strings sent to the peer both deal in opaque
          // colours, so a translucent ink stops the test before it can be measured.
          ASSERT_EQ(ink.a, 255);
          const Rgba got = tovrin_ui_contract::runtime::theme::color::as_rgba(ink);
          // ensure_contrast may fall back to the better of black and white below the minimum.
          const double ratio = tovrin_theme::contrast::contrast_ratio(got, tovrin_ui_contract::runtime::theme::color::as_rgba(bg));
          // Under the WCAG formula the ratios of black and white against one background multiply
          // to 21, so the better one is at least 4.58. The 4.5 minimum is thus within reach on any
          // background, and only the 7.0 of high contrast can be lowered to best.
          const double best = std::max(tovrin_theme::contrast::contrast_ratio(tovrin_theme::color::BLACK, tovrin_ui_contract::runtime::theme::color::as_rgba(bg)),
                                       tovrin_theme::contrast::contrast_ratio(tovrin_theme::color::WHITE, tovrin_ui_contract::runtime::theme::color::as_rgba(bg)));
          // The small addition absorbs floating-point noise when the ink lands exactly on the
          // bound, as it does when black or white is itself the ink.
          EXPECT_GE(ratio + 1e-9, std::min(minimum, best)) << theme.id.text();
          checked.emplace_back(got, tovrin_ui_contract::runtime::theme::color::as_rgba(bg));
          minimums.push_back(std::min(minimum, best));
        }
      }
    }
  }
  // Called once, after the loops, so that a single node process handles all the pairs.
  const auto peer = culori_ratios(checked);
  // By now the checks with the project's own function have already run, so a missing peer skips
  // only the second opinion.
  if (peer.empty()) GTEST_SKIP() << "culori is not installed; scripts/install-peers installs it";
  ASSERT_EQ(peer.size(), checked.size());
  // The allowance is wider than the 1e-9 above because two separate implementations are compared
  // here.
  for (std::size_t i = 0; i < peer.size(); ++i) EXPECT_GE(peer[i] + 1e-6, minimums[i]) << i;
}

// A premultiplied colour drawn over an opaque one.
Rgba drawn_over(StyleColor top, Rgba under) {
  // The top channel already carries its alpha, so only the lower one is scaled. With top 50 at
  // alpha 128 over 200: 200 * 127 / 255 rounds to 100, giving 150. The clamp stops a sum above 255
  // from wrapping in the cast, which can happen when a channel exceeds its alpha. The 255L matches
  // the long from lround, as std::min needs equal types.
  const auto ch = [&](std::uint8_t t, std::uint8_t u) {
    return static_cast<std::uint8_t>(std::min(255L, t + std::lround(u * (255 - top.a) / 255.0)));
  };
  return Rgba::rgb(ch(top.r, under.r()), ch(top.g, under.g()), ch(top.b, under.b()));
}

// A scroll bar reads the right way up: its thumb is the mark a person reads, in every built-in
// theme and mode, at rest (no track), under the pointer and held. It stands out from what lies
// under it (2:1 at least), and from the panel more than the track does.
TEST(ScrollBarLook, TheThumbIsTheMarkInEveryTheme) {
  for (const auto& theme : tovrin_theme::builtins::BUILTINS) {
    for (auto mode : {style_support::light(), style_support::dark(), style_support::high()}) {
      const auto t = style_support::resolve(theme, mode);
      const auto bar = style::paint::scroll_bar_look_of(*t.tokens);
      const Rgba panel = tovrin_ui_contract::runtime::theme::color::as_rgba(
          tovrin_ui_contract::runtime::theme::color::token(*t.tokens, ColorToken::SurfacePanel));
      // Each row pairs the track and the thumb of one state, so the two are never compared across
      // states.
      const struct {
        const char* state;
        StyleColor track;
        StyleColor thumb;
      } states[] = {{"rest", bar.track.rest, bar.thumb.rest},
                    {"hover", bar.track.hover, bar.thumb.hover},
                    {"pressed", bar.track.pressed, bar.thumb.pressed}};
      for (const auto& s : states) {
        // The order matters: the track goes over the panel first, then the thumb over that result.
        // Contrast is only defined between opaque colours, so the raw, possibly translucent tokens
        // can't be compared directly.
        const Rgba track = drawn_over(s.track, panel);
        const Rgba thumb = drawn_over(s.thumb, track);
        const auto contrast = tovrin_theme::contrast::contrast_ratio;
        // The checks sit inside three nested loops and don't name their case, so the trace adds
        // the theme, the mode and the state to a failure.
        SCOPED_TRACE(fmt::format("{} {}{} {}", theme.id.text(), mode.dark ? "dark" : "light",
                                 mode.contrast == tovrin_theme::theme::Contrast::High ? " high" : "", s.state));
        EXPECT_GE(contrast(thumb, track), 2.0);
        // With a clear track the composited track equals the panel and their ratio is 1, so this
        // adds nothing to the 2:1 check. It has force under the pointer and while held, when the
        // track is drawn.
        EXPECT_GT(contrast(thumb, panel), contrast(track, panel));
      }
    }
  }
}

// Works on changed copies of one theme, so the expected inks depend on the two text colours set
// here and not on the built-in palette.
TEST(StyleCx, InkOnPicksTheBetterTextAndInkOfKeepsEdgeAlphas) {
  const auto& t = style_support::palevo();
  // Make both candidates the same colour: a tie picks "text.normal".
  const auto tie = style_support::changed(t, [](auto& tok) {
    tok.color.text.on_strong = Rgba::rgb(120, 120, 120);
    tok.color.text.normal = Rgba::rgb(120, 120, 120);
  });
  const StyleCx cx(tie, PLAIN, ControlSize::Medium, {});
  const StyleColor grey{128, 128, 128, 255};
  // Grey 120 on grey 128 is far below 4.5:1, so the chosen text colour can't be returned as it is.
  // The expected value runs the same correction, which shows that ink_on applies ensure_contrast
  // after choosing.
  EXPECT_EQ(cx.ink_on(grey), tovrin_ui_contract::runtime::theme::color::premultiply(tovrin_theme::contrast::ensure_contrast(
                                 Rgba::rgb(120, 120, 120), Rgba::rgb(128, 128, 128), 4.5)));
  const auto lit = style_support::changed(t, [](auto& tok) {
    tok.color.text.on_strong = Rgba::rgb(255, 255, 255);
    tok.color.text.normal = Rgba::rgb(20, 20, 20);
  });
  const StyleCx lit_cx(lit, PLAIN, ControlSize::Medium, {});
  // White on black, and 20 on 250 in the next line, are both well above 4.5:1. The contrast step
  // leaves them alone, and the bare choice between the two text colours shows.
  EXPECT_EQ(lit_cx.ink_on({0, 0, 0, 255}), (StyleColor{255, 255, 255, 255}));
  EXPECT_EQ(lit_cx.ink_on({250, 250, 250, 255}), (StyleColor{20, 20, 20, 255}));
  // A transparent ink goes to the contrast step as it is and stays transparent.
  EXPECT_EQ(lit_cx.ink_of({0, 0, 0, 0}, {255, 255, 255, 255}).a, 0);
}

TEST(StyleCx, VariantWellTrackAndMarkLooks) {
  struct Case {
    float pill;
    std::uint8_t radius;
  };
  // The radius is stored in a byte: 2.5 rounds up to 3, 2.49 down to 2, 300 stops at 255 and -4 at
  // 0. NaN has to be caught before the conversion, because casting it to an integer is undefined;
  // it becomes 0.
  for (const Case& c : std::vector<Case>{{300.0F, 255}, {2.5F, 3}, {2.49F, 2}, {-4.0F, 0}, {NAN, 0}}) {
    const auto t = style_support::changed(style_support::palevo(), [&](auto& tok) { tok.shape.radius.pill = c.pill; });
    // This variant takes the soft accent look and changes only the radius to Pill, so the look's
    // corner comes from the token set in the line above.
    const tovrin_theme::variant::CustomVariant pill{"pill", [](const tovrin_theme::tokens::Tokens& tok) {
                                                      auto look = tovrin_theme::variant::VariantLook::of(
                                                          Emphasis::Soft, Tone::Accent, tok);
                                                      look.radius = tovrin_theme::variant::LookRadius::Pill;
                                                      return look;
                                                    }};
    const StyleCx cx(t, Variant{pill}, ControlSize::Medium, {});
    EXPECT_EQ(cx.variant_look().radius, gui::CornerRadius::same(c.radius)) << c.pill;
    // The track's corners come from the same pill token and follow the same rounding and limits.
    EXPECT_EQ(cx.track().radius, gui::CornerRadius::same(c.radius)) << c.pill;
  }

  const auto& t = style_support::palevo();
  const auto& tok = *t.tokens;
  auto token = [&](ColorToken c) { return tovrin_ui_contract::runtime::theme::color::token(tok, c); };
  const StyleCx cx(t, PLAIN, ControlSize::Medium, {});
  const auto parts = cx.variant_look();
  const auto look = tovrin_theme::variant::VariantLook::of(Emphasis::Solid, Tone::Neutral, tok);
  // The theme's look holds straight colours and the parts hold premultiplied ones, so the expected
  // fill must be converted first.
  EXPECT_EQ(parts.fill.rest, tovrin_ui_contract::runtime::theme::color::premultiply(look.fill.idle));
  EXPECT_EQ(parts.border.has_value(), look.border.has_value());

  // Focused and invalid: the first override in order wins, so focus shows over the error border.
  const auto field = cx.field();
  // No hover, press or on transition is under way, so resolve returns either the resting colour or
  // an override, never a blend.
  const Mix still{};
  EXPECT_EQ(field.border.resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::FOCUSED}, still), token(ColorToken::LineFocus));
  EXPECT_EQ(field.border.resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::INVALID}, still), token(ColorToken::StatusBadFg));
  EXPECT_EQ(field.border.resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::FOCUSED | Flags::INVALID}, still), token(ColorToken::LineFocus));
  // The ring is optional, so it has to be there before the lines below dereference it.
  ASSERT_TRUE(field.ring);
  // When a field is both focused and invalid, the border shows the focus and the ring carries the
  // error colour. Dropping either override would hide one of the two states.
  EXPECT_EQ(field.ring->resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::FOCUSED | Flags::INVALID}, still), token(ColorToken::StatusBadFg));
  // An invalid field without focus has a clear ring; its error shows through the border alone, as
  // checked above.
  EXPECT_EQ(field.ring->resolve(tovrin_theme::stateful::State::Rest, Flags{Flags::INVALID}, still), StyleColor{});
  EXPECT_FALSE(cx.text_well().ring);
  EXPECT_EQ(cx.text_well().fill.disabled, token(ColorToken::StateDisabledFill));

  const auto plain_track = cx.track();
  EXPECT_EQ(plain_track.fill.rest, token(ColorToken::TextMuted));
  EXPECT_EQ(plain_track.knob_radius, tok.size.icon.md / 2.0F);
  // Not const, because with_app_values changes this context in place. Setting TrackAccent moves
  // the resting fill from the muted text colour to the solid accent, and the small control size
  // makes the knob follow the small icon instead of the medium one.
  StyleCx accent_cx(t, PLAIN, ControlSize::Small, {});
  accent_cx.with_app_values(tovrin_ui_contract::runtime::env::app_values::AppValues{}.with(style::cx::TrackAccent{true}));
  EXPECT_EQ(accent_cx.track().fill.rest, token(ColorToken::AccentSolid));
  EXPECT_EQ(accent_cx.track().track.rest, token(ColorToken::LineOutline));
  EXPECT_EQ(accent_cx.track().knob_radius, tok.size.icon.sm / 2.0F);

  EXPECT_EQ(cx.link_look(true).ink.rest, token(ColorToken::AccentSolid));
  // The resolved theme passed in is a temporary. It lives until the end of the whole expression,
  // so the look must be read within it, as it is here. In high contrast the hover ink is the
  // accent text colour.
  EXPECT_EQ(StyleCx(style_support::resolve(tovrin_theme::builtins::BUILTINS[0], style_support::high()), PLAIN, tovrin_ui_contract::style::cx::ControlSize::Medium, {})
                .link_look(true)
                .ink.hover,
            tovrin_ui_contract::runtime::theme::color::token(*style_support::resolve(tovrin_theme::builtins::BUILTINS[0], style_support::high()).tokens,
                                ColorToken::AccentText));
  // A false argument gives the disabled ink, even at rest.
  EXPECT_EQ(cx.link_look(false).ink.rest, token(ColorToken::TextDisabled));
  EXPECT_EQ(cx.reset_mark().radius, tok.size.handle.sm / 2.0F);
}

// The four off colours, the four on colours and the override differ in simple steps of a single
// channel, so a wrong source or a wrong blend shows up as a recognisable number.
TEST(Stateful, Resolve) {
  const StyleColor R{10, 0, 0, 255}, H{20, 0, 0, 255}, P{30, 0, 0, 255}, D{40, 0, 0, 255};
  const StyleColor OR{100, 0, 0, 255}, OH{200, 0, 0, 255}, OP{250, 0, 0, 255}, OD{0, 0, 0, 0};
  const StyleColor SEL{0, 255, 0, 255};
  StateColors s{R, H, P, D, {}, {}};
  // It stands first on purpose: the first matching override wins, so if an empty flag set did
  // match, it would hide the selected colour in the rows below.
  s.overrides.emplace_back(Flags{0}, StyleColor{1, 1, 1, 1});  // empty: never applies
  s.overrides.emplace_back(Flags{Flags::SELECTED}, SEL);
  using tovrin_theme::stateful::State;
  struct Case {
    State state;
    std::uint32_t flags;
    Mix mix;
    bool on;
    StyleColor want;
  };
  // The mix holds hover, press and on, each from 0 to 1. Hover 0.5 between 10 and 20 gives 15.
  // With hover 1 and on 0.5 the off side is 20 and the on side 200, giving 110. Disabled at on 0.5
  // blends {40, 0, 0, 255} with clear to {20, 0, 0, 128}, where alpha 127.5 rounds up. An override
  // ignores the mix altogether.
  for (const Case& c : std::vector<Case>{
           {State::Rest, 0, {}, false, R},
           {State::Rest, 0, {1, 0, 0}, false, H},
           {State::Pressed, 0, {1, 1, 0}, false, P},
           {State::Rest, 0, {0.5F, 0, 0}, false, {15, 0, 0, 255}},
           {State::Disabled, Flags::SELECTED, {}, false, D},  // disabled beats the override
           {State::Rest, Flags::SELECTED | Flags::CHECKED, {1, 1, 0}, false, SEL},
           {State::Rest, 0, {}, true, R},
           {State::Rest, 0, {0, 0, 1}, true, OR},
           {State::Rest, 0, {1, 0, 0.5F}, true, {110, 0, 0, 255}},
           {State::Disabled, 0, {0, 0, 0.5F}, true, {20, 0, 0, 128}},
       }) {
    // Each case works on its own copy, so on colours set for one row don't leak into the next.
    StateColors v = s;
    // Without this the on colours are absent; with it and a mix.on of 0, the result is still the
    // off colour.
    if (c.on) v.on = std::array<StyleColor, 4>{OR, OH, OP, OD};
    const auto got = v.resolve(c.state, Flags{c.flags}, c.mix);
    EXPECT_EQ(got, c.want) << int(c.state) << " " << c.flags << " " << c.mix.hover << " " << c.mix.on;
  }
  // The same resolution works for plain numbers: a quarter of the way from 1 to 3 is 1.5.
  const tovrin_theme::stateful::Stateful<float> widths{1.0F, 3.0F, 3.0F, 1.0F, {}, {}};
  EXPECT_FLOAT_EQ(widths.resolve(tovrin_theme::stateful::State::Rest, Flags{}, {0.25F, 0, 0}), 1.5F);
}

TEST(SurfaceStyle, ShadowsFromElevations) {
  using E = tovrin_theme::tokens::Elevation;
  struct Case {
    E e;
    std::optional<gui::Shadow> want;
  };
  // Alpha is scaled to a byte first: 0.4 / 255 rounds to 0 and gives no shadow at all, 0.6 / 255
  // rounds to 1 and gives one. Offsets are signed bytes, so -200 stops at -128 and 127.5 at 127.
  // The two lengths are unsigned, so 300 becomes 255 and -3 becomes 0. Halves round away from
  // zero, as in 2.5 to 3 and -2.5 to -3, and NaN becomes 0.
  for (const Case& c : std::vector<Case>{
           {E{{0, 2}, 6, 0, 0.4F / 255.0F}, std::nullopt},
           {E{{0, 2}, 6, 0, 0.6F / 255.0F}, gui::Shadow{{0, 2}, 6, 0, {0, 0, 0, 1}}},
           {E{{-200.0F, 127.5F}, 300.0F, -3.0F, 2.0F}, gui::Shadow{{-128, 127}, 255, 0, {0, 0, 0, 255}}},
           {E{{2.5F, -2.5F}, 0.4F, 1.5F, 0.5F}, gui::Shadow{{3, -3}, 0, 2, {0, 0, 0, 128}}},
           {E{{NAN, 1}, NAN, NAN, 0.5F}, gui::Shadow{{0, 1}, 0, 0, {0, 0, 0, 128}}},
       }) {
    EXPECT_EQ(style::surface::shadow_of(c.e), c.want) << c.e.alpha;
  }
}

// Sorts each surface kind into one of three groups (no edge, bevel or line) and checks it against
// both themes. A new kind that isn't added to a list below is expected to have a one-point line.
TEST(SurfaceStyle, KindTableInFlatAndBevelThemes) {
  using Line = style::surface::Surface::Line;
  using Bevel = style::surface::Surface::Bevel;
  for (const auto* t : {&style_support::palevo(), &style_support::classic()}) {
    const auto& tok = *t->tokens;
    auto token = [&](ColorToken c) { return tovrin_ui_contract::runtime::theme::color::token(tok, c); };
    // Null when the theme's edge is not a bevel; in that case the bevelled kinds are expected to
    // have a line too.
    const auto* bevel = std::get_if<tovrin_theme::tokens::Edge::Bevel>(&tok.shape.edge.kind);
    for (std::uint8_t k = 0; k < style::surface::SURFACE_KIND_COUNT; ++k) {
      const auto kind = static_cast<SurfaceKind>(k);
      const auto s = style::surface::surface_style(tok, kind);
      const bool no_edge = kind == SurfaceKind::Background || kind == SurfaceKind::Canvas ||
                           kind == SurfaceKind::Chrome || kind == SurfaceKind::Panel || kind == SurfaceKind::Scrim ||
                           kind == SurfaceKind::Accent;
      const bool bevelled = bevel != nullptr && (kind == SurfaceKind::Raised || kind == SurfaceKind::Pressed ||
                                                 kind == SurfaceKind::Well || kind == SurfaceKind::Field ||
                                                 kind == SurfaceKind::Knob);
      if (no_edge) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(s.edge)) << int(k);
      } else if (bevelled) {
        // std::get throws if the edge is of another sort, which fails the test just as a wrong
        // value would.
        const auto& b = std::get<Bevel>(s.edge);
        // Pressed, Well and Field look sunken, so their lit side takes the theme's dark bevel
        // colour; Raised and Knob keep the light one.
        const bool sunken = kind != SurfaceKind::Raised && kind != SurfaceKind::Knob;
        EXPECT_EQ(b.light, tovrin_ui_contract::runtime::theme::color::premultiply(sunken ? bevel->dark : bevel->light)) << int(k);
        EXPECT_EQ(b.width, bevel->width);
      } else {
        EXPECT_EQ(std::get<Line>(s.edge).width, 1.0F) << int(k);
      }
    }
    const auto outline = style::surface::surface_style(tok, SurfaceKind::Outline);
    EXPECT_EQ(outline.fill, StyleColor{});
    EXPECT_EQ(outline.edge, (style::surface::Surface::Edge{Line{1.0F, token(ColorToken::LineBorder)}}));
    EXPECT_EQ(outline.radius, gui::CornerRadius::same(style::surface::radius_byte(tok.shape.radius.panel)));
    EXPECT_EQ(style::surface::surface_style(tok, SurfaceKind::Pressed).fill, token(ColorToken::StatePressed));
    EXPECT_EQ(style::surface::surface_style(tok, SurfaceKind::Accent).fill, token(ColorToken::AccentStrong));
    EXPECT_FALSE(style::surface::surface_style(tok, SurfaceKind::Panel).shadow);
    EXPECT_EQ(style::surface::surface_style(tok, SurfaceKind::Floating).shadow, style::surface::shadow_of(tok.elevation.floating));
    // The position in this array is the number given to style::surface::Tone, which is a different
    // type from the variant Tone named at the top. Reordering the entries breaks the match.
    const std::array<ColorToken, 6> tones{ColorToken::SurfaceSunken, ColorToken::AccentSoft, ColorToken::StatusInfoBg,
                                          ColorToken::StatusGoodBg,  ColorToken::StatusWarnBg, ColorToken::StatusBadBg};
    for (std::uint8_t i = 0; i < 6; ++i) EXPECT_EQ(style::surface::band_color(tok, style::surface::Tone{i}), token(tones[i]));
    EXPECT_EQ(style::surface::band_color(tok, SurfaceKind::Chrome), token(ColorToken::SurfaceChrome));
  }
  // Makes sure the bevelled branch really ran. If the classic theme lost its bevel, the loop above
  // would still pass by expecting lines.
  EXPECT_NE(std::get_if<tovrin_theme::tokens::Edge::Bevel>(&style_support::classic().tokens->shape.edge.kind), nullptr);
}

// Two sets of inks that can resolve differently should not share a hash, so the state colours, the
// presence of on colours and the order of the overrides must each change it.
TEST(PaintLooks, InkHashIsOrderSensitive) {
  using style::paint::ink_hash;
  const StyleColor A{1, 2, 3, 4}, B{5, 6, 7, 8};
  StateColors s{A, B, A, B, {}, {}};
  const auto plain = ink_hash(s);
  StateColors with_on = s;
  // These on colours are all zero, yet their presence alone must change the hash, as a set with
  // clear on colours differs from one with none.
  with_on.on = std::array<StyleColor, 4>{};
  EXPECT_NE(ink_hash(with_on), plain);
  StateColors ab = s, ba = s;
  // Both lists hold the same two entries. Since the first match wins in resolve, their order
  // decides which colour shows when both flags are set.
  ab.overrides = {{Flags{1}, A}, {Flags{2}, B}};
  ba.overrides = {{Flags{2}, B}, {Flags{1}, A}};
  EXPECT_NE(ink_hash(ab), ink_hash(ba));
  StateColors swapped{B, A, A, B, {}, {}};
  EXPECT_NE(ink_hash(swapped), plain);
  // The layout: length 4 as eight bytes, then the colour, per state.
  std::vector<std::uint8_t> bytes;
  for (auto c : {A, B, A, B}) {
    // The length is written little-endian, lowest byte first. Four states of 8 + 4 bytes make 48
    // in all, and as nothing else is added, absent on colours and an empty override list must
    // contribute no bytes.
    bytes.insert(bytes.end(), {4, 0, 0, 0, 0, 0, 0, 0, c.r, c.g, c.b, c.a});
  }
  EXPECT_EQ(plain, tovrin_hash::siphash13::hash(std::as_bytes(std::span(bytes))));

  const auto& tok = *style_support::palevo().tokens;
  const auto bar = style::paint::scroll_bar_look_of(tok);
  EXPECT_EQ(bar.min_thumb, 2.0F * tok.size.handle.md);
  EXPECT_EQ(bar.thumb_thickness.hover, tok.size.handle.sm);
  // Index 0 is the first alternative of the look's variant, so reordering that variant's types
  // breaks this check.
  EXPECT_EQ(style::paint::rule_look(tok, style::paint::RuleKind::Grid).kind.index(), 0U);
  EXPECT_EQ(style::paint::resize_line_look(tok).width.pressed, tok.stroke.thick);
  EXPECT_EQ(style::paint::state_layer_look(tok).rest, StyleColor{});
}

}  // namespace
}  // namespace looks_test
