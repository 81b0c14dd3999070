#include "gui/images.hpp"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <jerror.h>
#include <jpeglib.h>

#include "gui/png.hpp"
#include "gui/work.hpp"
#include "tovrin_svg/draw.hpp"
#include "tovrin_svg/parse.hpp"

namespace gui {

namespace images {

namespace {

// The renderer's working memory for one picture: its own pixels and room for a few layers.
constexpr std::uint64_t SVG_MEMORY_FLOOR = 67'108'864;
// The decoder's own limit on a frame's components.
constexpr std::size_t JPEG_MAX_COMPONENTS = MAX_COMPONENTS;

std::expected<void, std::string> check_pixels(std::uint64_t w, std::uint64_t h, std::uint64_t max_pixels) {
  if (w == 0 || h == 0) return std::unexpected(std::string("the image has no pixels"));
  if (w * h > max_pixels) {
    return std::unexpected(fmt::format("the image is {} × {} pixels, more than the {} pixels allowed", w, h, max_pixels));
  }
  return {};
}

// A component of a JPEG's frame: its id and sampling factors.
struct JpegComponent {
  std::uint8_t id = 0;
  std::uint32_t h = 0;
  std::uint32_t v = 0;
};

// What a JPEG's markers say before any of its data is decoded.
struct JpegMarkers {
  std::array<std::uint32_t, 2> size{};
  std::uint64_t scans = 0;
  // The blocks of coefficients its scans go over, summed over the scans: each scan is a pass of the
  // decoder over the blocks of the components it holds.
  std::uint64_t scan_blocks = 0;
  // Whether the first frame's data is arithmetic-coded (SOF9 and on).
  bool arithmetic = false;
};

// The first frame's components, as the decoder takes them (it refuses more than it has room for).
struct JpegFrame {
  std::array<JpegComponent, JPEG_MAX_COMPONENTS> components{};
  std::size_t count = 0;
  std::uint32_t h_max = 0;
  std::uint32_t v_max = 0;
};

std::uint64_t jpeg_div_up(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The blocks the decoder goes over in a scan of these components: one component's own blocks, or
// the interleaved scan's MCUs of every component's blocks.
std::uint64_t jpeg_scan_blocks(const JpegFrame& f, std::array<std::uint32_t, 2> size,
                               std::span<const std::uint8_t> ids) {
  if (f.h_max == 0 || f.v_max == 0) return 0;
  std::uint64_t per_mcu = 0;
  const JpegComponent* one = nullptr;
  for (const std::uint8_t id : ids) {
    for (std::size_t c = 0; c < f.count; ++c) {
      if (f.components[c].id != id) continue;
      one = &f.components[c];
      per_mcu += std::uint64_t{one->h} * one->v;
      break;
    }
  }
  if (ids.size() == 1 && one != nullptr) {
    return jpeg_div_up(std::uint64_t{size[0]} * one->h, std::uint64_t{f.h_max} * 8) *
           jpeg_div_up(std::uint64_t{size[1]} * one->v, std::uint64_t{f.v_max} * 8);
  }
  return jpeg_div_up(size[0], std::uint64_t{f.h_max} * 8) * jpeg_div_up(size[1], std::uint64_t{f.v_max} * 8) * per_mcu;
}

std::uint32_t jpeg_be16(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}

bool jpeg_frame_marker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// The index of the next marker's first 0xFF after a scan's header at `p`: its coded data holds a
// 0xFF only before a stuffed 0x00, a restart marker or fill bytes.
std::size_t jpeg_after_scan(std::span<const std::uint8_t> b, std::size_t p) {
  const std::size_t n = b.size();
  while (p < n) {
    const void* found = std::memchr(b.data() + p, 0xFF, n - p);
    if (found == nullptr) return n;
    const std::size_t ff = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - b.data());
    std::size_t m = ff + 1;
    while (m < n && b[m] == 0xFF) ++m;
    if (m >= n) return n;
    if (b[m] != 0x00 && (b[m] < 0xD0 || b[m] > 0xD7)) return ff;
    p = m + 1;
  }
  return n;
}

// Walks the markers as the decoder reads them: to the frame's header alone, or with `scans` to the
// image's end, counting its scans. None when no frame header comes before the first scan.
std::optional<JpegMarkers> jpeg_markers(std::span<const std::uint8_t> b, bool scans) {
  const std::size_t n = b.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  JpegMarkers out;
  JpegFrame frame;
  bool framed = false;
  std::size_t p = 2;
  while (p < n) {
    if (b[p] != 0xFF) {
      // Stray bytes between segments: the decoder skips them to the next marker.
      const void* found = std::memchr(b.data() + p, 0xFF, n - p);
      if (found == nullptr) break;
      p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - b.data());
    }
    std::size_t m = p + 1;
    while (m < n && b[m] == 0xFF) ++m;
    if (m >= n) break;
    const std::uint8_t marker = b[m];
    p = m + 1;
    if (marker == 0xD9) break;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (p + 2 > n) break;
    const std::size_t length = jpeg_be16(b, p);
    if (length < 2) break;
    const std::size_t end = std::min(n, p + length);
    if (jpeg_frame_marker(marker) && length >= 8 && p + 7 <= n) {
      out.size = {jpeg_be16(b, p + 5), jpeg_be16(b, p + 3)};
      if (!scans) return out;
      if (!framed && p + 8 <= end && b[p + 7] <= JPEG_MAX_COMPONENTS) {
        for (std::size_t c = 0; c < b[p + 7] && p + 11 + c * 3 <= end; ++c) {
          const std::uint8_t factors = b[p + 9 + c * 3];
          frame.components[c] = {b[p + 8 + c * 3], std::uint32_t{factors} >> 4, std::uint32_t{factors} & 15U};
          frame.h_max = std::max(frame.h_max, frame.components[c].h);
          frame.v_max = std::max(frame.v_max, frame.components[c].v);
          frame.count = c + 1;
        }
      }
      if (!framed) out.arithmetic = marker >= 0xC9;
      framed = true;
    } else if (marker == 0xDA) {
      if (!framed) return std::nullopt;
      ++out.scans;
      if (!scans) return out;
      // Its components' ids, each followed by its tables' byte.
      if (p + 3 <= end) {
        std::array<std::uint8_t, JPEG_MAX_COMPONENTS> ids{};
        std::size_t held = 0;
        for (std::size_t c = 0; c < b[p + 2] && held < ids.size() && p + 4 + c * 2 <= end; ++c)
          ids[held++] = b[p + 3 + c * 2];
        out.scan_blocks += jpeg_scan_blocks(frame, out.size, std::span(ids.data(), held));
      }
      p = jpeg_after_scan(b, end);
      continue;
    }
    p = end;
  }
  if (!framed) return std::nullopt;
  return out;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // The decoder wanted more memory than it was allowed.
  bool memory;
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  // Past its memory, the decoder asks for a backing store it does not have.
  e->memory = cinfo->err->msg_code == JERR_NO_BACKING_STORE;
  std::longjmp(e->jump, 1);
}

// A warning means damaged data, which the decoder would go on through with made-up values: it ends
// the decode. Trace messages stay quiet.
void jpeg_warn(j_common_ptr cinfo, int level) {
  if (level < 0) jpeg_fail(cinfo);
}

// The decoder's own count, should it meet a scan the markers' walk did not.
void jpeg_scan_guard(j_common_ptr cinfo) {
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number < 0 || static_cast<std::uint64_t>(d->input_scan_number) <= MAX_JPEG_SCANS) return;
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::snprintf(e->message, sizeof e->message, "more than %llu scans", static_cast<unsigned long long>(MAX_JPEG_SCANS));
  std::longjmp(e->jump, 1);
}

// The cap's bytes: what the largest picture it lets through takes decoded, 4 bytes a pixel.
std::uint64_t cap_bytes(std::uint64_t max_pixels) { return max_pixels > UINT64_MAX / 4 ? UINT64_MAX : max_pixels * 4; }

std::uint64_t whole_mib(std::uint64_t bytes, bool up) {
  constexpr std::uint64_t MIB = 1ULL << 20;
  return up ? bytes / MIB + (bytes % MIB != 0 ? 1 : 0) : bytes / MIB;
}

// The blocks a picture of several scans may have its scans go over: as many passes as allowed over
// a grey picture of the cap's pixels.
std::uint64_t jpeg_scan_budget(std::uint64_t max_pixels) {
  const std::uint64_t blocks = max_pixels / 64;
  return blocks > UINT64_MAX / MAX_JPEG_PASSES ? UINT64_MAX : blocks * MAX_JPEG_PASSES;
}

// What the decoder keeps of a picture of several scans: every block of coefficients of every
// component, each component's rows and columns of blocks rounded up to its sampling factors.
std::uint64_t jpeg_coefficient_bytes(const jpeg_decompress_struct& cinfo) {
  std::uint64_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const auto up = [](std::uint64_t n, std::uint64_t to) { return to == 0 ? n : (n + to - 1) / to * to; };
    bytes += up(comp.width_in_blocks, static_cast<std::uint64_t>(comp.h_samp_factor)) *
             up(comp.height_in_blocks, static_cast<std::uint64_t>(comp.v_samp_factor)) * sizeof(JBLOCK);
  }
  return bytes;
}

// One picture's decode: everything the decoder's calls and their error handler touch, kept in
// memory so that the jump back from the handler finds each value as it was last stored.
struct JpegDecode {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  jpeg_progress_mgr progress{};
  std::span<const std::uint8_t> bytes;
  std::uint64_t memory = 0;
  unsigned divisor = 1;
  bool multiple_scans = false;
  Color32* pixels = nullptr;  // output_width × output_height of them
  JpegDecode() = default;
  JpegDecode(const JpegDecode&) = delete;
  JpegDecode& operator=(const JpegDecode&) = delete;
  ~JpegDecode() { jpeg_destroy_decompress(&cinfo); }
};

// The decoder's calls run in frames of their own, each holding nothing but `d`, which they do not
// change: a jump from the error handler leaves no local undefined and skips no destructor. False
// after a jump, its reason in `d.err`.

// Reads the header and works out the picture's output size at the scale.
bool jpeg_read_frame(JpegDecode& d) {
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_create_decompress(&d.cinfo);
  // Past it, the decoder asks for a backing store it does not have and fails.
  d.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(d.memory, LONG_MAX));
  d.cinfo.progress = &d.progress;
  jpeg_mem_src(&d.cinfo, d.bytes.data(), static_cast<unsigned long>(d.bytes.size()));
  jpeg_read_header(&d.cinfo, TRUE);
  d.cinfo.scale_num = 1;
  d.cinfo.scale_denom = d.divisor;
  const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&d.cinfo);
  d.multiple_scans = jpeg_has_multiple_scans(&d.cinfo) != 0;
  return true;
}

// Decodes every row into `d.pixels`, through a row of the decoder's own memory.
bool jpeg_read_pixels(JpegDecode& d) {
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_start_decompress(&d.cinfo);
  const std::size_t w = d.cinfo.output_width;
  const std::size_t channels = static_cast<std::size_t>(d.cinfo.output_components);
  const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
  JSAMPARRAY row = (*d.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(w * channels), 1);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    Color32* line = d.pixels + std::size_t{d.cinfo.output_scanline} * w;
    jpeg_read_scanlines(&d.cinfo, row, 1);
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = row[0] + x * channels;
      Color32 c{};
      if (cmyk) {
        // Adobe writes CMYK inverted: each channel already holds 255 minus the ink.
        const unsigned k = p[3];
        c = {static_cast<std::uint8_t>(p[0] * k / 255), static_cast<std::uint8_t>(p[1] * k / 255),
             static_cast<std::uint8_t>(p[2] * k / 255), 255};
      } else if (channels >= 3) {
        c = {p[0], p[1], p[2], 255};
      } else {
        c = {p[0], p[0], p[0], 255};
      }
      line[x] = c;
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  return true;
}

// What the decoder's jump says: it ran out of the memory allowed, or the picture is damaged.
std::string jpeg_failure(const JpegDecode& d) {
  return d.err.memory ? fmt::format("the picture needs more than the {} MB of memory allowed to decode",
                                    whole_mib(d.memory, false))
                      : fmt::format("not a readable JPEG image: {}", d.err.message);
}

bool decode_jpeg_raw(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels, unsigned divisor, ColorImage& out,
                     std::string& error) {
  // Counted before anything is decoded: the decoder passes over the whole picture again for each,
  // over the blocks of the components it holds, an arithmetic-coded block at a few times the cost.
  if (const auto walked = jpeg_markers(bytes, true)) {
    if (walked->scans > MAX_JPEG_SCANS) {
      error = fmt::format("the picture has {} scans, more than the {} allowed", walked->scans, MAX_JPEG_SCANS);
      return false;
    }
    const std::uint64_t budget = jpeg_scan_budget(max_pixels) / (walked->arithmetic ? JPEG_ARITHMETIC_COST : 1);
    if (walked->scans > 1 && walked->scan_blocks > budget) {
      error = fmt::format("the picture's {} {}scans go over {} blocks, more than the {} allowed", walked->scans,
                          walked->arithmetic ? "arithmetic-coded " : "", walked->scan_blocks, budget);
      return false;
    }
  }
  JpegDecode d;
  d.bytes = bytes;
  d.memory = cap_bytes(max_pixels);
  d.divisor = divisor;
  d.progress.progress_monitor = jpeg_scan_guard;
  d.cinfo.err = jpeg_std_error(&d.err.mgr);
  d.err.mgr.error_exit = jpeg_fail;
  d.err.mgr.emit_message = jpeg_warn;
  if (!jpeg_read_frame(d)) {
    error = jpeg_failure(d);
    return false;
  }
  if (auto ok = check_pixels(d.cinfo.output_width, d.cinfo.output_height, max_pixels); !ok) {
    error = ok.error();
    return false;
  }
  // A picture of several scans keeps every coefficient of the whole source, whatever the scale.
  if (const std::uint64_t coefficients = d.multiple_scans ? jpeg_coefficient_bytes(d.cinfo) : 0;
      coefficients > d.memory) {
    error = fmt::format("the picture needs {} MB of memory to decode, more than the {} MB allowed",
                        whole_mib(coefficients, true), whole_mib(d.memory, false));
    return false;
  }
  out.size = {d.cinfo.output_width, d.cinfo.output_height};
  out.pixels.resize(out.size[0] * out.size[1]);
  d.pixels = out.pixels.data();
  if (!jpeg_read_pixels(d)) {
    error = jpeg_failure(d);
    return false;
  }
  return true;
}

// Width and height from the header alone; none when it can't be read.
std::optional<std::array<std::uint32_t, 2>> jpeg_header_size(std::span<const std::uint8_t> bytes) {
  const auto walked = jpeg_markers(bytes, false);
  if (!walked) return std::nullopt;
  return walked->size;
}

std::expected<ColorImage, std::string> decode_svg(std::span<const std::uint8_t> bytes, std::array<std::uint32_t, 2> size,
                                                  std::uint64_t max_pixels) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto tree = tovrin_svg::tree::parse(text, {}, {});
  if (!tree) return std::unexpected(fmt::format("not a drawable SVG image: {}", tree.error().to_string()));
  if (!(tree->width > 0.0) || !(tree->height > 0.0)) return std::unexpected(std::string("the SVG image has no size"));
  std::uint64_t w = size[0];
  std::uint64_t h = size[1];
  if (w == 0 || h == 0) {
    w = static_cast<std::uint64_t>(std::ceil(std::min(tree->width, 1e9)));
    h = static_cast<std::uint64_t>(std::ceil(std::min(tree->height, 1e9)));
  }
  if (auto ok = check_pixels(w, h, max_pixels); !ok) return std::unexpected(ok.error());
  const auto fit = tovrin_svg::tree::Transform::scale(static_cast<double>(w) / tree->width, static_cast<double>(h) / tree->height);
  auto pix = tovrin_svg::tree::draw::render(*tree, fit, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 0,
                                            std::max(SVG_MEMORY_FLOOR, max_pixels * 16));
  if (!pix) return std::unexpected(fmt::format("the SVG image cannot be drawn: {}", pix.error()));
  ColorImage img;
  img.size = {pix->width, pix->height};
  img.pixels.resize(img.size[0] * img.size[1]);
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    const std::uint8_t* p = pix->pixels.data() + i * 4;
    img.pixels[i] = {p[0], p[1], p[2], p[3]};
  }
  return img;
}

// A registered picture's header: a JPEG's size, none for anything else.
struct Header {
  std::optional<std::array<std::uint32_t, 2>> jpeg;
};

// What a job decoded away from the frame, from which bytes.
struct Decoded {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::expected<ColorImage, std::string> image;
};

struct Store {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> bytes;
  std::map<std::string, std::expected<std::shared_ptr<const Loaded>, std::string>, std::less<>> loaded;
  // By the same keys as `loaded`: none while the job runs, then what it decoded.
  std::map<std::string, std::optional<Decoded>, std::less<>> off_frame;
  // By name: what the off-frame loads read of the bytes before handing them to a job.
  std::map<std::string, Header, std::less<>> headers;
  std::uint64_t max_pixels = DEFAULT_MAX_PIXELS;
  std::uint64_t decodes = 0;
  // Where pictures from elsewhere decode: a queue of the context's executor, taken with the first.
  std::shared_ptr<work::Executor> executor;
  std::optional<work::Queue> queue;
};
struct StoreSlot {
  std::shared_ptr<Store> store = std::make_shared<Store>();
};
const Id STORE_ID = Id::make("gui::images");

std::shared_ptr<Store> store_of(const Context& ctx) {
  return ctx.data_mut([](IdTypeMap& d) { return d.get_temp_mut_or_default<StoreSlot>(STORE_ID).store; });
}

void drop_decoded(Store& s, std::string_view uri) {
  for (auto it = s.loaded.lower_bound(uri); it != s.loaded.end() && it->first.starts_with(uri);) {
    it = s.loaded.erase(it);
  }
  for (auto it = s.off_frame.lower_bound(uri); it != s.off_frame.end() && it->first.starts_with(uri);) {
    it = s.off_frame.erase(it);
  }
  if (auto h = s.headers.find(uri); h != s.headers.end()) s.headers.erase(h);
}

// The bytes registered under the name.
std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string> registered_bytes(Store& s,
                                                                                              std::string_view uri) {
  std::lock_guard lock(s.mutex);
  auto it = s.bytes.find(uri);
  if (it == s.bytes.end()) return std::unexpected(fmt::format("{}: no such image", uri));
  return it->second;
}

// A picture's decode as the "pictures" queue holds it. Dropped unrun (past the queue's bound of what
// waits, or with the queue closed), it takes away the picture's mark of a decode under way, so that
// the next ask for the picture asks anew rather than wait for ever.
template <class Run>
class Decode {
 public:
  Decode(std::weak_ptr<Store> store, std::string key, Run run)
      : store_(std::move(store)), key_(std::move(key)), run_(std::move(run)) {}
  Decode(Decode&& other) noexcept
      : store_(std::move(other.store_)),
        key_(std::move(other.key_)),
        run_(std::move(other.run_)),
        unrun_(std::exchange(other.unrun_, false)) {}
  Decode& operator=(Decode&&) = delete;
  ~Decode() {
    if (!unrun_) return;
    if (const auto s = store_.lock()) {
      std::lock_guard lock(s->mutex);
      if (auto o = s->off_frame.find(key_); o != s->off_frame.end() && !o->second) s->off_frame.erase(o);
    }
  }
  void operator()() {
    unrun_ = false;
    run_();
  }

 private:
  std::weak_ptr<Store> store_;
  std::string key_;
  Run run_;
  bool unrun_ = true;
};

// The texture of a decoded image, or its refusal, as the cache keeps them.
std::expected<std::shared_ptr<const Loaded>, std::string> loaded_of(const Context& ctx, const std::string& key,
                                                                    std::expected<ColorImage, std::string> image) {
  if (!image) return std::unexpected(std::move(image.error()));
  const Vec2 size{static_cast<float>(image->size[0]), static_cast<float>(image->size[1])};
  auto tex = ctx.load_texture(key, std::make_shared<const ColorImage>(std::move(*image)), {});
  return std::make_shared<const Loaded>(Loaded{std::move(tex), size});
}

// A job's decode: the picture or its refusal in words, also where the decoding threw, so that
// nobody waits for it for ever.
std::expected<ColorImage, std::string> decoded_on_a_job(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                                        bool jpeg, unsigned divisor, std::uint64_t max_pixels) {
  try {
    if (!jpeg) {
      auto image = decode(bytes, name, {0, 0}, max_pixels);
      if (!image) return std::unexpected(fmt::format("{}: {}", name, image.error()));
      return image;
    }
    ColorImage img;
    std::string error;
    if (!decode_jpeg_raw(bytes, max_pixels, divisor, img, error))
      return std::unexpected(fmt::format("{}: {}", name, error));
    return img;
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("{}: the picture could not be decoded: {}", name, e.what()));
  } catch (...) {
    return std::unexpected(fmt::format("{}: the picture could not be decoded", name));
  }
}

}  // namespace

Format sniff(std::span<const std::uint8_t> b, std::string_view uri) {
  static constexpr std::uint8_t PNG_SIG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= 8 && std::equal(std::begin(PNG_SIG), std::end(PNG_SIG), b.begin())) return Format::Png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
  std::string_view text(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 512));
  const auto start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (start != std::string_view::npos && (text.substr(start).starts_with("<?xml") || text.substr(start).starts_with("<svg"))) {
    return Format::Svg;
  }
  if (b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B && uri.ends_with(".svgz")) return Format::Svg;
  if (uri.ends_with(".svg")) return Format::Svg;
  return Format::Unknown;
}

std::expected<ColorImage, std::string> decode(std::span<const std::uint8_t> bytes, std::string_view uri,
                                              std::array<std::uint32_t, 2> svg_size, std::uint64_t max_pixels) {
  switch (sniff(bytes, uri)) {
    case Format::Png: return png::premultiplied(png::decode_straight(bytes, max_pixels));
    case Format::Jpeg: {
      ColorImage img;
      std::string error;
      if (!decode_jpeg_raw(bytes, max_pixels, 1, img, error)) return std::unexpected(error);
      return img;
    }
    case Format::Svg: return decode_svg(bytes, svg_size, max_pixels);
    case Format::Unknown: break;
  }
  return std::unexpected(std::string("the image is neither PNG, JPEG nor SVG"));
}

void include_bytes(const Context& ctx, std::string uri, std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  auto s = store_of(ctx);
  std::lock_guard lock(s->mutex);
  auto& slot = s->bytes[uri];
  if (slot != bytes) drop_decoded(*s, uri);
  slot = std::move(bytes);
}

void forget(const Context& ctx, std::string_view uri) {
  auto s = store_of(ctx);
  std::lock_guard lock(s->mutex);
  if (auto it = s->bytes.find(uri); it != s->bytes.end()) s->bytes.erase(it);
  drop_decoded(*s, uri);
}

void set_max_pixels(const Context& ctx, std::uint64_t max_pixels) {
  auto s = store_of(ctx);
  std::lock_guard lock(s->mutex);
  s->max_pixels = max_pixels;
}

std::uint64_t decode_count(const Context& ctx) {
  auto s = store_of(ctx);
  std::lock_guard lock(s->mutex);
  return s->decodes;
}

std::uint32_t jpeg_divisor(std::array<std::uint32_t, 2> source, std::array<std::uint32_t, 2> target) {
  for (const std::uint32_t d : {8U, 4U, 2U}) {
    const std::uint64_t w = (std::uint64_t{source[0]} + d - 1) / d;
    const std::uint64_t h = (std::uint64_t{source[1]} + d - 1) / d;
    if (w >= target[0] && h >= target[1]) return d;
  }
  return 1;
}

std::expected<std::shared_ptr<const Loaded>, std::string> load_covering(const Context& ctx, std::string_view uri,
                                                                        std::array<std::uint32_t, 2> target) {
  auto s = store_of(ctx);
  auto registered = registered_bytes(*s, uri);
  if (!registered) return std::unexpected(std::move(registered.error()));
  const std::shared_ptr<const std::vector<std::uint8_t>> bytes = std::move(*registered);
  const auto source =
      uri.starts_with(BYTES_SCHEME) && sniff(*bytes, uri) == Format::Jpeg ? jpeg_header_size(*bytes) : std::nullopt;
  if (!source) return load(ctx, uri);
  const std::uint32_t divisor = jpeg_divisor(*source, target);
  if (divisor == 1) return load(ctx, uri);
  // The key starts with the name, so forgetting or replacing the bytes drops every size.
  const std::string key = fmt::format("{}@1/{}", uri, divisor);
  std::uint64_t max_pixels = 0;
  {
    std::lock_guard lock(s->mutex);
    if (auto l = s->loaded.find(key); l != s->loaded.end()) return l->second;
    max_pixels = s->max_pixels;
  }
  ColorImage img;
  std::string error;
  std::expected<std::shared_ptr<const Loaded>, std::string> result;
  if (decode_jpeg_raw(*bytes, max_pixels, divisor, img, error)) {
    const Vec2 size{static_cast<float>(img.size[0]), static_cast<float>(img.size[1])};
    auto tex = ctx.load_texture(key, std::make_shared<const ColorImage>(std::move(img)), {});
    result = std::make_shared<const Loaded>(Loaded{std::move(tex), size});
  } else {
    result = std::unexpected(fmt::format("{}: {}", uri, error));
  }
  std::lock_guard lock(s->mutex);
  ++s->decodes;
  if (auto it = s->bytes.find(uri); it != s->bytes.end() && it->second == bytes) s->loaded.insert_or_assign(key, result);
  return result;
}

std::optional<std::expected<std::shared_ptr<const Loaded>, std::string>> load_covering_off_frame(
    const Context& ctx, std::string_view uri, std::array<std::uint32_t, 2> target) {
  if (!uri.starts_with(BYTES_SCHEME)) return std::unexpected(fmt::format("{}: only bytes:// images are loaded", uri));
  auto s = store_of(ctx);
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::optional<Header> header;
  {
    std::lock_guard lock(s->mutex);
    auto it = s->bytes.find(uri);
    if (it == s->bytes.end()) return std::unexpected(fmt::format("{}: no such image", uri));
    bytes = it->second;
    if (auto h = s->headers.find(uri); h != s->headers.end()) header = h->second;
  }
  if (!header) {
    // Once a name: a walk of the header's markers, no decode.
    header = Header{};
    if (sniff(*bytes, uri) == Format::Jpeg) header->jpeg = jpeg_header_size(*bytes);
    std::lock_guard lock(s->mutex);
    if (auto b = s->bytes.find(uri); b != s->bytes.end() && b->second == bytes)
      s->headers.insert_or_assign(std::string(uri), *header);
  }
  const std::uint32_t divisor = header->jpeg ? jpeg_divisor(*header->jpeg, target) : 1;
  // Built in kept storage: a cache hit, every frame's case, allocates nothing. At its own size the
  // picture shares the plain load's entry.
  thread_local std::string key;
  key.assign(uri);
  if (divisor != 1) fmt::format_to(std::back_inserter(key), "@1/{}", divisor);
  std::uint64_t max_pixels = 0;
  std::optional<Decoded> done;
  {
    std::lock_guard lock(s->mutex);
    if (auto l = s->loaded.find(key); l != s->loaded.end()) return l->second;
    if (auto o = s->off_frame.find(key); o != s->off_frame.end()) {
      if (!o->second) return std::nullopt;
      done = std::move(o->second);
      s->off_frame.erase(o);
    } else {
      s->off_frame.emplace(key, std::nullopt);
      max_pixels = s->max_pixels;
    }
  }
  if (done) {
    // The texture is made on this thread; bytes replaced since the job ended make the result stale.
    auto result = loaded_of(ctx, key, std::move(done->image));
    std::lock_guard lock(s->mutex);
    if (auto b = s->bytes.find(uri); b != s->bytes.end() && b->second == done->bytes)
      s->loaded.insert_or_assign(key, result);
    return result;
  }
  // The queue is made once, and stays as long as the store.
  const work::Queue* queue = nullptr;
  std::shared_ptr<work::Executor> executor;
  {
    auto given = work::executor(ctx);
    std::lock_guard lock(s->mutex);
    if (!s->queue) {
      s->executor = std::move(given);
      // What was asked last is what the window shows: it decodes first.
      s->queue.emplace(s->executor->queue(
          {.name = "pictures", .limit = 2, .order = work::Order::NewestFirst, .max_waiting = MAX_WAITING_DECODES}));
    }
    queue = &*s->queue;
    executor = s->executor;
  }
  auto job = [store = std::weak_ptr<Store>(s), executor, bytes, name = std::string(uri), key = key,
              jpeg = header->jpeg.has_value(), divisor, max_pixels] {
    Decoded done{bytes, decoded_on_a_job(*bytes, name, jpeg, divisor, max_pixels)};
    if (auto kept = store.lock()) {
      std::lock_guard lock(kept->mutex);
      ++kept->decodes;
      // Forgotten or replaced meanwhile: nobody waits for this any more.
      const auto b = kept->bytes.find(name);
      const auto o = kept->off_frame.find(key);
      if (b != kept->bytes.end() && b->second == bytes && o != kept->off_frame.end() && !o->second)
        o->second = std::move(done);
    }
    executor->post();
  };
  // A queue that takes no more (the context is going) leaves the name undecoded too.
  (void)queue->submit(Decode(std::weak_ptr<Store>(s), key, std::move(job)));
  return std::nullopt;
}

std::expected<std::shared_ptr<const Loaded>, std::string> load(const Context& ctx, std::string_view uri, Vec2 size_hint) {
  if (!uri.starts_with(BYTES_SCHEME)) return std::unexpected(fmt::format("{}: only bytes:// images are loaded", uri));
  auto s = store_of(ctx);
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::uint64_t max_pixels = 0;
  std::string key;
  {
    std::lock_guard lock(s->mutex);
    auto it = s->bytes.find(uri);
    if (it == s->bytes.end()) return std::unexpected(fmt::format("{}: no such image", uri));
    bytes = it->second;
    max_pixels = s->max_pixels;
    // Pixel images decode once whatever their size; an SVG once per drawn size.
    std::array<std::uint32_t, 2> px{0, 0};
    if (sniff(*bytes, uri) == Format::Svg && size_hint.x > 0.0F && size_hint.y > 0.0F) {
      const float ppp = ctx.pixels_per_point();
      px = {static_cast<std::uint32_t>(std::ceil(std::min(size_hint.x * ppp, 1e6F))),
            static_cast<std::uint32_t>(std::ceil(std::min(size_hint.y * ppp, 1e6F)))};
    }
    // Built in kept storage: a cache hit, every frame's case, allocates nothing.
    thread_local std::string lookup;
    lookup.assign(uri);
    if (px[0] != 0) fmt::format_to(std::back_inserter(lookup), "#{}x{}", px[0], px[1]);
    if (auto l = s->loaded.find(lookup); l != s->loaded.end()) return l->second;
    key = lookup;
  }
  std::array<std::uint32_t, 2> px{0, 0};
  if (auto hash = key.find('#', uri.size()); hash != std::string::npos) {
    std::sscanf(key.c_str() + hash + 1, "%ux%u", &px[0], &px[1]);
  }
  auto img = decode(*bytes, uri, px, max_pixels);
  std::expected<std::shared_ptr<const Loaded>, std::string> result;
  if (img) {
    const Vec2 size{static_cast<float>(img->size[0]), static_cast<float>(img->size[1])};
    auto tex = ctx.load_texture(std::string(uri), std::make_shared<const ColorImage>(std::move(*img)), {});
    result = std::make_shared<const Loaded>(Loaded{std::move(tex), size});
  } else {
    result = std::unexpected(fmt::format("{}: {}", uri, img.error()));
  }
  std::lock_guard lock(s->mutex);
  ++s->decodes;
  // Bytes replaced while decoding make this result stale: keep it out of the cache.
  if (auto it = s->bytes.find(uri); it != s->bytes.end() && it->second == bytes) s->loaded.insert_or_assign(key, result);
  return result;
}

}  // namespace images

void paint_image(const Ui& ui, std::string_view uri, Rect rect, Color32 tint) {
  if (!ui.is_visible()) return;
  auto loaded = images::load(ui.ctx(), uri, rect.size());
  if (!loaded) {
    const Stroke s{1.0F, ui.visuals().weak_text_color()};
    ui.painter().rect_stroke(rect, {}, s, StrokeKind::Inside);
    ui.painter().line_segment(rect.min, rect.max, s);
    ui.painter().line_segment({rect.min.x, rect.max.y}, {rect.max.x, rect.min.y}, s);
    return;
  }
  ui.painter().image((*loaded)->texture.id(), rect, Rect{{0, 0}, {1, 1}}, tint);
}

Response Image::ui(Ui& ui) && {
  Vec2 s{};
  if (size) {
    s = *size;
  } else if (texture) {
    s = texture->size;
  } else if (auto loaded = images::load(ui.ctx(), uri); loaded) {
    s = (*loaded)->size / ui.ctx().pixels_per_point();
  } else {
    s = {ui.spacing().interact_size.y, ui.spacing().interact_size.y};
  }
  if (max_width && s.x > *max_width && s.x > 0.0F) s = s * (*max_width / s.x);
  auto [rect, response] = ui.allocate_exact_size(s, sense);
  if (!texture) {
    paint_image(ui, uri, rect, tint);
  } else if (ui.is_visible()) {
    ui.painter().image(texture->id, rect, Rect{{0, 0}, {1, 1}}, tint);
  }
  return response;
}

}  // namespace gui
