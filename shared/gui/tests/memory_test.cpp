// Typed memory: exact types, take and restore, stored forms, and the round trip through the storage
// file.

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_log/log.hpp>
#include <tovrin_test_support/planted.hpp>
#include <tovrin_test_support/test_support.hpp>

#include "gui/context.hpp"
#include "gui/storage.hpp"
#include "gui/storage_aside.hpp"

namespace memory_test {

namespace {

using gui::Id;
using gui::IdTypeMap;
using gui::MemoryKey;

struct Tween {
  float from = 0.0F;
  float to = 0.0F;
  friend bool operator==(const Tween&, const Tween&) = default;
};

TEST(GuiMemory, SlotsAreKeyedByIdAndExactType) {
  IdTypeMap m;
  const Id id = Id::make("widget");
  EXPECT_FALSE(m.get_temp<int>(id));
  EXPECT_TRUE(m.empty());  // a read makes nothing

  EXPECT_FALSE(m.insert_temp(id, 5));
  EXPECT_FALSE(m.insert_temp(id, std::string("text")));
  EXPECT_FALSE(m.insert_temp(id, Tween{1, 2}));
  EXPECT_EQ(m.get_temp<int>(id), 5);
  EXPECT_EQ(m.get_temp<std::string>(id), "text");
  EXPECT_EQ(m.get_temp<Tween>(id), (Tween{1, 2}));
  EXPECT_FALSE(m.get_temp<unsigned>(id));  // another type under the same id
  EXPECT_FALSE(m.get_temp<int>(Id::make("other")));

  // A second put wins and hands the first value back.
  auto old = m.insert_temp(id, 6);
  ASSERT_TRUE(old);
  EXPECT_EQ(*std::get<gui::Boxed>(*old).get<int>(), 5);
  EXPECT_EQ(m.get_temp<int>(id), 6);

  // A copy read out is a copy.
  auto copy = *m.get_temp<Tween>(id);
  copy.to = 9;
  EXPECT_NE(copy, (Tween{1, 2}));
  EXPECT_EQ(m.get_temp<Tween>(id), (Tween{1, 2}));
}

TEST(GuiMemory, AValueOfAnotherTypeUnderAKeyIsNeverReadAsTheKeysType) {
  // Two types whose hashes meet: simulated by storing a text under the key of an int.
  IdTypeMap m;
  const Id id = Id::make("collide");
  const auto int_key = MemoryKey::of<int>(id);
  EXPECT_FALSE(m.put(int_key, gui::Boxed::temp(std::string("not an int"))));
  EXPECT_FALSE(m.get_temp<int>(id));
  EXPECT_TRUE(m.contains_live(int_key));
  // A typed default replaces the stranger.
  m.get_temp_mut_or_default<int>(id) = 3;
  EXPECT_EQ(m.get_temp<int>(id), 3);
}

TEST(GuiMemory, TakeAndRestoreMoveTheLiveValueOutAndBack) {
  IdTypeMap m;
  const Id id = Id::make("peek");
  const auto key = MemoryKey::of<Tween>(id);
  EXPECT_FALSE(m.take_temp(key));
  EXPECT_FALSE(m.insert_temp(id, Tween{0, 1}));

  auto taken = m.take_temp(key);
  ASSERT_TRUE(taken);
  EXPECT_FALSE(m.contains(key));  // the slot is empty while the value is out
  EXPECT_EQ(*taken->get<Tween>(), (Tween{0, 1}));
  EXPECT_EQ(taken->get<int>(), nullptr);

  // Something stored meanwhile is displaced by the put-back and handed back.
  EXPECT_FALSE(m.insert_temp(id, Tween{5, 5}));
  auto displaced = m.restore(key, std::move(*taken));
  ASSERT_TRUE(displaced);
  EXPECT_EQ(*std::get<gui::Boxed>(*displaced).get<Tween>(), (Tween{5, 5}));
  EXPECT_EQ(m.get_temp<Tween>(id), (Tween{0, 1}));

  // The node of a taken slot serves the next new key: only that key is found afterwards.
  const auto other = MemoryKey::of<Tween>(Id::make("other"));
  auto again = m.take_temp(key);
  ASSERT_TRUE(again);
  EXPECT_FALSE(m.put(other, std::move(*again)));
  EXPECT_FALSE(m.contains(key));
  EXPECT_EQ(m.get_temp<Tween>(Id::make("other")), (Tween{0, 1}));
  EXPECT_EQ(m.size(), 1U);

  // A put over a live key while a spare node waits hands the old value back, and the spare still
  // serves the next new key.
  const Id a = Id::make("a");
  EXPECT_FALSE(m.insert_temp(a, Tween{1, 1}));
  auto out_a = m.take_temp(MemoryKey::of<Tween>(a));
  ASSERT_TRUE(out_a);
  auto replaced = m.put(other, gui::Boxed::temp(Tween{3, 3}));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*std::get<gui::Boxed>(*replaced).get<Tween>(), (Tween{0, 1}));
  EXPECT_EQ(m.get_temp<Tween>(Id::make("other")), (Tween{3, 3}));
  EXPECT_EQ(m.size(), 1U);
  EXPECT_FALSE(m.put(MemoryKey::of<Tween>(a), std::move(*out_a)));
  EXPECT_EQ(m.get_temp<Tween>(a), (Tween{1, 1}));
  EXPECT_EQ(m.size(), 2U);

  // Persisted values are not taken as temporary ones.
  EXPECT_FALSE(m.insert_persisted(Id::make("kept"), 1.5));
  EXPECT_FALSE(m.take_temp(MemoryKey::of<double>(Id::make("kept"))));
  EXPECT_EQ(m.get_persisted<double>(Id::make("kept")), 1.5);
}

TEST(GuiMemory, ACopiedMapCopiesValuesButSharedHandlesStayShared) {
  IdTypeMap m;
  const Id id = Id::make("service");
  auto shared = std::make_shared<int>(1);
  EXPECT_FALSE(m.insert_temp(id, shared));
  EXPECT_FALSE(m.insert_temp(id, 10));
  IdTypeMap copy = m;
  *copy.get_temp<std::shared_ptr<int>>(id).value() = 2;
  copy.get_temp_mut_or_default<int>(id) = 11;
  EXPECT_EQ(*shared, 2);
  EXPECT_EQ(m.get_temp<int>(id), 10);
}

// Slots of ids that leave give their blocks to the ids that come: each value is still ended when
// its slot goes, and a value placed in a block another left holds only itself.
TEST(GuiMemory, ValuesThatLeaveAreEndedAndTheirBlocksServeTheValuesThatCome) {
  IdTypeMap m;
  auto handle = std::make_shared<int>(7);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 50; ++i) {
      const Id id = Id::make("row").with(static_cast<std::uint64_t>(round * 100 + i));
      EXPECT_FALSE(m.insert_temp(id, handle));
      EXPECT_FALSE(m.insert_temp(id, std::string(40, static_cast<char>('a' + i % 26))));
    }
    EXPECT_EQ(handle.use_count(), 51);
    for (int i = 0; i < 50; ++i) {
      const Id id = Id::make("row").with(static_cast<std::uint64_t>(round * 100 + i));
      EXPECT_EQ(m.get_temp<std::string>(id), std::string(40, static_cast<char>('a' + i % 26)));
      EXPECT_TRUE(m.remove<std::shared_ptr<int>>(id));
      EXPECT_TRUE(m.remove<std::string>(id));
    }
    EXPECT_EQ(handle.use_count(), 1) << "round " << round;
    EXPECT_TRUE(m.empty());
  }
  // A copy's values live in blocks of their own.
  EXPECT_FALSE(m.insert_temp(Id::make("kept"), std::string(40, 'k')));
  IdTypeMap copy = m;
  EXPECT_TRUE(m.remove<std::string>(Id::make("kept")));
  EXPECT_EQ(copy.get_temp<std::string>(Id::make("kept")), std::string(40, 'k'));
}

TEST(GuiMemory, PersistedValuesRoundTripThroughTheStorageFile) {
  tovrin_test_support::TempDir dir;
  const auto path = dir.path() / "data" / "app.ron";
  const std::string unicode = "\xF0\x9F\x98\x80 caf\xC3\xA9 \"quoted\"\n";
  const Id a = Id::make("scroll");
  const Id b = Id::make("window").with("geometry");

  {
    // The application's own entry shares the file and must survive.
    auto storage = gui::FileStorage::open(path);
    storage.set_string("settings", "(language:\"auto\")");
    gui::Context ctx;
    ctx.data_mut([&](IdTypeMap& m) {
      (void)m.insert_persisted(a, gui::Vec2{0, 120.5F});
      (void)m.insert_persisted(a, unicode);
      (void)m.insert_persisted(b, gui::Rect{{10, 20}, {410, 320}});
      (void)m.insert_persisted(b, std::vector<std::optional<std::int64_t>>{1, std::nullopt, -3});
      (void)m.insert_persisted(b, std::uint64_t{0xFFFFFFFFFFFFFFFFULL});
      (void)m.insert_temp(b, Tween{1, 2});  // temporary: never written
    });
    ctx.save_memory(storage);
    ASSERT_TRUE(storage.flush());
  }
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);

  auto storage = gui::FileStorage::open(path);
  EXPECT_EQ(storage.get_string("settings"), "(language:\"auto\")");
  gui::Context ctx;
  ctx.data_mut([&](IdTypeMap& m) { (void)m.insert_temp(a, 42); });  // a live value of this run stays
  ctx.load_memory(storage);
  ctx.data_mut([&](IdTypeMap& m) {
    // Stored forms are not live until a typed read claims them.
    EXPECT_FALSE(m.contains_live(MemoryKey::of<gui::Vec2>(a)));
    EXPECT_TRUE(m.contains(MemoryKey::of<gui::Vec2>(a)));
    EXPECT_FALSE(m.get_temp<gui::Vec2>(a));
    EXPECT_EQ(m.get_persisted<gui::Vec2>(a), (gui::Vec2{0, 120.5F}));
    EXPECT_TRUE(m.contains_live(MemoryKey::of<gui::Vec2>(a)));
    EXPECT_EQ(m.get_persisted<std::string>(a), unicode);
    EXPECT_EQ(m.get_persisted<gui::Rect>(b), (gui::Rect{{10, 20}, {410, 320}}));
    EXPECT_EQ((m.get_persisted<std::vector<std::optional<std::int64_t>>>(b)),
              (std::vector<std::optional<std::int64_t>>{1, std::nullopt, -3}));
    EXPECT_EQ(m.get_persisted<std::uint64_t>(b), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_FALSE(m.get_temp<Tween>(b));
    EXPECT_EQ(m.get_temp<int>(a), 42);
  });

  // Saving again without touching the values writes the same text: unclaimed forms carry through.
  gui::MemoryStorage first;
  gui::MemoryStorage second;
  ctx.save_memory(first);
  gui::Context fresh;
  fresh.load_memory(storage);
  fresh.save_memory(second);
  EXPECT_EQ(first.get_string(gui::MEMORY_STORAGE_KEY), second.get_string(gui::MEMORY_STORAGE_KEY));
}

TEST(GuiMemory, StoredIntegersDecodeOnlyWithinTheirTypesRange) {
  const std::pair<tovrin_notation::Value, bool> cases[] = {
      {std::uint64_t{255}, true}, {std::uint64_t{256}, false}, {std::int64_t{-1}, false}, {"text", false}, {1.0, false},
  };
  for (const auto& [value, fits] : cases) {
    EXPECT_EQ(gui::Codec<std::uint8_t>::decode(value).has_value(), fits) << tovrin_notation::write_compact(value);
  }
  EXPECT_EQ(gui::Codec<std::int8_t>::decode(std::int64_t{-128}), std::int8_t{-128});
  EXPECT_FALSE(gui::Codec<std::int8_t>::decode(std::int64_t{-129}));
  EXPECT_FALSE(gui::Codec<gui::Rect>::decode(tovrin_notation::Tuple{"", {1.0, 2.0}}));
}

TEST(GuiMemory, AStoredFormReadAsAnotherShapeIsDroppedAndTheRestLoads) {
  gui::MemoryStorage storage;
  const auto int_hash = gui::TypeKey::of<int>().hash;
  const auto string_hash = gui::TypeKey::of<std::string>().hash;
  storage.set_string(gui::MEMORY_STORAGE_KEY,
                     fmt::format(R"([({}, {}, "\"not a number\""), ({}, {}, "\"kept\""), (1, 2), (3, 4, 5), "junk", )"
                                 R"(({}, {}, "[unclosed")])",
                                 Id::make("x").value(), int_hash, Id::make("x").value(), string_hash,
                                 Id::make("y").value(), string_hash));
  tovrin_test_support::LogCapture logs;
  gui::Context ctx;
  ctx.load_memory(storage);
  const auto lines = logs.texts(": ");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0], "gui::context: 3 stored memory entries cannot be read and were skipped");
  ctx.data_mut([](IdTypeMap& m) {
    EXPECT_FALSE(m.get_persisted<int>(Id::make("x")));
    EXPECT_FALSE(m.contains(MemoryKey::of<int>(Id::make("x"))));
    EXPECT_EQ(m.get_persisted<std::string>(Id::make("x")), "kept");
    // A value whose own text is broken costs only itself.
    EXPECT_FALSE(m.get_persisted<std::string>(Id::make("y")));
    EXPECT_FALSE(m.contains(MemoryKey::of<std::string>(Id::make("y"))));
  });
}

TEST(GuiMemory, UnreadableStoredMemoryIsLoggedAndChangesNothing) {
  gui::MemoryStorage storage;
  storage.set_string(gui::MEMORY_STORAGE_KEY, "[(1, 2, ");
  tovrin_test_support::LogCapture logs;
  gui::Context ctx;
  ctx.data_mut([](IdTypeMap& m) { (void)m.insert_persisted(Id::make("keep"), true); });
  ctx.load_memory(storage);
  const auto lines = logs.texts(": ");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("the stored memory cannot be read: "), std::string::npos);
  EXPECT_NE(lines[0].find("line 1"), std::string::npos);
  EXPECT_EQ(ctx.data_mut([](IdTypeMap& m) { return m.get_persisted<bool>(Id::make("keep")); }), true);
}

TEST(GuiStorage, TheFileIsAMapOfStrings) {
  const std::pair<const char*, bool> cases[] = {
      {"{}", true},
      {"{\"a\": \"1\", \"b\": \"2\",}", true},
      {"// comment\n{\"a\": \"1\"} /* end */", true},
      {"[]", false},
      {"{\"a\": 1}", false},
      {"{\"a\": \"1\"} x", false},
      {"(a: \"1\")", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(gui::read_storage_text(text).has_value(), ok) << text;
  auto map = gui::read_storage_text("{\"a\": \"1\", \"a\": \"2\"}");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at("a"), "2");

  std::map<std::string, std::string, std::less<>> entries{{"settings", "(x:\"y\")"}, {"k", "\xE2\x82\xAC"}};
  auto back = gui::read_storage_text(gui::write_storage_text(entries));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, entries);
}

TEST(GuiStorage, AMalformedFileIsLoggedAndLeftAloneUntilSomethingIsStored) {
  tovrin_test_support::TempDir dir;
  const auto path = dir.write("app.ron", "{\"settings\": 5}");
  tovrin_test_support::LogCapture logs;
  auto storage = gui::FileStorage::open(path);
  ASSERT_EQ(logs.texts(": ").size(), 1U);
  EXPECT_EQ(logs.texts(": ")[0].rfind("gui::storage: " + path.string() + ": ", 0), 0U);
  EXPECT_FALSE(storage.get_string("settings"));
  ASSERT_TRUE(storage.flush());
  EXPECT_EQ(tovrin_test_support::read_file(path), "{\"settings\": 5}");

  auto missing = gui::FileStorage::open(dir.path() / "none" / "app.ron");
  EXPECT_TRUE(missing.entries().empty());
  EXPECT_EQ(logs.lines().size(), 1U);  // a missing file is no fault
}

// Nothing that stands at the path holds the start, and no file is read past the cap: a FIFO, a
// link to an endless file or a sparse giant is logged as no storage file, starts empty and is left
// as it was until something is stored.
TEST(GuiStorage, WhatCannotBeAStorageFileIsLoggedAndStartsEmptyWithoutWaitingOrReadingItWhole) {
  using tovrin_test_support::Unfit;
  const std::pair<std::optional<Unfit>, const char*> cases[] = {{Unfit::Fifo, "not a regular file"},
                                                                {Unfit::PagemapLink, "larger than"},
                                                                {Unfit::Sparse, "larger than"},
                                                                {std::nullopt, "line 1"}};  // at the cap: read
  for (const auto& [planted, reason] : cases) {
    SCOPED_TRACE(reason);
    tovrin_test_support::TempDir dir;
    const auto path = dir.path() / "app.ron";
    if (planted) {
      tovrin_test_support::plant(path, *planted);
    } else {
      std::filesystem::resize_file(dir.write("app.ron", ""), gui::MAX_STORAGE_BYTES);
    }
    const auto type = std::filesystem::symlink_status(path).type();
    tovrin_test_support::LogCapture logs;
    std::optional<gui::FileStorage> storage;
    const auto run = tovrin_test_support::watched([&] { storage.emplace(gui::FileStorage::open(path)); },
                                                  gui::MAX_STORAGE_BYTES + (1u << 20), std::chrono::seconds(10), path);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, gui::MAX_STORAGE_BYTES + (1u << 20));
    EXPECT_TRUE(storage->entries().empty());
    const auto lines = logs.texts(": ");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].rfind("gui::storage: " + path.string() + ": ", 0), 0U);
    EXPECT_NE(lines[0].find(reason), std::string::npos) << lines[0];
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type) << "left as it was";
  }
}

// The copy kept of a file still in use is bounded and never opens what a link points to, which the
// next save leaves as it is: a link is kept as a link to the same place, a file longer than any
// storage file is kept up to the cap, and what is no file is not waited on. The file stays in use.
TEST(GuiStorage, ACopyKeptAsideIsBoundedAndKeepsALinkAsALink) {
  using tovrin_test_support::Unfit;
  enum class Kept { Whole, Link, Head, Nothing };
  const std::pair<std::optional<Unfit>, Kept> cases[] = {{std::nullopt, Kept::Whole},
                                                         {Unfit::PagemapLink, Kept::Link},
                                                         {Unfit::Sparse, Kept::Head},
                                                         {Unfit::Fifo, Kept::Nothing}};
  const std::string text = "{\"settings\": \"(view:Grid)\", \"toolkit_memory\": \"garbage [(\"}";
  constexpr std::uint64_t BOUND = gui::MAX_STORAGE_BYTES + (1u << 20);
  for (const auto& [planted, kept] : cases) {
    SCOPED_TRACE(planted ? tovrin_test_support::name(*planted) : "a storage file");
    tovrin_test_support::TempDir dir;
    const auto path = dir.path() / "app.ron";
    const auto aside = dir.path() / "app.ron.malformed";
    if (planted) {
      tovrin_test_support::plant(path, *planted);
    } else {
      dir.write("app.ron", text);
    }
    const auto type = std::filesystem::symlink_status(path).type();
    tovrin_test_support::LogCapture logs;
    const auto run = tovrin_test_support::watched([&] { gui::keep_malformed_copy(path); }, BOUND,
                                                  std::chrono::seconds(10), path);
    ASSERT_TRUE(run.returned);
    EXPECT_LE(run.bytes_read, kept == Kept::Head ? BOUND : std::uint64_t{1} << 20);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type) << "left in use";
    const std::string copied = path.string() + ": a copy of the file was kept as " + aside.string();
    switch (kept) {
      case Kept::Whole: EXPECT_EQ(tovrin_test_support::read_file(aside), text); break;
      case Kept::Link: EXPECT_EQ(std::filesystem::read_symlink(aside), "/proc/self/pagemap"); break;
      case Kept::Head:
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(aside)));
        EXPECT_EQ(std::filesystem::file_size(aside), gui::MAX_STORAGE_BYTES);
        break;
      case Kept::Nothing: EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(aside))); break;
    }
    EXPECT_EQ(logs.messages(), std::vector<std::string>{kept == Kept::Nothing
                                                            ? path.string() + ": cannot keep the malformed file aside: not a regular file"
                                                            : copied});
  }
}

// A save goes through a file of its own at "app.ron.tmp", whatever stands there: a link planted at that
// name is never written through nor renamed into place, and the decoy it names keeps its bytes.
TEST(GuiStorage, AFlushNeverWritesThroughWhatStandsAtItsTemporaryName) {
  for (const auto kind : tovrin_test_support::PLANTED) {
    SCOPED_TRACE(tovrin_test_support::name(kind));
    tovrin_test_support::TempDir dir;
    const auto path = dir.write("data/app.ron", "{\"settings\": \"old\"}");
    const tovrin_test_support::PlantedLink planted(dir.path() / "data" / "app.ron.tmp", kind, dir.path());
    auto storage = gui::FileStorage::open(path);
    storage.set_string("settings", "new");
    ASSERT_TRUE(storage.flush());
    EXPECT_EQ(tovrin_test_support::regular_with(path, gui::write_storage_text(storage.entries())), "");
    EXPECT_EQ(planted.decoy_changed(), "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / "data" / "app.ron.tmp")));
  }
}

TEST(GuiStorage, AFlushThatCannotWriteSaysWhere) {
  tovrin_test_support::TempDir dir;
  const auto blocker = dir.write("file", "x");
  auto storage = gui::FileStorage::open(blocker / "app.ron");  // a folder that is a file
  storage.set_string("k", "v");
  auto result = storage.flush();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find(blocker.string()), std::string::npos);
}

}  // namespace

}  // namespace memory_test
