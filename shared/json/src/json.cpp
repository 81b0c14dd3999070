#include "tovrin_json/json.hpp"

#include "tovrin_json/quick.hpp"

#include <fmt/format.h>

#include <iterator>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace tovrin_json {

namespace {

// Reports how far the lexer has read, so refusals raised from SAX callbacks have a position.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* p = nullptr;
  const char** seen = nullptr;

  reference operator*() const { return *p; }
  CountingIterator& operator++() {
    ++p;
    *seen = p;
    return *this;
  }
  CountingIterator operator++(int) {
    auto old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return p == o.p; }
};

template <class Json>
class Builder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  // With `spans`, every value's place is noted in document order (`seen` must count).
  Builder(std::string_view text, const Options& options, const char** seen, std::vector<Span>* spans = nullptr)
      : text_(text), options_(options), seen_(seen), spans_(spans) {}

  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(number_integer_t v) { return value(v); }
  bool number_unsigned(number_unsigned_t v) { return value(v); }
  bool number_float(number_float_t v, const string_t&) { return value(v); }
  bool string(string_t& v) { return value(std::move(v)); }
  bool binary(binary_t& v) { return value(std::move(v)); }

  bool start_object(std::size_t) {
    if (!enter()) return false;
    if (passing()) return true;
    const Shape* shape = shape_here();
    opened();
    stack_.push_back(place(Json(Json::value_t::object)));
    shapes_.push_back(shape);
    if (!options_.allow_duplicate_members) keys_.emplace_back();
    return true;
  }
  bool key(string_t& k) {
    if (passed_ > 0) return true;
    if (!options_.allow_duplicate_members && !keys_.back().insert(k).second) {
      fail(ErrorKind::DuplicateMember, fmt::format("duplicate member \"{}\"", k));
      return false;
    }
    const Shape* shape = shapes_.back();
    member_shape_ = shape ? shape->member(k) : nullptr;
    if (shape && !member_shape_) {
      pass_next_ = true;
      return true;
    }
    member_ = &member(*stack_.back(), k);
    return true;
  }
  bool end_object() {
    if (passed_ > 0) {
      --passed_;
      return true;
    }
    closed();
    stack_.pop_back();
    shapes_.pop_back();
    if (!options_.allow_duplicate_members) keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!enter()) return false;
    if (passing()) return true;
    const Shape* shape = shape_here();
    opened();
    stack_.push_back(place(Json(Json::value_t::array)));
    shapes_.push_back(shape);
    return true;
  }
  bool end_array() {
    if (passed_ > 0) {
      --passed_;
      return true;
    }
    closed();
    stack_.pop_back();
    shapes_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    // nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 5: <what>".
    std::string_view what = ex.what();
    if (auto at = what.find(": "); at != std::string_view::npos) what.remove_prefix(at + 2);
    error_ = make_error(ErrorKind::Syntax, std::string(what), position);
    return false;
  }

  Json root;
  std::optional<ParseError> error_;

 private:
  bool enter() {
    if (stack_.size() + passed_ >= options_.max_depth) {
      fail(ErrorKind::TooDeep, fmt::format("nesting deeper than {} levels", options_.max_depth));
      return false;
    }
    return true;
  }
  template <class V>
  bool value(V&& v) {
    if (passed_ > 0 || std::exchange(pass_next_, false)) return true;
    if (spans_) spans_->push_back(Span{read(), read()});
    place(Json(std::forward<V>(v)));
    return true;
  }
  // Whether the container now opening is read past; inside one, every container is.
  bool passing() {
    if (passed_ == 0 && !std::exchange(pass_next_, false)) return false;
    ++passed_;
    return true;
  }
  // The shape of the value now starting: the document's, its array's, or its member's.
  const Shape* shape_here() const {
    if (stack_.empty()) return options_.shape;
    return stack_.back()->is_array() ? shapes_.back() : member_shape_;
  }
  std::size_t read() const { return static_cast<std::size_t>(*seen_ - text_.data()); }
  void opened() {
    if (!spans_) return;
    open_.push_back(spans_->size());
    spans_->push_back(Span{read(), read()});
  }
  void closed() {
    if (!spans_) return;
    (*spans_)[open_.back()].end = read();
    open_.pop_back();
  }
  // An ordered object finds a member by a search of all its members: a name the duplicate check
  // has just seen for the first time is appended without one, so that a large object reads in
  // linear time.
  Json& member(Json& object, const string_t& k) {
    if constexpr (std::is_same_v<Json, nlohmann::ordered_json>) {
      if (!options_.allow_duplicate_members) {
        auto& members = object.template get_ref<typename Json::object_t&>();
        members.emplace_back(k, Json());
        return members.back().second;
      }
    }
    return object[k];
  }
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    if (stack_.back()->is_array()) {
      stack_.back()->push_back(std::move(v));
      return &stack_.back()->back();
    }
    *member_ = std::move(v);
    return member_;
  }
  void fail(ErrorKind kind, std::string message) {
    // Without a count of the bytes read (the fast pass) the refusal is placed by a second, counting pass.
    const std::size_t offset = seen_ != nullptr ? static_cast<std::size_t>(*seen_ - text_.data()) : 0;
    error_ = make_error(kind, std::move(message), offset);
  }
  ParseError make_error(ErrorKind kind, std::string message, std::size_t offset) const {
    auto [line, column] = line_column(text_, offset);
    return ParseError{kind, std::move(message), line, column, offset};
  }

  std::string_view text_;
  const Options& options_;
  const char** seen_;
  std::vector<Span>* spans_;
  std::vector<std::size_t> open_;  // the spans of the containers still open
  std::vector<Json*> stack_;
  std::vector<const Shape*> shapes_;  // of each container in `stack_`
  std::vector<std::unordered_set<std::string>> keys_;
  Json* member_ = nullptr;
  const Shape* member_shape_ = nullptr;
  bool pass_next_ = false;   // the next value is a member not built
  std::size_t passed_ = 0;   // containers open inside one not built
};

template <class Json>
std::expected<Json, ParseError> parse_as(std::string_view text, const Options& options) {
  {
    Builder<Json> builder(text, options, nullptr);
    if (quick_sax(text, builder)) return std::move(builder.root);
  }
  // The bytes as one plain range: the lexer reads them without an iterator in between. Only a
  // refusal of the builder's own (a member given twice, too deep) needs to know how far the lexer
  // had read, and only then is the text read again counting.
  {
    Builder<Json> builder(text, options, nullptr);
    const char* first = text.data();
    const bool ok = Json::sax_parse(first, first + text.size(), &builder, nlohmann::json::input_format_t::json, true);
    if (ok && !builder.error_) return std::move(builder.root);
    if (builder.error_ && builder.error_->kind == ErrorKind::Syntax) return std::unexpected(std::move(*builder.error_));
    if (!builder.error_) {
      auto [line, column] = line_column(text, text.size());
      return std::unexpected(ParseError{ErrorKind::Syntax, "unexpected end of input", line, column, text.size()});
    }
  }
  const char* seen = text.data();
  Builder<Json> builder(text, options, &seen);
  CountingIterator first{text.data(), &seen};
  CountingIterator last{text.data() + text.size(), &seen};
  const bool ok = Json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
  if (!ok || builder.error_) {
    if (builder.error_) return std::unexpected(std::move(*builder.error_));
    auto [line, column] = line_column(text, text.size());
    return std::unexpected(ParseError{ErrorKind::Syntax, "unexpected end of input", line, column, text.size()});
  }
  return std::move(builder.root);
}

// Pairs the values with their spans: both are in document order.
template <class Json>
void index_spans(const Json& node, const std::vector<Span>& spans, std::size_t& index,
                 std::unordered_map<const Json*, Span>& out) {
  if (index < spans.size()) out.emplace(&node, spans[index]);
  ++index;
  if (node.is_structured()) {
    for (const auto& child : node) index_spans(child, spans, index, out);
  }
}

}  // namespace

std::expected<Located<nlohmann::ordered_json>, ParseError> parse_ordered_located(std::string_view text,
                                                                               const Options& options) {
  using Json = nlohmann::ordered_json;
  // A member given twice would leave one value for two places.
  Options strict = options;
  strict.allow_duplicate_members = false;
  strict.shape = nullptr;
  const char* seen = text.data();
  std::vector<Span> spans;
  Builder<Json> builder(text, strict, &seen, &spans);
  CountingIterator first{text.data(), &seen};
  CountingIterator last{text.data() + text.size(), &seen};
  const bool ok = Json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true);
  if (!ok || builder.error_) {
    if (builder.error_) return std::unexpected(std::move(*builder.error_));
    auto [line, column] = line_column(text, text.size());
    return std::unexpected(ParseError{ErrorKind::Syntax, "unexpected end of input", line, column, text.size()});
  }
  Located<Json> located{std::move(builder.root), spans.empty() ? Span{} : spans.front(), {}};
  std::size_t index = 1;
  if (located.doc.is_structured()) {
    for (const auto& child : located.doc) index_spans(child, spans, index, located.inner);
  }
  return located;
}

Shape Shape::members(std::initializer_list<std::string_view> plain, std::vector<std::pair<std::string, Shape>> shaped) {
  for (const std::string_view name : plain) shaped.emplace_back(std::string(name), whole());
  return Shape(Kind::Members, std::move(shaped));
}

const Shape* Shape::member(std::string_view name) const {
  switch (kind_) {
    case Kind::Whole: return this;
    case Kind::Each: return &inner_.front().second;
    case Kind::Members:
      for (const auto& [known, shape] : inner_)
        if (known == name) return &shape;
      return nullptr;
  }
  return nullptr;
}

std::string ParseError::to_string() const { return fmt::format("{} at line {} column {}", message, line, column); }

std::pair<std::size_t, std::size_t> line_column(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // The offset counts the byte that broke the rule; point at it, not past it.
  const std::size_t column = offset > line_start ? offset - line_start : 1;
  return {line, column};
}

std::expected<nlohmann::json, ParseError> parse(std::string_view text, const Options& options) {
  return parse_as<nlohmann::json>(text, options);
}

std::expected<nlohmann::ordered_json, ParseError> parse_ordered(std::string_view text, const Options& options) {
  return parse_as<nlohmann::ordered_json>(text, options);
}

}  // namespace tovrin_json
