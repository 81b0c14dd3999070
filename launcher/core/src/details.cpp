/*
 * Holds the descriptive texts for twenty apps as compile-time tables, looks them up by id, and
 * reads the size of a JPEG image from its raw bytes. The Feature and Shot arrays come first and
 * feed TABLE, which joins them to a tagline, a longer text and a platform line; the two details
 * functions hand out access to TABLE itself, so no entry is built or copied at run time. Icons
 * come from a separate generated list with its own lookup. The JPEG reader shares nothing with the
 * tables and keeps no state between calls.
 */
#include "palevo_launcher_core/details.hpp"

#include <algorithm>
#include <array>

#include "app_icons.hpp"

namespace palevo_launcher_core::details {
namespace {

// Both platform lines are finished text, not lists to be split. They must stand above TABLE, which
// names them in its constant initializer.
constexpr std::string_view ALL_PLATFORMS = "macOS, Windows, Linux, FreeBSD, web";
// Differs from ALL_PLATFORMS only in saying BSD where that one says FreeBSD; the scribbo, slidra
// and tabulo entries use it.
constexpr std::string_view BSD_PLATFORMS = "macOS, Windows, Linux, BSD, web";

// Each Feature pairs a short title with one full sentence. The array length is deduced from the
// initializer, so a row can be added or removed here without touching TABLE.
constexpr Feature LUMETTO_FEATURES[] = {
    {"Native GPU canvas", "No Electron and no web view: a fast native compositor."},
    {"Real layered files", "Opens and saves layered PSD and PSB documents."},
    {"Non-destructive editing", "Adjustment layers, live-preview filters, smart objects and layer styles."},
    {"On-device selection", "Subject and object selection and mask refinement run locally."},
    {"Serious color", "8-, 16- and 32-bit RGB, CMYK, Lab and Grayscale, with ICC color management and soft proofing."},
};
// Each Shot pairs a short key with a caption. Keys are unique only within one app: "hero", for
// example, occurs for glimmar, fexlo, scribbo and tabulo, so a key identifies a picture only
// together with the app id.
constexpr Shot LUMETTO_SHOTS[] = {{"demo", "Curves and type layers"},
                                  {"adjustments", "Levels with a live histogram"},
                                  {"layer-styles", "Layer styles on live type"},
                                  {"masks", "Selections and masked adjustments"}};

constexpr Feature NODRIC_FEATURES[] = {
    {"Familiar tools", "Pen, shape builder, direct selection and the panels you expect, where you expect them."},
    {"Editable effects", "Drop shadows, glows and warps stay live and editable on every object."},
    {"Exact booleans", "Pathfinder operations computed exactly, without stray slivers."},
    {"Live blends", "Blend shapes and colors along a path and keep adjusting them."},
    {"Open formats", "Reads and writes SVG and PDF, and opens AI files that carry PDF content."},
    {"Artboards", "Many artboards per document, exported together or one by one."},
};
// Keys are lower-case words without spaces or file extension, while the caption carries the
// readable wording. Changing a caption is a text edit; changing a key changes what the shot is
// identified by.
constexpr Shot NODRIC_SHOTS[] = {{"neon", "The Neon Drive poster"},
                                 {"ribbons", "Live blends"},
                                 {"sheet", "A feature sheet and the Layers panel"},
                                 {"bezier", "Pathfinder and exact booleans"}};

constexpr Feature CINVARA_FEATURES[] = {
    {"Timeline editing", "Ripple, roll, slip and slide edits on a multi-track timeline."},
    {"Color workspace", "Wheels, curves and scopes in a workspace made for grading."},
    {"Sound mixing", "Clip and track mixing with effects and loudness metering."},
    {"Keyframes", "Animate any effect parameter in Effect Controls."},
    {"Proxy workflow", "Edit heavy footage smoothly with generated proxies."},
    {"Native playback", "GPU-accelerated decoding and playback, no web view."},
};
constexpr Shot CINVARA_SHOTS[] = {{"color", "The Color workspace, with scopes"},
                                  {"assembly", "The Assembly workspace"},
                                  {"keyframes", "Keyframes in Effect Controls"}};

constexpr Feature GLIMMAR_FEATURES[] = {
    {"Raw development", "Develops raw files from hundreds of cameras on your own machine."},
    {"Library", "Folders, collections, ratings and keywords for large photo libraries."},
    {"Tone curve", "Parametric and point curves per channel."},
    {"Color grading", "Shadow, midtone and highlight wheels with blending and balance."},
    {"Masks", "Radial, linear, brush and sky masks that combine freely."},
    {"Non-destructive", "Edits are stored apart from your originals, which are never changed."},
};
constexpr Shot GLIMMAR_SHOTS[] = {{"hero", "The Edit view"},
                                  {"curve", "The tone curve"},
                                  {"grading", "Color grading wheels"},
                                  {"masking", "A radial mask over a sky mask"}};

// There is no matching shot array for this app, so its TABLE entry passes {} in that place. The
// same holds for motrel, diagrel, surfino, pigmora, omnivo, vinelo, brontel and postiva.
constexpr Feature FOLIVO_FEATURES[] = {
    {"Fast reading", "Opens large PDFs instantly, with thumbnails and outlines."},
    {"Organize pages", "Reorder, rotate, insert, extract and merge pages."},
    {"Annotate", "Highlights, notes, stamps and freehand drawing."},
    {"Fill and sign", "Fill in forms and sign documents."},
    {"Protect", "Encrypt documents and set permissions."},
    {"Redact", "Remove sensitive text and images for good."},
};

constexpr Feature FEXLO_FEATURES[] = {
    {"Compositions", "Layered compositions with precomps, masks and track mattes."},
    {"Graph Editor", "Shape the speed and value of every animated property."},
    {"Effects", "Particles, blurs, distortions and color effects, all keyframable."},
    {"3D layers", "Cameras and lights in a true 3D space."},
    {"Expressions", "Link properties together with small scripts."},
    {"Render queue", "Render many compositions to many formats in one go."},
};
constexpr Shot FEXLO_SHOTS[] = {{"hero", "An animated composition"},
                                {"graph", "The Graph Editor"},
                                {"effects", "Particles and Effect Controls"},
                                {"3d", "3D layers with cameras and lights"}};

constexpr Feature MOTREL_FEATURES[] = {
    {"Timeline", "Frames, layers and tweens on a timeline you know."},
    {"Vector drawing", "Brushes and shapes that stay crisp at any size."},
    {"Symbols", "Reusable symbols with their own timelines."},
    {"Onion skinning", "See neighbouring frames while you draw."},
    {"Bones", "Rig characters with bones and inverse kinematics."},
    {"Export", "Export video, GIF, SVG animation and sprite sheets."},
};

constexpr Feature PLANDOR_FEATURES[] = {
    {"Master pages", "Shared layouts for consistent documents."},
    {"Threaded text", "Stories flow through linked frames across pages."},
    {"Typography", "OpenType features, styles and fine-grained spacing."},
    {"Spreads", "Design facing pages as one spread."},
    {"Print ready", "Bleed, slug, preflight and PDF/X export."},
    {"Styles", "Paragraph, character and object styles."},
};
// A single shot still needs the outer braces, because the entry expects an array and not one Shot.
constexpr Shot PLANDOR_SHOTS[] = {{"spread", "A magazine spread with a threaded story"}};

constexpr Feature DIAGREL_FEATURES[] = {
    {"Frames and layout", "Frames with constraints and auto layout."},
    {"Components", "Components with variants and overrides."},
    {"Prototyping", "Link screens with interactions and transitions."},
    {"Vector editing", "Vector networks and boolean groups."},
    {"Design tokens", "Shared colors, text styles and effects."},
    {"Inspect", "Measurements and exportable assets for developers."},
};

constexpr Feature SCRIBBO_FEATURES[] = {
    {"Familiar ribbon", "Home, Insert, Design, Layout and Review tabs where you expect them."},
    {"Track Changes", "Review edits and comments with your co-authors."},
    {"Styles and themes", "Consistent documents with styles and design themes."},
    {"Navigation pane", "Jump between headings and reorganize by dragging."},
    {"Open formats", "Reads and writes DOCX and ODT."},
    {"Offline", "Everything works without a network connection."},
};
constexpr Shot SCRIBBO_SHOTS[] = {{"hero", "The Home tab and the Navigation pane"},
                                  {"review", "Track Changes and comments"},
                                  {"design", "The Design tab"},
                                  {"layout", "The Layout tab"}};

// Lists differ in length from app to app: four rows here, six in many others and two for surfino
// and pigmora. Code that reads them has to use the actual size.
constexpr Feature SONVEL_FEATURES[] = {
    {"Recording", "Multi-track recording with low latency."},
    {"Editing", "Clip editing with fades, crossfades and elastic time."},
    {"Mixing", "A full mixer with sends, buses and plug-ins."},
    {"Automation", "Write and edit automation for any parameter."},
};
constexpr Shot SONVEL_SHOTS[] = {{"edit", "The Edit window with a nine-track session"},
                                 {"mix", "The Mix window"},
                                 {"automation", "Automation and memory locations"},
                                 {"score", "The Score Editor"}};

constexpr Feature SLIDRA_FEATURES[] = {
    {"Slide editing", "Layouts, placeholders and sections."},
    {"Shapes", "Shape formatting with fills, outlines and effects."},
    {"Slide sorter", "Reorder and group slides at a glance."},
    {"Presenter view", "Notes, timer and the next slide while you present."},
    {"Transitions", "Transitions and animations for slides and objects."},
    {"Open formats", "Reads and writes PPTX and ODP."},
};
constexpr Shot SLIDRA_SHOTS[] = {{"editor", "Editing a slide, with sections and notes"},
                                 {"shape", "The Shape Format tab"},
                                 {"sorter", "The slide sorter"},
                                 {"format", "The Format Shape pane"}};

constexpr Feature MECHARO_FEATURES[] = {
    {"Command line", "Type commands and options the way drafters do."},
    {"Precision", "Object snaps, polar tracking and exact coordinates."},
    {"Layers and blocks", "Organize drawings with layers, blocks and attributes."},
    {"Layouts", "Paper space layouts with viewports and scales."},
    {"DWG and DXF", "Opens and saves the formats your partners use."},
};
constexpr Shot MECHARO_SHOTS[] = {{"apartment", "An apartment floor plan"},
                                  {"bracket", "A mechanical bracket drawing"},
                                  {"layout", "A layout sheet"}};

constexpr Feature TABULO_FEATURES[] = {
    {"Formulas", "Hundreds of functions with familiar names."},
    {"Pivot tables", "Summarize large tables in seconds."},
    {"Charts", "Charts that update with your data."},
    {"Conditional formatting", "Color scales, data bars and rules."},
    {"Large sheets", "Smooth scrolling through millions of cells."},
    {"Open formats", "Reads and writes XLSX, ODS and CSV."},
};
constexpr Shot TABULO_SHOTS[] = {{"hero", "A quarterly sales dashboard"},
                                 {"budget", "A household budget"},
                                 {"pivot", "A pivot table"},
                                 {"chart", "Formatting a chart"}};

constexpr Feature SURFINO_FEATURES[] = {
    {"Paint in 3D", "Paint across texture seams directly on the model."},
    {"Layered materials", "Stack fills, masks and generators per channel."},
};

constexpr Feature PIGMORA_FEATURES[] = {
    {"Node graphs", "Build materials from noise, patterns and filters."},
    {"Export", "Export texture maps for any renderer."},
};

constexpr Feature OMNIVO_FEATURES[] = {
    {"Look inside", "See how a website, app or game is put together."},
    {"Explain", "Plain-language explanations of what each part does."},
    {"Rebuild", "Turn what you learned into a starting project of your own."},
    {"Local first", "Your projects stay on your machine."},
};

constexpr Feature VINELO_FEATURES[] = {
    {"Path preparation", "Clean up, weld and offset vector paths for cutting."},
    {"Kerf and tiling", "Compensate for the cutter and tile large jobs."},
    {"Machine jobs", "Send jobs to vinyl cutters and lasers."},
};

constexpr Feature BRONTEL_FEATURES[] = {
    {"Sketches", "Constrained 2D sketches that stay editable."},
    {"Solids", "Extrude, revolve, loft and fillet solid bodies."},
    {"History", "Change any step and the model rebuilds."},
    {"Exchange", "Imports and exports STEP and STL."},
};

constexpr Feature POSTIVA_FEATURES[] = {
    {"Mail", "Fast, native mail for all your accounts."},
    {"Calendar", "Calendars with invitations and reminders."},
    {"Contacts", "One address book for every account."},
    {"Tasks", "To-dos that live next to your mail and calendar."},
};

// The values are positional: id, tagline, longer text, features, shots, platform line. The longer
// text is two paragraphs split by one "\n\n", and its adjacent literals are joined by the
// compiler, so the space before a closing quote is what keeps two words apart. Ids must stay
// unique, since a lookup stops at the first match. The size 20 has to follow the number of
// entries: one entry too many does not compile, while one too few leaves a blank entry at the end
// that would be listed with the others.
constexpr std::array<AppDetails, 20> TABLE = {{
    {"lumetto", "The image editor you already know how to use.",
     "Layers, masks, adjustment layers, layer styles, type, vectors and brushes in a native app. Open source, "
     "offline, and yours.\n\nLumetto keeps the menus, shortcuts and panels your hands already know, so there is "
     "nothing to relearn.",
     LUMETTO_FEATURES, LUMETTO_SHOTS, ALL_PLATFORMS},
    {"nodric", "Vector illustration, with familiar tools and editable effects.",
     "Draw with the pen, shape builder and brushes you already use, and keep every effect editable.\n\nNodric opens "
     "and saves open formats, so your artwork is never locked in.",
     NODRIC_FEATURES, NODRIC_SHOTS, ALL_PLATFORMS},
    {"cinvara", "Professional video editing, rebuilt from scratch.",
     "Edit, grade and mix in one native app.\n\nCinvara keeps the workspaces and shortcuts editors know, on a fast "
     "engine of its own.",
     CINVARA_FEATURES, CINVARA_SHOTS, ALL_PLATFORMS},
    {"glimmar", "Your photos. Your pixels. Your machine.",
     "Organize your library and develop raw files without uploading anything.\n\nGlimmar keeps your originals "
     "untouched and your edits in plain files beside them.",
     GLIMMAR_FEATURES, GLIMMAR_SHOTS, ALL_PLATFORMS},
    {"folivo", "The open-source PDF workbench.",
     "Read, organize, annotate and protect PDF documents.\n\nFolivo does the everyday PDF jobs without a "
     "subscription.",
     FOLIVO_FEATURES, {}, ALL_PLATFORMS},
    {"fexlo", "Motion graphics and visual effects.",
     "Animate type, shapes and footage in layered compositions.\n\nFexlo brings the compositing workflow you know "
     "to a native engine.",
     FEXLO_FEATURES, FEXLO_SHOTS, ALL_PLATFORMS},
    {"motrel", "Vector animation on a timeline you know.",
     "Draw and animate in one place, frame by frame or with tweens.\n\nMotrel exports to the formats the web and "
     "video need.",
     MOTREL_FEATURES, {}, ALL_PLATFORMS},
    {"plandor", "Page layout and publishing.",
     "Lay out magazines, books and brochures with master pages and threaded stories.\n\nPlandor prepares print-ready "
     "PDFs with preflight built in.",
     PLANDOR_FEATURES, PLANDOR_SHOTS, ALL_PLATFORMS},
    {"diagrel", "Interface design and prototyping.",
     "Design screens with components and auto layout, then make them clickable.\n\nDiagrel works offline and keeps "
     "your files on your machine.",
     DIAGREL_FEATURES, {}, ALL_PLATFORMS},
    {"scribbo", "The familiar word processor, native and offline.",
     "Write letters, reports and books with the ribbon you know.\n\nScribbo opens and saves the documents your "
     "colleagues send.",
     SCRIBBO_FEATURES, SCRIBBO_SHOTS, BSD_PLATFORMS},
    {"sonvel", "Record, edit and mix your audio.",
     "Record a band, edit a podcast or mix a film.\n\nSonvel keeps the Edit and Mix windows engineers expect.",
     SONVEL_FEATURES, SONVEL_SHOTS, ALL_PLATFORMS},
    {"slidra", "Create slides, tell stories and present.",
     "Build decks with layouts, shapes and transitions.\n\nSlidra presents with notes and a timer on your own screen.",
     SLIDRA_FEATURES, SLIDRA_SHOTS, BSD_PLATFORMS},
    {"mecharo", "Computer-aided drafting, with a familiar workflow.",
     "Draft floor plans and mechanical parts with commands, snaps and layers.\n\nMecharo reads and writes the "
     "drawings your partners exchange.",
     MECHARO_FEATURES, MECHARO_SHOTS, ALL_PLATFORMS},
    {"tabulo", "Spreadsheets you already know how to use.",
     "Formulas, pivot tables and charts in a native app.\n\nTabulo handles large sheets smoothly and keeps your data "
     "local.",
     TABULO_FEATURES, TABULO_SHOTS, BSD_PLATFORMS},
    {"surfino", "Paint textures on 3D models.",
     "Paint materials straight onto your models.\n\nSurfino exports texture sets for games and film.",
     SURFINO_FEATURES, {}, ALL_PLATFORMS},
    {"pigmora", "Build materials with node graphs.",
     "Design procedural materials that tile and scale.\n\nPigmora exports maps for every renderer.", PIGMORA_FEATURES,
     {}, ALL_PLATFORMS},
    {"omnivo", "See how any website, app or game works, then build your own.",
     "Take apart the software you admire and learn how it works.\n\nOmnivo turns what you learned into a project of "
     "your own.",
     OMNIVO_FEATURES, {}, ALL_PLATFORMS},
    {"vinelo", "Prepare vector paths, kerf offsets, tiling, and machine jobs for vinyl cutters and lasers.",
     "Get artwork ready for the cutter or the laser.\n\nVinelo talks to the machines in your workshop.",
     VINELO_FEATURES, {}, "macOS, Windows, Linux, FreeBSD"},
    {"brontel", "Parametric 3D CAD, with editable sketches and solids.",
     "Model parts from constrained sketches and change them at any step.\n\nBrontel is built by its own community "
     "and listed in the suite.",
     BRONTEL_FEATURES, {}, ALL_PLATFORMS},
    {"postiva", "Mail, calendar, contacts and tasks, in one native app.",
     "All your accounts in one fast window.\n\nPostiva is built by its own community and listed in the suite.",
     POSTIVA_FEATURES, {}, ALL_PLATFORMS},
}};

// Joins two bytes with the high one first, as JPEG stores its numbers: 0x02 and 0x80 give 2 * 256
// + 128 = 640. The shift is done in int, so the high byte is not lost before the cast. There is no
// bounds check; the caller must make sure that i + 1 is below b.size().
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t i) {
  return static_cast<std::uint16_t>((b[i] << 8) | b[i + 1]);
}

}  // namespace

// Scans TABLE for an exact, case-sensitive match and returns null for an unknown id. The pointer
// refers to the table entry, which has static storage, so it stays valid for the whole run and
// must not be freed.
const AppDetails* builtin_details(std::string_view id) {
  const auto it = std::find_if(TABLE.begin(), TABLE.end(), [&](const AppDetails& d) { return d.id == id; });
  return it == TABLE.end() ? nullptr : &*it;
}

// The span covers TABLE in its written order, so moving an entry there changes the order that
// callers see.
std::span<const AppDetails> builtin_details_all() { return TABLE; }

// Searches the generated icon list, not TABLE, so an id may have details without an icon or the
// reverse. An absent icon is nullopt, which a caller can tell apart from an entry whose data is
// empty.
std::optional<std::span<const std::uint8_t>> builtin_icon(std::string_view id) {
  for (const auto& icon : generated::APP_ICONS) {
    if (icon.id == id) return icon.png;
  }
  return std::nullopt;
}

// Walks the marker segments from the start of the image and returns width first, then height,
// although the file stores height first. No pixel data is decoded. The result is nullopt for input
// that is not a JPEG, for a frame type that is not accepted, for a segment cut off too early, and
// when the walk ends before a frame header was seen.
std::optional<std::pair<std::uint16_t, std::uint16_t>> jpeg_dimensions(std::span<const std::uint8_t> b) {
  using Dims = std::pair<std::uint16_t, std::uint16_t>;
  const std::size_t n = b.size();
  // The size test comes first so that the three index reads stay in range. Exactly three bytes are
  // refused too, because the first marker code would be missing after its 0xFF.
  if (n < 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF || n == 3) return std::nullopt;
  // Starts on the 0xFF that follows the two start-of-image bytes. At the top of each round p is a
  // valid index with at least one byte behind it, and each path that moves p checks this
  // beforehand.
  std::size_t p = 2;
  // The frame size is kept here instead of being returned at once, so that a second frame header
  // or a refused frame type further on can still reject the image.
  std::optional<Dims> found;
  while (true) {
    // A segment has to begin with 0xFF. Anything else ends the walk with whatever has been found
    // so far, which is nullopt if no frame header came before it.
    if (b[p] != 0xFF) return found;
    // A marker may be preceded by any number of 0xFF fill bytes, so m moves on to the first byte
    // that differs. FF FF FF C0 is therefore read as the marker 0xC0.
    std::size_t m = p + 1;
    while (m < n && b[m] == 0xFF) ++m;
    if (m >= n) return std::nullopt;
    const std::uint8_t marker = b[m];
    // These markers stand alone: 0x01, the restart markers 0xD0 to 0xD7, and the start and end of
    // image. No length follows them, so reading one would take bytes of the next segment for a
    // size.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
      // Two more bytes are needed, one for the next 0xFF and one for its marker code. With fewer
      // left, the walk ends and keeps its result.
      if (m + 2 < n) {
        p = m + 1;
        continue;
      }
      return found;
    }
    // Start of scan: compressed image data follows, which cannot be walked by segment lengths. The
    // frame header has to come before this point to be noticed.
    if (marker == 0xDA) return found;
    // Guards the two length bytes at m + 1 and m + 2 that be16 reads next.
    if (m + 2 >= n) return std::nullopt;
    const std::size_t length = be16(b, m + 1);
    // The length counts its own two bytes, so 2 is the smallest legal value and means an empty
    // segment.
    if (length < 2) return std::nullopt;
    // Baseline, extended sequential and progressive frames with Huffman coding. All three lay out
    // the header alike, so one read serves them.
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      // A second frame header makes the size ambiguous and rejects the image. The bound covers m +
      // 7, the last byte read below.
      if (found || m + 7 >= n) return std::nullopt;
      // After the marker come two length bytes, one precision byte, height at m + 4 and width at m
      // + 6. For FF D8 FF C0 00 11 08 01 E0 02 80, m is 3, the height is 0x01E0 = 480 and the
      // width 0x0280 = 640, so the pair is {640, 480}.
      found = Dims{be16(b, m + 6), be16(b, m + 4)};
    } else if (marker == 0xC3 || (marker >= 0xC5 && marker <= 0xC7) || (marker >= 0xC9 && marker <= 0xCB) ||
               (marker >= 0xCD && marker <= 0xCF)) {
      // The other frame types, lossless, hierarchical or arithmetic-coded, reject the image even
      // if a size was already found. 0xC4, 0xC8 and 0xCC are left out of the ranges because they
      // are not frame headers; they are skipped by length like any other segment.
      return std::nullopt;
    }
    // Goes on only if the next segment's 0xFF and marker code both fit. With m = 3 and a length of
    // 17 the next segment starts at 21, so at least 23 bytes are needed; a shorter input ends the
    // walk with the size found so far.
    if (m + 2 + length >= n) return found;
    // The length is counted from the byte after the marker, hence m + 1 and not m.
    p = m + 1 + length;
  }
}

}  // namespace palevo_launcher_core::details
