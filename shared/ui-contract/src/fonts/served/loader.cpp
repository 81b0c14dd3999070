/*
 * Turns a missing character into a background fetch, and a finished fetch into a reinstalled
 * stack. font_for_missing picks a served face and passes its key to fetch; arrived files the
 * result in the shared state and raises flags; begin_pass later takes those flags and does the
 * toolkit work. One non-recursive mutex guards the state, so fetches, timers, wake-ups and
 * installs start after with_state has returned.
 */
#include "fonts/served/loader.hpp"

#include <tovrin_fonts_build/coverage.hpp>

#include <algorithm>

#include "fonts/on_demand.hpp"
#include "tovrin_ui_contract/fonts/stack/chain.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::fonts::served::loader {

namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using stack::ServedFace;

bool holds(std::u32string_view text, char32_t c) { return text.find(c) != std::u32string_view::npos; }

}  // namespace

// One failure gives 2 seconds, five give 32, and ten would give 1024, which is cut to 600. Capping
// the exponent at 16 keeps the shift in range however many failures pile up.
double back_off(std::uint32_t attempts) {
  const std::uint32_t e = std::min<std::uint32_t>(attempts == 0 ? 0 : attempts - 1, 16);
  return std::min(2.0 * static_cast<double>(std::uint64_t{1} << e), 600.0);
}

std::shared_ptr<Loader> Loader::create(const gui::Context& ctx, std::shared_ptr<FontFetcher> fetcher) {
  return std::shared_ptr<Loader>(new Loader(ctx, std::move(fetcher)));
}

void Loader::fetch(const FetchKey& key) {
  // The insertion is both the test and the claim, under one lock, so two threads asking for the
  // same face cannot both start it.
  const bool started = with_state([&](State& s) { return s.in_flight.insert(key).second; });
  if (!started) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  // The completion holds the loader, so that no result is lost.
  fetcher_->fetch(key.first, key.second, [self, key](FontFetcher::Result result) {
    self->arrived(key, std::move(result));
  });
}

void Loader::arrived(const FetchKey& key, FontFetcher::Result result) {
  std::optional<double> delay;
  with_state([&](State& s) {
    s.in_flight.erase(key);
    if (result) {
      // A success drops the whole record, so a later failure would start again at the 2 second
      // wait.
      s.failures.erase(key);
      auto bytes = std::make_shared<const gui::FontBytes>(std::move(*result));
      if (s.stack) {
        s.stack->provide_fetched(key.first, key.second, bytes);
        s.reinstall = true;
      }
      s.arrived.insert_or_assign(key, std::move(bytes));
    } else {
      // The error text is dropped: the face is missing until a retry brings it.
      auto& failure = s.failures[key];
      failure.attempts += 1;
      delay = back_off(failure.attempts);
      failure.retry_at = fetcher_->now() + *delay;
    }
  });
  // The timer holds the loader weakly, so a wait of up to ten minutes does not keep it alive.
  if (delay) {
    // Once the wait is over the providers are asked again, so that a missing character may retry.
    fetcher_->call_after(*delay, [weak = weak_from_this()] {
      if (auto self = weak.lock()) self->owe();
    });
  }
  owe();
}

void Loader::owe() {
  with_state([](State& s) { s.reload = true; });
  if (auto ctx = ctx_.lock()) toolkit_fonts::wake(*ctx);
}

void Loader::begin_pass(const gui::Context& ctx) {
  auto self = runtime::toolkit::memory::Service<Slot>::run(ctx, [](Slot& s) noexcept { return s.loader; });
  if (!self) return;
  std::optional<stack::Stack> copy;
  // Both flags are cleared under the same lock that copies the stack, so a face arriving during
  // the install raises them again for the next pass.
  const bool reload = self->with_state([&](State& s) {
    if (s.reinstall && s.stack) copy = *s.stack;
    s.reinstall = false;
    return std::exchange(s.reload, false);
  });
  if (copy) copy->install_faces(ctx, self);
  if (reload || copy) toolkit_fonts::reload_providers(ctx);
}

std::vector<gui::FontInsert> Loader::fonts_for_family(const gui::FontFamily& /*family*/) { return {}; }

std::optional<gui::FontInsert> Loader::font_for_missing(const gui::FontFamily& family, std::u32string_view text) {
  const double now = fetcher_->now();
  std::optional<FetchKey> chosen;
  with_state([&](State& s) {
    if (!s.stack || text.empty()) return;
    // The first character alone picks the script and is checked for coverage; the rest of the text
    // matters just for the variation selectors below.
    const char32_t c = text.front();
    auto tag = on_demand::script_of(c);
    if (!tag) return;
    // U+FE0F asks for emoji presentation whatever the script; U+FE0E turns an emoji character back
    // to its text form.
    if (holds(text, 0xFE0F)) tag = "Zsye";
    else if (*tag == "Zsye" && holds(text, 0xFE0E)) tag = "Zsym";
    std::vector<std::string_view> wanted{*tag};
    if (*tag == "Zmth") wanted.push_back("Zsym");
    const bool alphabetic = *tag == "Latn" || *tag == "Grek" || *tag == "Cyrl";

    const stack::Stack& st = *s.stack;
    const auto& families = st.definitions.families;
    auto list = families.find(family);
    if (list == families.end()) list = families.find(gui::FontFamily::proportional());
    const auto chain = faces::FaceList::chain_of(st.faces.chains, family);

    std::vector<const ServedFace*> candidates;
    auto consider = [&](std::string_view name, std::string_view want) {
      auto it = std::find_if(st.served.begin(), st.served.end(), [&](const ServedFace& f) { return stack::face_name(f) == name; });
      if (it == st.served.end()) return;
      const ServedFace* f = &*it;
      if (std::find(candidates.begin(), candidates.end(), f) != candidates.end()) return;
      if (!stack::chain::covers(f->scripts, want)) return;
      // A Latin, Greek or Cyrillic character never brings in a Han face.
      if (alphabetic && stack::chain::covers(f->scripts, "Hani")) return;
      if (!tovrin_fonts_build::coverage::contains(f->coverage, c)) return;
      candidates.push_back(f);
    };
    // Order is preference: the family's own list comes before the fallback chain, and for
    // mathematics both are searched for Zmth before either is for Zsym.
    for (const std::string_view want : wanted) {
      if (list != families.end()) {
        for (const auto& name : list->second) consider(name, want);
      }
      for (const auto& name : chain) consider(name, want);
    }
    for (const ServedFace* f : candidates) {
      FetchKey key{std::string(f->fetch_family), std::string(f->fetch_style)};
      // A better candidate that is under way or already here ends the search, so no second face is
      // fetched for the same character. A face still waiting out a failure is passed over for the
      // next one.
      if (s.in_flight.contains(key) || s.arrived.contains(key)) return;
      if (auto failed = s.failures.find(key); failed != s.failures.end() && failed->second.retry_at > now) continue;
      chosen = std::move(key);
      return;
    }
  });
  if (chosen) fetch(*chosen);
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::fonts::served::loader
