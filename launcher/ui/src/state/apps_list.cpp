// The apps page's list: which apps it shows and in which order, the pins leading it.

#include <algorithm>
#include <compare>
#include <string>

#include <palevo_launcher_core/version.hpp>
#include <tovrin_i18n/case.hpp>

#include "palevo_launcher_ui/records.hpp"

namespace palevo_launcher_ui::app {

namespace {

using settings::Filter;
using settings::SortKey;
using settings::ViewMode;
using Status = model::AppStatus;

// Full Unicode lower case, as the search compares it.
std::string_view list_trim(std::string_view s) {
  // Only ASCII white space is trimmed; any other space character stays part of the query.
  constexpr std::string_view SPACE = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(SPACE);
  // A search of nothing but spaces becomes empty, which indexes takes as no search at all.
  if (first == std::string_view::npos) return {};
  // The length counts both ends: "  ab " gives first 2 and last 3, so 3 - 2 + 1 = 2 characters are
  // kept. The result is a view into the caller's text.
  return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

// The rank is the ascending order of the Status sort: pending updates lead and apps still to come
// end it.
int status_rank(Status s) {
  switch (s) {
    case Status::UpdateAvailable: return 0;
    case Status::InstalledOnly: return 1;
    case Status::UpToDate: return 2;
    case Status::Available: return 3;
    case Status::Checking: return 4;
    case Status::NotAvailable: return 5;
    case Status::ComingSoon: return 6;
  }
  // Reached only by a value outside the enumerators, which then ranks with Checking.
  return 4;
}

// Null both for an app without a release and for a release without a version, so the sort treats
// the two alike. The pointer refers into the release and is not to be kept past a change of the
// entries.
const palevo_launcher_core::version::Version* latest_version(const model::AppEntry& e) {
  const auto* r = e.latest_release();
  return r && r->version ? &*r->version : nullptr;
}

const palevo_launcher_core::version::Version* installed_version(const model::AppEntry& e) {
  return e.installed && e.installed->version ? &*e.installed->version : nullptr;
}

std::optional<std::int64_t> released_at(const model::AppEntry& e) {
  const auto* r = e.latest_release();
  return r ? r->published_at : std::nullopt;
}

// Turns the ordering into an int, which by_key can multiply by the direction.
int sign_of(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

// Values compared by `cmp`; an entry without one goes last in either direction.
template <class T, class Cmp>
std::optional<int> missing_last(const T* a, const T* b, Cmp cmp, bool descending, bool& decided) {
  decided = true;
  // These returns come before the flip for descending, and that is what keeps missing values at
  // the end both ways.
  if (a && !b) return -1;
  if (!a && b) return 1;
  if (!a && !b) return 0;
  decided = false;
  const int c = cmp(*a, *b);
  // Only two present values are reversed: a cmp result of -1 becomes 1 when descending.
  return descending ? -c : c;
}

}  // namespace

bool Apps::in_filter(const model::AppEntry& e, const settings::Settings& settings, Filter filter) const {
  // Hidden is decided before anything else, so a hidden app matches the Hidden filter alone.
  // Callers asking for Updates, such as the automatic updates and the notifications, therefore
  // pass over hidden apps too.
  if (settings.hidden.contains(std::string(e.app->id))) return filter == Filter::Hidden;
  if (e.is_nightly_only(os, arch, installs())) return false;
  const Status s = e.status(os, arch, installs());
  switch (filter) {
    case Filter::All: return true;
    case Filter::Installed: return palevo_launcher_core::status::is_installed(s);
    case Filter::Updates: return s == Status::UpdateAvailable;
    case Filter::NotInstalled: return !palevo_launcher_core::status::is_installed(s);
    // Hidden apps have already returned above, so what is left here is not hidden.
    case Filter::Hidden: return false;
  }
  return false;
}

// Keeps the lower-case form beside the text it came from and converts again only when that text
// differs. The reference points into `kept`, so the next call with other text for the same slot
// changes it.
const std::string& AppOrder::lowered(Lowered& kept, std::string_view text) {
  if (kept.source != text) {
    kept.source.assign(text);
    kept.lower = tovrin_i18n::utf8::lower(text);
  }
  return kept.lower;
}

// Filters and sorts anew on each call, but into buffers the object keeps, so repeated calls can
// reuse their storage. The result refers to order_ and holds until the next call on the same
// object.
const std::vector<std::size_t>& AppOrder::indexes(const Apps& apps, const settings::Settings& settings,
                                                  std::string_view search) {
  const std::vector<model::AppEntry>& entries = apps.entries;
  const std::optional<Os>& os = apps.os;
  const std::optional<Arch>& arch = apps.arch;
  std::vector<std::size_t>& out = order_;
  std::vector<ListKey>& keys = keys_;
  out.clear();
  // Keys sit at the entry's own index, not at its place in the list. Slots of entries filtered out
  // may hold values of an earlier call, which is harmless as only indexes in `out` are compared.
  keys.resize(entries.size());
  const std::string_view trimmed = list_trim(search);
  const std::string& query = lowered(query_, trimmed);
  // Must come before the loop, which reads searched_[i] whenever there is a query.
  if (!query.empty()) searched_.resize(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const model::AppEntry& e = entries[i];
    if (!apps.in_filter(e, settings, settings.filter)) continue;
    if (settings.hide_community_apps && e.app->community) continue;
    if (!e.app->offered_on(os)) continue;
    // A match anywhere in the name or the tagline is enough. The tagline is lowered only if the
    // name did not match.
    if (!query.empty() && lowered(searched_[i].name, e.app->name).find(query) == std::string::npos &&
        lowered(searched_[i].tagline, e.app->tagline).find(query) == std::string::npos)
      continue;
    out.push_back(i);
    const Status status = e.status(os, arch, apps.installs());
    // The pin is the position in the pinned list, or the list's size when absent: with three pins
    // the second app gets 1 and an unpinned one 3.
    const auto pin = std::ranges::find(settings.pinned, e.app->id);
    const auto launched = settings.launches.find(e.app->id);
    keys[i] =
        ListKey{static_cast<std::size_t>(pin - settings.pinned.begin()),
                launched == settings.launches.end() ? 0U : launched->second,
                static_cast<std::uint8_t>(status_rank(status)), palevo_launcher_core::status::is_installed(status)};
  }
  // Equal to the pin value of every app not found in the list, and larger than any real pin, so
  // unpinned apps follow the pinned ones.
  const std::size_t unpinned = settings.pinned.size();

  SortKey key = settings.sort;
  bool descending = settings.sort_descending;
  const bool grid = settings.view == ViewMode::Grid;
  // Cards honour only three keys: Released and Frequent are forced to descending, Name keeps the
  // chosen direction, and others fall back to ascending names. Status descending thus shows as
  // Name ascending. Only the local copies change, not the settings.
  if (grid) {
    if (key == SortKey::Released || key == SortKey::Frequent) {
      descending = true;
    } else if (key != SortKey::Name) {
      key = SortKey::Name;
      descending = false;
    }
  }
  // Negative when a goes before b by the sort key alone.
  auto by_key = [&](std::size_t ia, std::size_t ib) -> int {
    const model::AppEntry& a = entries[ia];
    const model::AppEntry& b = entries[ib];
    const int dir = descending ? -1 : 1;
    bool decided = false;
    switch (key) {
      // A tie for every pair, which leaves the entries' own order, whatever the direction.
      case SortKey::Suite: return 0;
      // Compares the text as it is, without folding case, so "Zed" goes before "alpha".
      case SortKey::Name: return dir * sign_of(a.app->name <=> b.app->name);
      // The small unsigned ranks are promoted to int before the subtraction, so 0 - 6 is -6 and
      // does not wrap.
      case SortKey::Status: return dir * (keys[ia].rank - keys[ib].rank);
      case SortKey::Installed:
      case SortKey::Latest: {
        const auto* va = key == SortKey::Installed ? installed_version(a) : latest_version(a);
        const auto* vb = key == SortKey::Installed ? installed_version(b) : latest_version(b);
        // The direction is handed in rather than multiplied on, since `dir` would also flip the
        // missing values. Every path of missing_last returns a value, so the dereference holds.
        return *missing_last(va, vb, palevo_launcher_core::version::compare_precedence, descending, decided);
      }
      case SortKey::Released: {
        // The dates are held in locals because missing_last is given pointers to them.
        const auto ra = released_at(a);
        const auto rb = released_at(b);
        return *missing_last(
            ra ? &*ra : nullptr, rb ? &*rb : nullptr, [](std::int64_t x, std::int64_t y) { return sign_of(x <=> y); },
            descending, decided);
      }
      case SortKey::Frequent: return dir * sign_of(keys[ia].launches <=> keys[ib].launches);
    }
    return 0;
  };
  // A total order: pins first in pinned order, then (cards) installed apps, then the key, then the
  // entries' own order, so that equal apps keep it in both directions without a stable sort.
  std::sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
    const std::size_t pa = keys[a].pin;
    const std::size_t pb = keys[b].pin;
    if (pa != pb) return pa < pb;
    // The sort key orders unpinned apps only; pinned ones keep the user's order whatever the key.
    if (pa == unpinned) {
      if (grid) {
        const bool ia = keys[a].installed;
        const bool ib = keys[b].installed;
        if (ia != ib) return ia;
      }
      if (const int c = by_key(a, b); c != 0) return c < 0;
    }
    // Indexes are unique, so no two different entries tie, and an entry is never before itself, as
    // std::sort requires.
    return a < b;
  });
  return out;
}

const std::vector<std::string>& AppOrder::ids(const Apps& apps, const settings::Settings& settings,
                                              std::string_view search) {
  const std::vector<std::size_t>& order = indexes(apps, settings, search);
  // Resizing and assigning, rather than rebuilding, lets strings that stay reuse their storage.
  ids_.resize(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) ids_[k].assign(apps.entries[order[k]].app->id);
  return ids_;
}

// For a single question without a kept AppOrder. The ids are returned by value because `order`,
// which owns them, ends with the call.
std::vector<std::string> visible_ids(const Apps& apps, const settings::Settings& settings, const View& view) {
  AppOrder order;
  return order.ids(apps, settings, view.search);
}

}  // namespace palevo_launcher_ui::app
