#pragma once
// A family's licence and notice texts as the fonts panel keeps them: their key, their state while
// a "font-licence" job fetches them, and what the details sheet lists of them.

#include "tovrin_font_manager/oneshot.hpp"
#include "tovrin_font_manager/store.hpp"

#include <tovrin_font_store/index.hpp>
#include <tovrin_font_store/service.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tovrin_font_manager::panel::app {
class FontsPanel;
}

namespace tovrin_font_manager::panel::details {

// One legal text of the details sheet.
struct LegalShown {
  struct NotAsked {
    bool operator==(const NotAsked&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  struct Shown {
    std::string text;
    bool operator==(const Shown&) const = default;
  };
  struct Failed {
    std::string error;
    bool operator==(const Failed&) const = default;
  };
  std::variant<NotAsked, Loading, Shown, Failed> state;
  bool operator==(const LegalShown&) const = default;
};

}  // namespace tovrin_font_manager::panel::details

namespace tovrin_font_manager::panel::legal {

using tovrin_font_store::service::LegalText;

// What a "font-licence" job sends: the text, none when the family has no such file, or the error.
using Answer = std::expected<std::optional<std::string>, store::StoreError>;
using AnswerChannel = oneshot::Oneshot<Answer>;

// The family key (source id, line feed, lower-cased name), which text, and the text file's path:
// a licence file that changes in a new index gets a key of its own.
struct LegalKey {
  std::string family;
  LegalText text = LegalText::Licence;
  std::string path;
  bool operator==(const LegalKey&) const = default;
};

struct LegalKeyHash {
  std::size_t operator()(const LegalKey& key) const noexcept;
};

struct Legal {
  struct Loading {
    AnswerChannel::Receiver answer;
  };
  struct Done {
    std::optional<std::string> text;
  };
  struct Failed {
    std::string error;
  };
  std::variant<Loading, Done, Failed> state;
};

LegalKey legal_key(const tovrin_font_store::index::Family& family, LegalText text);

// The family's texts in the sheet's order, notice first, each with its state in the panel; a text
// the store turned out not to have is left out.
std::vector<std::pair<LegalText, details::LegalShown>> legal_list(const app::FontsPanel& panel,
                                                                  const tovrin_font_store::index::Family& family);

}  // namespace tovrin_font_manager::panel::legal
