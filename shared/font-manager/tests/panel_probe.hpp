#pragma once
// The tests' way into a fonts panel's private state: to stand in for a background job's answer and
// to look at what the panel only keeps for itself. Each takes a panel, const or not.

#include <type_traits>

#include "tovrin_font_manager/panel/app.hpp"

namespace tovrin_font_manager::panel::app {

struct TestProbe {
  // A test may change what it is given: the details sheet's record is built again.
  template <class P>
  static P& touched(P& p) {
    if constexpr (!std::is_const_v<P>) ++p.revision_;
    return p;
  }
  template <class P>
  static auto& sources_fetch(P& p) { return touched(p).sources_fetch_; }
  template <class P>
  static auto& index_read(P& p) { return touched(p).index_read_; }
  // The store's last answer on downloads; none until the panel asks again.
  template <class P>
  static auto& downloads_allowed(P& p) { return touched(p).downloads_allowed_; }
  // What the Browse results were last computed from; none makes the next frame compute them.
  template <class P>
  static auto& results_key(P& p) { return touched(p).results_key_; }
  template <class P>
  static auto& options_read(P& p) { return touched(p).options_read_; }
  // The options as last read from or written to the host.
  template <class P>
  static auto& saved_options(P& p) { return touched(p).saved_options_; }
  template <class P>
  static auto& was_focused(P& p) { return touched(p).was_focused_; }
  template <class P>
  static auto& show_downloads_switch(P& p) { return touched(p).show_downloads_switch_; }
  // A family's last failure and its system-folder record, as the jobs' ends leave them.
  template <class P>
  static auto& failures(P& p) { return touched(p).failures_; }
  template <class P>
  static auto& not_copied(P& p) { return touched(p).not_copied_; }
  template <class P>
  static auto& problem(P& p) { return touched(p).problem_; }
  // The state the panel computes or takes from its jobs, to set up a case without them.
  template <class P>
  static auto& options(P& p) { return touched(p).options_; }
  template <class P>
  static auto& query(P& p) { return touched(p).query_; }
  template <class P>
  static auto& results(P& p) { return touched(p).results_; }
  template <class P>
  static auto& catalogue(P& p) { return touched(p).catalogue_; }
  template <class P>
  static auto& installed(P& p) { return touched(p).installed_; }
  template <class P>
  static auto& installed_faces(P& p) { return touched(p).installed_faces_; }
  template <class P>
  static auto& preview_faces(P& p) { return touched(p).preview_faces_; }
  template <class P>
  static auto& jobs(P& p) { return touched(p).jobs_; }
  template <class P>
  static auto& legal_texts(P& p) { return touched(p).legal_texts_; }
  template <class P>
  static auto& axis_values(P& p) { return touched(p).axis_values_; }
};

}  // namespace tovrin_font_manager::panel::app
