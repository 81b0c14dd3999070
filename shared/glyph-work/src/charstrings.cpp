#include "charstrings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace tovrin_glyph_work::cost::charstrings {
namespace charstrings_detail {

using tables::Table;

// The glyph names' string IDs of the standard encoding, by character code: an accented character
// of a CFF font names its two parts by these codes.
constexpr std::array<std::uint8_t, 256> STANDARD_ENCODING = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,
    13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,
    35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,
    57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,
    79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    0,   111, 112, 113, 114, 0,   115, 116, 117, 118, 119, 120, 121, 122, 0,   123, 0,   124, 125, 126, 127, 128,
    129, 130, 131, 0,   132, 133, 0,   134, 135, 136, 137, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   138, 0,   139, 0,   0,   0,   0,   140, 141, 142, 143, 0,   0,   0,   0,   0,   144,
    0,   0,   0,   145, 0,   0,   146, 147, 148, 149, 0,   0,   0,   0};

// FreeType's own limits: subroutines nest at most this deep, and the operand stack holds at most
// CFF2's 513 values, CFF's 48.
constexpr unsigned MAX_NESTING = 16;
constexpr std::size_t MAX_STACK = 513;
constexpr std::size_t CFF_STACK = 48;

// The string IDs an accented character can name its parts by: those of the standard encoding.
constexpr std::size_t STANDARD_STRINGS = 150;

struct Index {
  std::uint64_t at = 0;  // where the index starts in the table
  std::uint32_t count = 0;
  unsigned width = 0;  // of an offset
  std::uint64_t offsets = 0;
  std::uint64_t data = 0;  // the byte before the first object
  std::uint64_t end = 0;   // where the index ends

  static std::optional<Index> read(const Table& t, std::uint64_t at, bool cff2) {
    Index x;
    x.at = at;
    const unsigned head = cff2 ? 4 : 2;
    const auto count = cff2 ? t.u32(at) : std::optional<std::uint32_t>(t.u16(at));
    if (!count) return std::nullopt;
    x.count = *count;
    if (x.count == 0) {
      x.end = at + head;
      return x;
    }
    const auto width = t.sized(at + head, 1);
    if (!width || *width < 1 || *width > 4) return std::nullopt;
    x.width = *width;
    x.offsets = at + head + 1;
    x.data = x.offsets + (std::uint64_t(x.count) + 1) * x.width - 1;
    const auto last = t.sized(x.offsets + std::uint64_t(x.count) * x.width, x.width);
    if (!last || *last < 1) return std::nullopt;
    x.end = x.data + *last;
    if (x.end > t.size()) return std::nullopt;
    return x;
  }

  std::optional<std::string_view> entry(const Table& t, std::uint32_t i) const {
    if (i >= count) return std::nullopt;
    const auto from = t.sized(offsets + std::uint64_t(i) * width, width);
    const auto to = t.sized(offsets + (std::uint64_t(i) + 1) * width, width);
    if (!from || !to || *from < 1 || *to < *from || data + *to > end) return std::nullopt;
    return t.bytes(data + *from, *to - *from);
  }
};

// A DICT's operators with their last operands; escaped operators are 1200 + the second byte. Only
// the operators the walk reads are kept.
using Dict = std::map<unsigned, std::vector<double>>;

// charset, CharStrings, Private, Subrs, vsindex, vstore, CharstringType, FDArray, FDSelect.
bool kept(unsigned op) {
  return op == 15 || op == 17 || op == 18 || op == 19 || op == 22 || op == 24 || op == 1206 || op == 1236 || op == 1237;
}

// A DICT holds a few dozen operators (the Private DICTs of Debian's fonts 55 bytes at most). A longer
// one leaves the face's cost untold. FreeType parses a Private DICT again for each Font DICT naming
// it as it opens the face, so the Private DICTs it parses together are held to the same: 256 Font
// DICTs naming one of 16 KiB took it 47 ms to open, one of 1 MiB 3 s, and this many bytes under 1 ms.
constexpr std::uint64_t MAX_DICT_BYTES = 65'536;

// FreeType loads at open, as it reads each Font DICT, the whole Subrs INDEX of its Private DICT: an
// offset and a pointer for every subroutine, 16 bytes, again for every Font DICT naming that
// Private DICT. It loads the global subroutines once, and a CFF2 variation store's region indices
// (4 bytes each) for every data offset, shared or not. 256 Font DICTs naming one Private DICT of
// 65,535 empty subroutines cost it 196 ms and 257 MB; this many entries cost 16 MB and some 12 ms.
constexpr std::uint64_t MAX_OPEN_LOADS = 1'048'576;

std::optional<Dict> read_dict(std::string_view d) {
  Dict out;
  std::array<double, MAX_STACK> operands;
  std::size_t count = 0;
  const auto push = [&](double v) {
    if (count >= operands.size()) return false;
    operands[count++] = v;
    return true;
  };
  for (std::size_t i = 0; i < d.size();) {
    const auto b0 = std::uint8_t(d[i]);
    // Operators are the bytes up to 26, CFF2's vsindex (22), blend (23), vstore (24) and maxstack
    // (25) among them: each takes the operands before it, as in FreeType's parser.
    if (b0 <= 26) {
      unsigned op = b0;
      ++i;
      if (b0 == 12) {
        if (i >= d.size()) return std::nullopt;
        op = 1200 + std::uint8_t(d[i++]);
      }
      if (kept(op)) out[op].assign(operands.begin(), operands.begin() + std::ptrdiff_t(count));
      count = 0;
    } else if (b0 == 28 || b0 == 29) {
      const std::size_t n = b0 == 28 ? 2 : 4;
      if (i + 1 + n > d.size()) return std::nullopt;
      std::uint32_t v = 0;
      for (std::size_t k = 1; k <= n; ++k) v = (v << 8) | std::uint8_t(d[i + k]);
      if (!push(n == 2 ? double(std::int16_t(v)) : double(std::int32_t(v)))) return std::nullopt;
      i += 1 + n;
    } else if (b0 == 30) {
      // A real number, of nibbles up to an end nibble: its value matters to no offset.
      ++i;
      bool ended = false;
      while (i < d.size() && !ended) {
        const auto b = std::uint8_t(d[i++]);
        ended = (b >> 4) == 0xF || (b & 0xF) == 0xF;
      }
      if (!ended || !push(0)) return std::nullopt;
    } else if (b0 >= 32 && b0 <= 246) {
      if (!push(double(int(b0) - 139))) return std::nullopt;
      ++i;
    } else if (b0 >= 247 && b0 <= 254) {
      if (i + 1 >= d.size()) return std::nullopt;
      const int b1 = std::uint8_t(d[i + 1]);
      if (!push(b0 <= 250 ? double((b0 - 247) * 256 + b1 + 108) : double(-(b0 - 251) * 256 - b1 - 108)))
        return std::nullopt;
      i += 2;
    } else {
      ++i;  // reserved
    }
  }
  return out;
}

// A DICT read with a step for each of its bytes; none past MAX_DICT_BYTES or the steps.
std::optional<Dict> read_dict(std::string_view d, tables::Steps& steps) {
  if (d.size() > MAX_DICT_BYTES || !steps.take(d.size())) return std::nullopt;
  return read_dict(d);
}

std::optional<std::uint64_t> number(const Dict& d, unsigned op, std::size_t at = 0) {
  const auto it = d.find(op);
  if (it == d.end() || it->second.size() <= at) return std::nullopt;
  const double v = it->second[at];
  if (!(v >= 0) || v > double(UINT32_MAX)) return std::nullopt;
  return std::uint64_t(v);
}

// The entries FreeType loads of a subroutine INDEX: an offset and a pointer for each, and one more.
std::uint64_t loaded(const Index& subrs) { return subrs.count == 0 ? 0 : std::uint64_t(subrs.count) + 1; }

std::uint32_t bias(std::uint32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

struct Value {
  double v = 0;
  bool known = true;
};

class Walker final : public Program {
 public:
  Walker(Source& source, bool cff2)
      : table_(source, tag(cff2 ? "CFF2" : "CFF ")), cff2_(cff2), stack_limit_(cff2 ? MAX_STACK : CFF_STACK) {}

  // Every DICT's bytes are steps taken from `steps`; a Private DICT several Font DICTs name is read once.
  bool open(tables::Steps& steps) {
    const auto head = table_.bytes(0, cff2_ ? 5 : 4);
    if (!head) return false;
    std::string_view top;
    std::uint64_t after_top = 0;
    if (cff2_) {
      const std::uint64_t header = std::uint8_t((*head)[2]);
      const std::uint64_t length = tables::be16(*head, 3);
      const auto bytes = table_.bytes(header, length);
      if (!bytes) return false;
      top = *bytes;
      after_top = header + length;
    } else {
      const auto names = Index::read(table_, std::uint8_t((*head)[2]), false);
      if (!names) return false;
      const auto tops = Index::read(table_, names->end, false);
      if (!tops) return false;
      const auto first = tops->entry(table_, 0);
      if (!first) return false;
      top = *first;
      const auto strings = Index::read(table_, tops->end, false);
      if (!strings) return false;
      after_top = strings->end;
    }
    const auto global = Index::read(table_, after_top, cff2_);
    const auto dict = read_dict(top, steps);
    if (!global || !dict) return false;
    globals_ = *global;
    std::uint64_t loads = loaded(globals_);
    if (const auto type = number(*dict, 1206); type && *type != 2) return false;
    const auto at = number(*dict, 17);
    if (!at) return false;
    const auto glyphs = Index::read(table_, *at, cff2_);
    if (!glyphs) return false;
    charstrings_ = *glyphs;
    if (const auto fds = number(*dict, 1236)) {
      const auto array = Index::read(table_, *fds, cff2_);
      if (!array || array->count == 0 || array->count > 256) return false;
      Privates read;
      std::uint64_t parsed = 0;  // the Private DICTs' bytes FreeType parses, once a Font DICT
      for (std::uint32_t i = 0; i < array->count; ++i) {
        const auto fd = array->entry(table_, i);
        const auto fd_dict = fd ? read_dict(*fd, steps) : std::nullopt;
        if (!fd_dict) return false;
        parsed += number(*fd_dict, 18, 0).value_or(0);
        if (parsed > MAX_DICT_BYTES) return false;
        const auto priv = read_private(*fd_dict, steps, read);
        if (!priv) return false;
        loads += priv->subrs ? loaded(*priv->subrs) : 0;
        if (loads > MAX_OPEN_LOADS) return false;
        privates_.push_back(*priv);
      }
      if (const auto select = number(*dict, 1237)) select_ = *select;
    } else if (cff2_) {
      return false;
    } else {
      Privates read;
      const auto priv = read_private(*dict, steps, read);
      if (!priv) return false;
      loads += priv->subrs ? loaded(*priv->subrs) : 0;
      privates_.push_back(*priv);
    }
    if (!cff2_) charset_ = number(*dict, 15).value_or(0);
    if (cff2_) {
      if (const auto store = number(*dict, 24); store && !read_regions(*store + 2, steps, loads)) return false;
    }
    return loads <= MAX_OPEN_LOADS;
  }

  std::uint32_t glyph_count() const override { return charstrings_.count; }

  Cost glyph(std::uint32_t gid, const Budget& budget, tables::Steps& steps) override {
    Cost cost;
    Run run{budget, steps, cost};
    run_glyph(run, gid, false);
    return cost;
  }

 private:
  struct Private {
    std::optional<Index> subrs;
    std::uint32_t vsindex = 0;
  };
  struct Run {
    const Budget& budget;
    tables::Steps& steps;
    Cost& cost;
    bool over = false;
    bool take(std::uint64_t n = 1) {
      cost.operators = tables::plus(cost.operators, n);
      if (cost.operators > budget.operators || !steps.take(n)) {
        over = true;
        if (steps.left == 0 && cost.operators <= budget.operators) cost.known = false;
        return false;
      }
      return true;
    }
  };

  // The Private DICT a Font DICT names, read once for every Font DICT that names it; one that cannot
  // be read gives no subroutines. None when it is too long to read or the steps ran out.
  using Privates = std::map<std::pair<std::uint64_t, std::uint64_t>, Private>;  // by offset and length
  std::optional<Private> read_private(const Dict& dict, tables::Steps& steps, Privates& read) {
    const auto size = number(dict, 18, 0);
    const auto at = number(dict, 18, 1);
    if (!size || !at) return Private{};
    const auto [found, fresh] = read.try_emplace({*at, *size});
    if (!fresh) return found->second;
    if (*size > MAX_DICT_BYTES || !steps.take(*size)) return std::nullopt;
    Private& p = found->second;
    const auto bytes = table_.bytes(*at, *size);
    const auto priv = bytes ? read_dict(*bytes) : std::nullopt;
    if (!priv) return p;
    if (const auto subrs = number(*priv, 19)) p.subrs = Index::read(table_, *at + *subrs, cff2_);
    p.vsindex = std::uint32_t(number(*priv, 22).value_or(0));
    return p;
  }

  // The region count of each of the store's data, a step each, its region indices counted in `loads`;
  // false once they are past MAX_OPEN_LOADS or the steps.
  bool read_regions(std::uint64_t store, tables::Steps& steps, std::uint64_t& loads) {
    const auto count = table_.u16(store + 6);
    if (!count) return true;
    for (std::uint32_t i = 0; i < *count; ++i) {
      const auto at = table_.u32(store + 8 + 4 * std::uint64_t(i));
      const auto regions = at ? table_.u16(store + *at + 4) : std::nullopt;
      if (!regions) return true;
      loads += 1 + *regions;
      if (loads > MAX_OPEN_LOADS || !steps.take()) return false;
      regions_.push_back(*regions);
    }
    return true;
  }

  std::optional<std::uint32_t> fd_of(std::uint32_t gid) const {
    if (privates_.size() == 1 && !select_) return 0;
    if (!select_) return std::nullopt;
    const auto format = table_.sized(*select_, 1);
    if (!format) return std::nullopt;
    if (*format == 0) return table_.sized(*select_ + 1 + gid, 1);
    if (*format != 3 && *format != 4) return std::nullopt;
    const unsigned gw = *format == 3 ? 2 : 4;
    const unsigned fw = *format == 3 ? 1 : 2;
    const auto ranges = table_.sized(*select_ + 1, gw);
    if (!ranges) return std::nullopt;
    const std::uint64_t first = *select_ + 1 + gw;
    const std::uint64_t step = gw + fw;
    // The ranges are sorted by their first glyph: the last one that starts at or before it.
    std::uint64_t lo = 0;
    std::uint64_t hi = *ranges;
    while (lo < hi) {
      const std::uint64_t mid = (lo + hi) / 2;
      const auto start = table_.sized(first + mid * step, gw);
      if (!start) return std::nullopt;
      if (*start <= gid) lo = mid + 1;
      else hi = mid;
    }
    if (lo == 0) return std::nullopt;
    const auto sentinel = table_.sized(first + *ranges * step, gw);
    if (!sentinel || gid >= *sentinel) return std::nullopt;
    return table_.sized(first + (lo - 1) * step + gw, fw);
  }

  // The glyph of each standard string, from one walk of the charset, each entry read and each
  // glyph noted counted as a step: an accented glyph looks up two, and a face may hold tens of
  // thousands of such glyphs. The first glyph of a string is the one FreeType finds. False when the
  // steps ran out before the end.
  bool read_standard_glyphs(tables::Steps& steps) {
    standard_glyphs_.fill(0);
    const std::uint32_t n = charstrings_.count;
    if (charset_ == 0) {  // ISOAdobe: glyph = string ID
      for (std::uint32_t sid = 1; sid < STANDARD_STRINGS && sid < n; ++sid) standard_glyphs_[sid] = sid;
      return true;
    }
    if (charset_ < 3) return true;
    const auto format = table_.sized(charset_, 1);
    if (!format || *format > 2) return true;
    // Read a run of entries at a time: an entry a glyph, or a range of glyphs each.
    constexpr std::uint64_t RUN = 1024;
    const std::uint64_t width = *format == 0 ? 2 : *format == 1 ? 3 : 4;
    std::uint64_t at = charset_ + 1;
    std::uint32_t gid = 1;
    while (gid < n && at < table_.size()) {
      const std::uint64_t entries = std::min<std::uint64_t>(RUN, n - gid);
      const auto bytes = table_.bytes(at, std::min(table_.size() - at, entries * width));
      if (!bytes || bytes->size() < width) return true;
      for (std::uint64_t e = 0; gid < n && (e + 1) * width <= bytes->size(); ++e) {
        const std::uint32_t first = tables::be16(*bytes, e * width);
        std::uint32_t left = 0;
        if (*format == 1) left = std::uint8_t((*bytes)[e * width + 2]);
        if (*format == 2) left = tables::be16(*bytes, e * width + 2);
        // The range's glyphs whose strings are standard ones, fewer than STANDARD_STRINGS.
        const std::uint64_t low = std::max<std::uint64_t>(first, 1);
        const std::uint64_t high = std::min<std::uint64_t>(
            {std::uint64_t(first) + left, std::uint64_t(first) + (n - 1 - gid), STANDARD_STRINGS - 1});
        const std::uint64_t noted = high >= low ? high - low + 1 : 0;
        if (!steps.take(1 + noted)) return false;
        for (std::uint64_t sid = low; sid <= high; ++sid)
          if (standard_glyphs_[sid] == 0) standard_glyphs_[sid] = std::uint32_t(gid + (sid - first));
        gid = left + 1 > n - gid ? n : gid + left + 1;
      }
      at += (std::uint64_t(bytes->size()) / width) * width;
      if (bytes->size() < entries * width) break;
    }
    return true;
  }

  // The glyph a standard character code names, through the charset, as FreeType finds an accented
  // character's parts; the charset is read at the first such look-up. None with `known` false when
  // the steps ran out reading it.
  std::optional<std::uint32_t> glyph_of_code(double code, tables::Steps& steps, bool& known) {
    if (!standard_glyphs_read_) {
      if (!read_standard_glyphs(steps)) {
        known = false;
        return std::nullopt;
      }
      standard_glyphs_read_ = true;
    }
    if (!(code >= 0 && code < 256)) return std::nullopt;
    const std::uint32_t gid = standard_glyphs_[STANDARD_ENCODING[std::size_t(code)]];
    if (gid == 0) return std::nullopt;
    return gid;
  }

  void run_glyph(Run& run, std::uint32_t gid, bool part) {
    const auto code = charstrings_.entry(table_, gid);
    if (!code) return;
    const auto fd = fd_of(gid);
    const Private* priv = fd && *fd < privates_.size() ? &privates_[*fd] : nullptr;

    std::array<Value, MAX_STACK> stack;
    std::size_t count = 0;
    std::array<Value, 32> transient{};
    std::uint64_t stems = 0;
    std::uint32_t vsindex = priv != nullptr ? priv->vsindex : 0;
    struct Frame {
      std::string_view code;
      std::size_t at;
    };
    std::array<Frame, MAX_NESTING + 1> frames;
    std::size_t depth = 0;
    frames[0] = {*code, 0};

    const auto unknown = [&] {
      run.cost.known = false;
      run.over = true;
    };
    const auto pop = [&]() -> std::optional<Value> {
      if (count == 0) return std::nullopt;
      return stack[--count];
    };
    const auto push = [&](Value v) {
      if (count >= stack_limit_) return false;
      stack[count++] = v;
      return true;
    };
    const auto call = [&](const std::optional<Index>& subrs) {
      const auto index = pop();
      if (!index || subrs == std::nullopt) return false;
      if (!index->known) {
        unknown();
        return false;
      }
      const double at = index->v + bias(subrs->count);
      if (!(at >= 0 && at < subrs->count) || depth + 1 > MAX_NESTING) return false;
      const auto body = subrs->entry(table_, std::uint32_t(at));
      if (!body) return false;
      frames[++depth] = {*body, 0};
      return true;
    };

    while (!run.over) {
      Frame& f = frames[depth];
      if (f.at >= f.code.size()) {
        // The end of a subroutine returns from it, as CFF2's always do.
        if (depth == 0) return;
        --depth;
        continue;
      }
      if (!run.take()) return;
      const auto b0 = std::uint8_t(f.code[f.at++]);
      if (b0 == 28 || b0 >= 32) {
        double v = 0;
        if (b0 == 28 || b0 == 255) {
          const std::size_t n = b0 == 28 ? 2 : 4;
          if (f.at + n > f.code.size()) return;
          std::uint32_t raw = 0;
          for (std::size_t k = 0; k < n; ++k) raw = (raw << 8) | std::uint8_t(f.code[f.at + k]);
          v = n == 2 ? double(std::int16_t(raw)) : double(std::int32_t(raw)) / 65536.0;
          f.at += n;
        } else if (b0 <= 246) {
          v = int(b0) - 139;
        } else {
          if (f.at >= f.code.size()) return;
          const int b1 = std::uint8_t(f.code[f.at++]);
          v = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
        }
        if (!push({v, true})) return;
        continue;
      }
      switch (b0) {
        case 1:
        case 3:
        case 18:
        case 23:  // hstem vstem hstemhm vstemhm
          stems += count / 2;
          count = 0;
          break;
        case 19:
        case 20: {  // hintmask cntrmask: stems on the stack first, then the mask's bytes
          stems += count / 2;
          count = 0;
          const std::uint64_t bytes = (stems + 7) / 8;
          if (!run.take(bytes)) return;
          f.at = std::size_t(std::min<std::uint64_t>(f.code.size(), f.at + bytes));
          break;
        }
        case 10:
          if (!call(priv != nullptr ? priv->subrs : std::nullopt)) return;
          break;
        case 29:
          if (!call(globals_)) return;
          break;
        case 11:
          if (depth == 0) return;
          --depth;
          break;
        case 14:
          if (!cff2_ && count >= 4) {
            // An accented character: its base and accent glyphs are run too, neither accented itself.
            if (part) return;
            const Value accent = stack[count - 1];
            const Value base = stack[count - 2];
            if (!accent.known || !base.known) {
              unknown();
              return;
            }
            bool known = true;
            const auto b = glyph_of_code(base.v, run.steps, known);
            const auto a = glyph_of_code(accent.v, run.steps, known);
            if (!known) {
              unknown();
              return;
            }
            if (!b || !a) return;
            run_glyph(run, *b, true);
            if (!run.over) run_glyph(run, *a, true);
          }
          return;
        case 15: {  // vsindex
          const auto v = pop();
          if (!v || !v->known || !(v->v >= 0) || v->v >= double(regions_.size())) return;
          vsindex = std::uint32_t(v->v);
          break;
        }
        case 16: {  // blend: n values, each with a delta for every region, then n
          const auto n = pop();
          if (!n || !n->known || vsindex >= regions_.size()) return;
          const std::uint64_t regions = regions_[vsindex];
          if (!(n->v >= 0) || n->v > double(count)) return;
          const auto values = std::uint64_t(n->v);
          const std::uint64_t taken = values * (regions + 1);
          if (taken > count) return;
          // Every value it takes is read, the default ones written back: work even with no regions.
          if (!run.take(taken)) return;
          count -= std::size_t(taken);
          for (std::uint64_t k = 0; k < values; ++k) stack[count++] = {0, false};
          break;
        }
        case 12: {
          if (f.at >= f.code.size()) return;
          const auto b1 = std::uint8_t(f.code[f.at++]);
          if (!escape(b1, stack, count, transient, run)) return;
          break;
        }
        default:  // drawing operators take the whole stack, as do the reserved ones
          count = 0;
          break;
      }
    }
  }

  // An escaped operator; false when FreeType would end the glyph there, or when the budget is gone.
  bool escape(std::uint8_t op, std::array<Value, MAX_STACK>& s, std::size_t& n, std::array<Value, 32>& transient,
              Run& run) const {
    const auto need = [&](std::size_t k) { return n >= k; };
    const auto both = [](const Value& a, const Value& b, double v) { return Value{v, a.known && b.known}; };
    switch (op) {
      case 3:
      case 4:
      case 10:
      case 11:
      case 12:
      case 15:
      case 24: {  // and or add sub div eq mul
        if (!need(2)) return false;
        const Value b = s[--n];
        const Value a = s[n - 1];
        double v = 0;
        if (op == 3) v = (a.v != 0 && b.v != 0) ? 1 : 0;
        if (op == 4) v = (a.v != 0 || b.v != 0) ? 1 : 0;
        if (op == 10) v = a.v + b.v;
        if (op == 11) v = a.v - b.v;
        if (op == 12) v = b.v != 0 ? a.v / b.v : 0;
        if (op == 15) v = a.v == b.v ? 1 : 0;
        if (op == 24) v = a.v * b.v;
        s[n - 1] = both(a, b, v);
        return true;
      }
      case 5:
      case 9:
      case 14:
      case 26: {  // not abs neg sqrt
        if (!need(1)) return false;
        Value& a = s[n - 1];
        if (op == 5) a.v = a.v == 0 ? 1 : 0;
        if (op == 9) a.v = std::fabs(a.v);
        if (op == 14) a.v = -a.v;
        if (op == 26) a.v = a.v > 0 ? std::sqrt(a.v) : 0;
        return true;
      }
      case 18:  // drop
        if (!need(1)) return false;
        --n;
        return true;
      case 20: {  // put
        if (!need(2)) return false;
        const Value i = s[--n];
        const Value v = s[--n];
        if (i.known && i.v >= 0 && i.v < 32) transient[std::size_t(i.v)] = v;
        else
          for (auto& t : transient) t.known = false;
        return true;
      }
      case 21: {  // get
        if (!need(1)) return false;
        Value& i = s[n - 1];
        i = i.known && i.v >= 0 && i.v < 32 ? transient[std::size_t(i.v)] : Value{0, false};
        return true;
      }
      case 22: {  // ifelse
        if (!need(4)) return false;
        const Value v2 = s[--n];
        const Value v1 = s[--n];
        const Value s2 = s[--n];
        const Value s1 = s[n - 1];
        if (!v1.known || !v2.known) s[n - 1] = {0, false};
        else s[n - 1] = v1.v <= v2.v ? s1 : s2;
        return true;
      }
      case 23:  // random
        if (n >= stack_limit_) return false;
        s[n++] = {0, false};
        return true;
      case 27:  // dup
        if (!need(1) || n >= stack_limit_) return false;
        s[n] = s[n - 1];
        ++n;
        return true;
      case 28:  // exch
        if (!need(2)) return false;
        std::swap(s[n - 1], s[n - 2]);
        return true;
      case 29: {  // index
        if (!need(1)) return false;
        const Value i = s[n - 1];
        if (!i.known) {
          s[n - 1] = {0, false};
          return true;
        }
        const double k = i.v < 0 ? 0 : i.v;
        if (k + 1 >= double(n)) return false;
        s[n - 1] = s[n - 2 - std::size_t(k)];
        return true;
      }
      case 30: {  // roll
        if (!need(2)) return false;
        const Value j = s[--n];
        const Value k = s[--n];
        // Counted by the values it moves, as FreeType's own roll costs; values it cannot tell all
        // become unknown.
        if (!k.known || !j.known || !(k.v >= 0) || k.v > double(n)) {
          if (!run.take(n)) return false;
          for (std::size_t i = 0; i < n; ++i) s[i].known = false;
          return true;
        }
        const auto count = std::size_t(k.v);
        if (!run.take(count)) return false;
        if (count > 0) {
          const auto shift =
              std::size_t(((std::int64_t(j.v) % std::int64_t(count)) + std::int64_t(count)) % std::int64_t(count));
          std::rotate(s.begin() + std::ptrdiff_t(n - count), s.begin() + std::ptrdiff_t(n - shift),
                      s.begin() + std::ptrdiff_t(n));
        }
        return true;
      }
      default:  // flex and the reserved ones take the whole stack
        n = 0;
        return true;
    }
  }

  Table table_;
  bool cff2_;
  Index globals_;
  Index charstrings_;
  std::vector<Private> privates_;  // by Font DICT
  std::optional<std::uint64_t> select_;
  std::uint64_t charset_ = 0;
  std::vector<std::uint16_t> regions_;
  std::size_t stack_limit_;
  std::array<std::uint32_t, STANDARD_STRINGS> standard_glyphs_{};
  bool standard_glyphs_read_ = false;
};

}  // namespace charstrings_detail

std::unique_ptr<Program> Program::open(Source& source, bool cff2, tables::Steps& steps) {
  auto walker = std::make_unique<charstrings_detail::Walker>(source, cff2);
  if (!walker->open(steps)) return nullptr;
  return walker;
}

}  // namespace tovrin_glyph_work::cost::charstrings
