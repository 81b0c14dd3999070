/*
 * Turns the bytes of an SVG, plain or gzip-compressed, into UTF-8 text under a size limit.
 * Inflating comes first and passes uncompressed input through as a borrowed view; decoding then
 * picks the encoding from a byte order mark or the XML declaration. Converted text is owned, while
 * input that is UTF-8 already is only viewed, so callers have to mind which buffer a result points
 * into. The limit applies to the bytes before conversion, which can make the text longer.
 */
#include "tovrin_svg/svgz.hpp"

#include "unicode.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

namespace tovrin_svg::svgz {

bool operator==(const TooLarge& a, const TooLarge& b) { return a.limit == b.limit; }
bool operator==(const Damaged& a, const Damaged& b) { return a.message == b.message; }
bool operator==(const Nested& a, const Nested& b) { return a.decoded == b.decoded; }
bool operator==(const NotText&, const NotText&) { return true; }

std::string Error::to_string() const {
  struct Visitor {
    std::string operator()(const TooLarge& e) const {
      return "the SVG is larger than the " + std::to_string(e.limit) + " byte limit";
    }
    std::string operator()(const Damaged& e) const { return "the compressed SVG is damaged: " + e.message; }
    std::string operator()(const Nested& e) const {
      return "the compressed SVG holds another compressed file, not UTF-8 SVG text (" + std::to_string(e.decoded) +
             " decoded bytes)";
    }
    std::string operator()(const NotText&) const { return "the SVG is not UTF-8, UTF-16 or ISO 8859-1"; }
  };
  return std::visit(Visitor{}, value);
}

namespace {

// The casts matter where char is signed: 0x8B would otherwise be negative and never match.
bool gzip_magic(std::string_view b) {
  return b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0x1F && static_cast<unsigned char>(b[1]) == 0x8B;
}

// ok is set only when the member's end was reached. When reading stopped at the cap, ok is false
// and message stays empty, so the caller has to test the output size before it looks at ok.
struct MemberRead {
  bool ok = false;
  bool header_read = false;
  std::string message;
  std::size_t consumed = 0;
};

// Inflates one gzip member at the start of input, appending at most cap bytes to out.
MemberRead read_member(std::string_view input, std::string& out, std::uint64_t cap) {
  MemberRead r;
  z_stream zs{};
  // Adding 16 to the window bits makes zlib accept only the gzip wrapper, not a zlib one.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
    r.message = zs.msg != nullptr ? zs.msg : "out of memory";
    return r;
  }
  // zlib sets done to 1 once the whole gzip header has been read. The zeroed pointers tell it to
  // discard the name, comment and extra fields.
  gz_header head{};
  inflateGetHeader(&zs, &head);

  std::size_t fed = 0;
  std::uint64_t produced = 0;
  std::array<unsigned char, 65536> chunk{};
  for (;;) {
    if (zs.avail_in == 0 && fed < input.size()) {
      // avail_in is an unsigned int, so input longer than UINT_MAX is handed over in several
      // parts.
      const std::size_t n = std::min<std::size_t>(input.size() - fed, UINT_MAX);
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + fed));
      zs.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    const std::uint64_t room = cap - produced;
    if (room == 0) break;  // the caller sees the output past its limit
    const auto want = static_cast<uInt>(std::min<std::uint64_t>(chunk.size(), room));
    zs.next_out = chunk.data();
    zs.avail_out = want;
    // This is zlib's function, found through the type of its argument; the inflate of this
    // namespace takes other parameters.
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const uInt got = want - zs.avail_out;
    out.append(reinterpret_cast<const char*>(chunk.data()), got);
    produced += got;
    if (rc == Z_STREAM_END) {
      r.ok = true;
      break;
    }
    if (rc == Z_OK) continue;
    // No progress with all input used means the member is cut short. Input that runs out after
    // some output first gives Z_OK and comes here on the next pass.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && fed == input.size()) {
      r.message = "unexpected end of file";
      break;
    }
    if (rc == Z_BUF_ERROR && got > 0) continue;
    r.message = zs.msg != nullptr ? zs.msg : "the data cannot be inflated";
    break;
  }
  r.header_read = head.done == 1;
  // Leaves out what zlib was given but didn't use, so a following member starts exactly at this
  // offset.
  r.consumed = fed - zs.avail_in;
  inflateEnd(&zs);
  return r;
}

// Compares lower-case spellings only; decode lowers the name before it calls this.
bool is_latin1_name(std::string_view name) {
  for (std::string_view n : {"l1", "latin1", "latin-1", "iso8859-1", "iso-8859-1", "iso_8859-1"})
    if (name == n) return true;
  return false;
}

struct Span {
  std::size_t begin;
  std::size_t end;
};

// The encoding name of an XML declaration at the start of bytes, searched in [5, window_end).
std::optional<Span> declared_encoding(std::string_view bytes, std::size_t window_end) {
  const std::string_view w = bytes.substr(0, window_end);
  std::size_t i = 5;
  for (;; ++i) {
    if (i + 8 > w.size()) return std::nullopt;
    bool hit = true;
    for (std::size_t k = 0; k < 8 && hit; ++k) hit = unicode::ascii_lower(w[i + k]) == "encoding"[k];
    if (hit) break;
  }
  i = unicode::skip_white_space(w, i + 8);
  while (i < w.size() && w[i] == '=') ++i;
  i = unicode::skip_white_space(w, i);
  while (i < w.size() && (w[i] == '"' || w[i] == '\'')) ++i;
  std::size_t e = i;
  while (e < w.size() && w[e] != ' ' && w[e] != '"' && w[e] != '?' && w[e] != '\'') ++e;
  return Span{i, e};
}

bool starts_with_xml_declaration(std::string_view b) { return b.size() > 4 && b.substr(0, 5) == "<?xml"; }

// After a conversion the declaration must no longer name the old encoding.
void rewrite_declared_encoding(std::string& text) {
  if (!starts_with_xml_declaration(text)) return;
  std::size_t close = text.find('>', 5);
  if (close == std::string::npos) close = text.size();
  if (auto span = declared_encoding(text, close)) text.replace(span->begin, span->end - span->begin, "UTF-8");
}

// Expects the byte order mark to be gone already. An odd length or an unpaired surrogate makes the
// whole input NotText; nothing is replaced or skipped.
std::expected<Text, Error> utf16(std::string_view body, bool little_endian) {
  if (body.size() % 2 != 0) return std::unexpected(Error{NotText{}});
  std::string out;
  // Enough for the worst case, since a two-byte unit becomes at most three bytes of UTF-8 and a
  // four-byte pair becomes four.
  out.reserve(body.size() + body.size() / 2);
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(body[i]);
    const auto b = static_cast<unsigned char>(body[i + 1]);
    return little_endian ? (b << 8 | a) : (a << 8 | b);
  };
  for (std::size_t i = 0; i < body.size(); i += 2) {
    std::uint32_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return std::unexpected(Error{NotText{}});
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 4 > body.size()) return std::unexpected(Error{NotText{}});
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::unexpected(Error{NotText{}});
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    tovrin_i18n::utf8::append(out, u);
  }
  rewrite_declared_encoding(out);
  return Text::owned(std::move(out));
}

}  // namespace

std::expected<Bytes, Error> inflate(std::string_view bytes, std::uint64_t limit) {
  if (!gzip_magic(bytes)) {
    if (bytes.size() > limit) return std::unexpected(Error{TooLarge{limit}});
    return Bytes::borrowed(bytes);
  }
  std::string out;
  std::size_t before = 0;
  std::string_view rest = bytes;
  bool first = true;
  while (gzip_magic(rest)) {
    const std::uint64_t headroom = limit - out.size();
    // One byte more than fits, so that too much output can be told from an exact fit: with a limit
    // of 100 and 40 bytes held, the cap is 61, and filling it gives 101. The test for UINT64_MAX
    // keeps the addition from wrapping to 0.
    const std::uint64_t cap = headroom == UINT64_MAX ? UINT64_MAX : headroom + 1;
    const MemberRead r = read_member(rest, out, cap);
    if (out.size() > limit) return std::unexpected(Error{TooLarge{limit}});
    if (!r.ok) {
      // A bad first member always fails, and so does a later one whose header was complete.
      // Otherwise the earlier members stand and the rest is ignored.
      if (first || r.header_read) return std::unexpected(Error{Damaged{r.message}});
      out.resize(before);  // trailing bytes that only look like a member
      break;
    }
    const std::string_view next = rest.substr(r.consumed);
    if (next.size() >= rest.size()) break;
    rest = next;
    before = out.size();
    first = false;
    if (rest.size() < 2) break;
  }
  if (gzip_magic(out)) return std::unexpected(Error{Nested{out.size()}});
  return Bytes::owned(std::move(out));
}

std::expected<Text, Error> decode(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    const std::string_view rest = bytes.substr(3);
    if (!tovrin_i18n::utf8::valid(rest)) return std::unexpected(Error{NotText{}});
    return Text::borrowed(rest);
  }
  if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return utf16(bytes.substr(2), true);
  if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return utf16(bytes.substr(2), false);
  if (starts_with_xml_declaration(bytes)) {
    // The encoding is looked for only up to the first '>' and within the first 200 bytes, so the
    // word "encoding" further on has no effect.
    std::size_t window = std::min<std::size_t>(bytes.size(), 200);
    const std::size_t close = bytes.substr(0, window).find('>', 5);
    if (close != std::string_view::npos) window = close;
    if (auto span = declared_encoding(bytes, window)) {
      const std::string name = unicode::ascii_lowered(bytes.substr(span->begin, span->end - span->begin));
      if (is_latin1_name(name)) {
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 8);
        const auto convert = [&](std::string_view part) {
          // Each Latin-1 byte is its own code point, so E9 becomes C3 A9. The cast keeps bytes
          // from 0x80 up from turning negative first.
          for (char c : part) tovrin_i18n::utf8::append(out, static_cast<unsigned char>(c));
        };
        convert(bytes.substr(0, span->begin));
        out += "UTF-8";
        convert(bytes.substr(span->end));
        return Text::owned(std::move(out));
      }
    }
  }
  if (!tovrin_i18n::utf8::valid(bytes)) return std::unexpected(Error{NotText{}});
  return Text::borrowed(bytes);
}

std::expected<Text, Error> text(std::string_view bytes, std::uint64_t limit) {
  auto raw = inflate(bytes, limit);
  if (!raw) return std::unexpected(std::move(raw.error()));
  // Decoding the caller's own bytes lets the result borrow from them and not from raw, which ends
  // with this function.
  if (!raw->is_owned()) return decode(bytes);
  auto decoded = decode(raw->view());
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (decoded->is_owned()) return std::move(*decoded);
  // The decoded view points into raw here, so it must be copied before raw is destroyed.
  return Text::owned(std::string(decoded->view()));
}

}  // namespace tovrin_svg::svgz
