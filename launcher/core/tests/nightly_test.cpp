/*
 * Covers the reading and checking of nightly descriptors. Most cases start from a valid fixture,
 * change one thing in the descriptor or the release, publish again and compare the exact refusal
 * text. Publishing after the change matters: the descriptor's own size and digest then agree, so
 * the refusal comes from the rule under test and not from a stale checksum. Limits are mostly
 * tested in pairs, the last accepted value beside the first refused one.
 */
#include <gtest/gtest.h>

#include "nightly_fixture.hpp"
#include "palevo_launcher_core/nightly.hpp"

namespace nightly_test {

namespace {

using namespace palevo_launcher_core;
using fixtures::NightlyBuild;
using ojson = nlohmann::ordered_json;

// Publishes the build in its current state and parses it. Takes a reference because publishing
// replaces the descriptor asset in the build's release.
std::string check(NightlyBuild& b) {
  const std::string bytes = b.publish();
  auto r = nightly::parse(bytes, b.app, b.release);
  return r ? std::string("ok") : r.error().text;
}

// Exact texts, so a case proves which rule refused the input and not merely that something did.
// They also pin the order of the checks where an input breaks more than one rule.
const std::string STEP9 = "the nightly descriptor does not match the selected app, channel or release";
const std::string STEP11A = "the nightly descriptor repeats a target or artifact name";
const std::string STEP11B = "the nightly descriptor has an unsupported target or isolation declaration";
const std::string STEP11C = "the nightly has a missing or unsupported detached signature declaration";
const std::string STEP11D = "the nightly detached signature does not match its bounded published archive identity";
const std::string STEP11E = "the nightly artifact is not uniquely published in the selected release";
const std::string STEP11F = "the nightly artifact does not match its published identity and checksum";

TEST(NightlyDescriptor, AcceptsABoundDescriptor) {
  NightlyBuild b;
  const std::string bytes = b.publish();
  const auto d = nightly::parse(bytes, b.app, b.release);
  ASSERT_TRUE(d.has_value()) << d.error();
  EXPECT_EQ(d->schema, "tovrin-nightly/v2");
  // The descriptor is dated 60 seconds before the release, and the parsed value must be the
  // descriptor's own.
  EXPECT_EQ(d->published_at, NightlyBuild::PUBLISHED - 60);
  ASSERT_EQ(d->artifacts.size(), 2u);
  // Artifacts keep their order: the macOS dmg without a signature comes first, then the Linux deb
  // with one.
  EXPECT_FALSE(d->artifacts[0].signature.has_value());
  ASSERT_TRUE(d->artifacts[1].signature.has_value());
  EXPECT_EQ(d->artifacts[1].signature->name, "nodric-1.4.0-linux-x86_64.deb.asc");
  EXPECT_EQ(d->artifacts[1].isolation.profile_version, 2u);

  // The array form of every record reads the same.
  ojson arrays = ojson::array();
  // Members come out in insertion order, and in the array form a value's position stands in for
  // its name. A JSON type that sorts its keys would mix up the fields.
  for (const auto& [k, v] : b.descriptor.items()) {
    if (k != "artifacts") {
      arrays.push_back(v);
      continue;
    }
    ojson list = ojson::array();
    for (const auto& a : v) {
      const auto as_array = [](const ojson& o) {
        ojson out = ojson::array();
        for (const auto& [_, x] : o.items()) out.push_back(x);
        return out;
      };
      // An absent signature needs a null in its place; without it the isolation record would move
      // into the signature's position.
      list.push_back(ojson::array({as_array(a["target"]), as_array(a["asset"]),
                                   a.contains("signature") ? as_array(a["signature"]) : ojson(nullptr),
                                   as_array(a["isolation"])}));
    }
    arrays.push_back(list);
  }
  // Published again because the array form has other bytes, and so another size and digest.
  const std::string array_bytes = b.publish(arrays.dump());
  EXPECT_EQ(nightly::parse(array_bytes, b.app, b.release), d);
}

TEST(NightlyDescriptor, PublishedIdentityOfTheBytes) {
  NightlyBuild b;
  const std::string bytes = b.publish();
  EXPECT_EQ(nightly::parse("", b.app, b.release).error().text, "the nightly descriptor is empty or exceeds its size limit");
  // 262144 bytes is the limit, so this is one byte over.
  EXPECT_EQ(nightly::parse(std::string(262145, ' '), b.app, b.release).error().text,
            "the nightly descriptor is empty or exceeds its size limit");
  // At exactly the limit the blanks are still refused, but for some other reason than their size.
  EXPECT_NE(nightly::parse(std::string(262144, ' '), b.app, b.release).error().text,
            "the nightly descriptor is empty or exceeds its size limit");

  const std::string not_official = "the selected release is not an official published nightly";
  auto community = b.app;
  community.community = true;
  EXPECT_EQ(nightly::parse(bytes, community, b.release).error().text, not_official);
  // The repository's last part still matches; the different owner alone makes the release
  // unofficial.
  auto elsewhere = b.app;
  elsewhere.repo = "someone/nodric";
  EXPECT_EQ(nightly::parse(bytes, elsewhere, b.release).error().text, not_official);
  // The tag still reads as a nightly, yet the release must also carry the prerelease flag.
  auto unflagged = b.release;
  unflagged.prerelease = false;
  EXPECT_EQ(nightly::parse(bytes, b.app, unflagged).error().text, not_official);

  // Changes a copy of the release and leaves the bytes alone, so each case starts from the same
  // valid asset list.
  const auto with_assets = [&](auto change) {
    auto r = b.release;
    change(r.assets);
    return nightly::parse(bytes, b.app, r).error();
  };
  const auto descriptor_asset = [](std::vector<release::Asset>& assets) -> release::Asset& {
    // Dereferences the search result unchecked, so the list must still hold a NIGHTLY.json.
    return *std::find_if(assets.begin(), assets.end(), [](const auto& a) { return a.name == "NIGHTLY.json"; });
  };
  const std::string exactly_one = "the nightly must publish exactly one NIGHTLY.json descriptor";
  EXPECT_EQ(with_assets([&](auto& a) { a.push_back(descriptor_asset(a)); }).text, exactly_one);
  // The name is compared with case, so a lower-case file does not count as the descriptor.
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).name = "nightly.json"; }).text, exactly_one);
  EXPECT_EQ(with_assets([](auto& a) { a.clear(); }).text, exactly_one);
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).size += 1; }).text,
            "the nightly descriptor's published size does not match");
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).sha256.reset(); }).text,
            "the nightly descriptor has no published SHA-256");
  // A digest of 63 characters, or one with a letter that is not hex, is treated the same as no
  // digest at all.
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).sha256->pop_back(); }).text,
            "the nightly descriptor has no published SHA-256");
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).sha256->back() = 'g'; }).text,
            "the nightly descriptor has no published SHA-256");
  // Well formed but wrong, so this one gets the mismatch message instead.
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).sha256 = std::string(64, '0'); }).text,
            "the nightly descriptor does not match its published SHA-256");
  // Published digests match whatever the case of their hex letters.
  EXPECT_TRUE(nightly::parse(bytes, b.app, [&] {
                auto r = b.release;
                for (char& c : *descriptor_asset(r.assets).sha256) c = static_cast<char>(std::toupper(c));
                return r;
              }()).has_value());
  const std::string outside = "the nightly descriptor is outside the selected release";
  // Even an added query string puts the address outside the release.
  EXPECT_EQ(with_assets([&](auto& a) { descriptor_asset(a).url += "?x=1"; }).text, outside);
  // Right repository, but under another tag.
  EXPECT_EQ(with_assets([&](auto& a) {
              descriptor_asset(a).url = "https://github.com/wendmoor/nodric/releases/download/v1.3.0/NIGHTLY.json";
            }).text,
            outside);
  // Right tag, but in another repository.
  EXPECT_EQ(with_assets([&](auto& a) {
              descriptor_asset(a).url = "https://github.com/wendmoor/lumetto/releases/download/" +
                                        std::string(NightlyBuild::TAG) + "/NIGHTLY.json";
            }).text,
            outside);
}

TEST(NightlyDescriptor, ReadingRules) {
  // Expects the change to make the descriptor unreadable, and returns the message so that a case
  // can look further into it. The message must wrap its detail in parentheses and give a line.
  const auto unreadable = [](auto change) {
    NightlyBuild b;
    change(b.descriptor);
    const std::string error = check(b);
    EXPECT_TRUE(error.starts_with("unreadable nightly descriptor (")) << error;
    EXPECT_TRUE(error.ends_with(")")) << error;
    EXPECT_NE(error.find(" at line "), std::string::npos) << error;
    return error;
  };
  // Unknown members are refused at the top level and, in the next three cases, inside the nested
  // records too.
  unreadable([](ojson& d) { d["extra"] = 1; });
  unreadable([](ojson& d) { d["artifacts"][0]["target"]["variant"] = "x"; });
  unreadable([](ojson& d) { d["artifacts"][0]["isolation"]["extra"] = true; });
  unreadable([](ojson& d) { d["artifacts"][1]["signature"]["mirror"] = "x"; });
  unreadable([](ojson& d) { d["published_at"] = "1750000000"; });
  unreadable([](ojson& d) { d["published_at"] = 1.5; });
  // The largest unsigned 64-bit number does not fit the signed time field.
  unreadable([](ojson& d) { d["published_at"] = 18446744073709551615ull; });
  unreadable([](ojson& d) { d["artifacts"][0]["asset"]["size"] = -1; });
  // A whole value, but written as a floating-point number, which a size may not be.
  unreadable([](ojson& d) { d["artifacts"][0]["asset"]["size"] = 1e3; });
  // 4294967296 is one more than an unsigned 32-bit field can hold.
  unreadable([](ojson& d) { d["artifacts"][0]["isolation"]["profile_version"] = 4294967296ull; });
  unreadable([](ojson& d) { d.erase("tag"); });
  unreadable([](ojson& d) { d["artifacts"][0].erase("isolation"); });
  unreadable([](ojson& d) { d["artifacts"] = ojson::object(); });
  // The array form must be complete: this target has two values where three are needed.
  unreadable([](ojson& d) { d["artifacts"][0]["target"] = ojson::array({"macos", "aarch64"}); });
  unreadable([](ojson& d) { d = ojson::array({"tovrin-nightly/v2"}); });
  unreadable([](ojson& d) { d["schema"] = nullptr; });
  // For a missing member the message must also name it.
  const std::string missing = unreadable([](ojson& d) { d.erase("channel"); });
  EXPECT_NE(missing.find("channel"), std::string::npos) << missing;

  // Text-level faults: a member given twice, trailing bytes, broken syntax.
  for (const auto& edit : {std::pair<std::string, std::string>{"\"signature\": {", "\"signature\": null, \"signature\": {"},
                           std::pair<std::string, std::string>{"\"schema\"", "\"schema\": \"x\", \"schema\""}}) {
    // A JSON value in memory cannot hold the same member twice, so the duplicate is spliced into
    // the text. The first edit gives a null signature followed by the real one, which must not
    // pass as a harmless repeat.
    NightlyBuild b;
    std::string text = b.descriptor.dump(1);
    const auto at = text.find(edit.first);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, edit.first.size(), edit.second);
    const std::string bytes = b.publish(text);
    EXPECT_TRUE(nightly::parse(bytes, b.app, b.release).error().text.starts_with("unreadable nightly descriptor ("));
  }
  for (const std::string suffix : {" x", "{}", "\n\xff"}) {
    NightlyBuild b;
    const std::string bytes = b.publish(b.descriptor.dump() + suffix);
    EXPECT_TRUE(nightly::parse(bytes, b.app, b.release).error().text.starts_with("unreadable nightly descriptor (")) << suffix;
  }
  {
    NightlyBuild b;
    // Blanks after the document are fine, unlike the suffixes tried above.
    const std::string bytes = b.publish(b.descriptor.dump() + " \n\t");
    EXPECT_TRUE(nightly::parse(bytes, b.app, b.release).has_value());
  }
  {
    NightlyBuild b;
    // An explicit null means the same as leaving the signature out.
    b.descriptor["artifacts"][0]["signature"] = nullptr;
    EXPECT_EQ(check(b), "ok");
  }
  // Where the fault is.
  NightlyBuild placed;
  placed.descriptor["schema"] = 5;
  const auto located = nightly::read(placed.descriptor.dump(2));
  ASSERT_FALSE(located.has_value());
  EXPECT_NE(located.error().text.find("\"schema\" must be a string, not an integer at line 2 column "), std::string::npos)
      << located.error();
}

TEST(NightlyDescriptor, BindingToAppChannelAndRelease) {
  // Starts each case from a new build, so changes do not add up.
  const auto bound = [](auto change) {
    NightlyBuild b;
    change(b);
    return check(b);
  };
  const std::string commit(NightlyBuild::COMMIT);
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["schema"] = "tovrin-nightly/v1"; }), STEP9);
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["schema"] = "tovrin-nightly/v3"; }), STEP9);
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["channel"] = "Nightly"; }), STEP9);
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["app"] = "lumetto"; }), STEP9);
  // Repository names are compared with case here.
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["repository"] = "wendmoor/Nodric"; }), STEP9);
  // A well-formed nightly tag that differs from the release's tag by one digit.
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["tag"] = "v1.4.0-nightly.20250612.3.2.g0123456789ab"; }), STEP9);
  EXPECT_EQ(bound([&](NightlyBuild& b) { b.descriptor["source_commit"] = commit.substr(1); }), STEP9);
  EXPECT_EQ(bound([&](NightlyBuild& b) { b.descriptor["source_commit"] = commit + "0"; }), STEP9);
  // The length is right and the first twelve characters still match the tag, so only a check of
  // the whole commit finds the X.
  EXPECT_EQ(bound([&](NightlyBuild& b) { b.descriptor["source_commit"] = "0123456789abXdef0123456789abcdef01234567"; }),
            STEP9);
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["published_at"] = 0; }), STEP9);
  // One second after the release is refused, while the same second is accepted in the next case.
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["published_at"] = NightlyBuild::PUBLISHED + 1; }), STEP9);
  EXPECT_EQ(bound([](NightlyBuild& b) { b.descriptor["published_at"] = NightlyBuild::PUBLISHED; }), "ok");
  EXPECT_EQ(bound([](NightlyBuild& b) { b.release.published_at.reset(); }), STEP9);
  // A commit of forty zeros, even with a tag that names it.
  EXPECT_EQ(bound([](NightlyBuild& b) {
              // Tag, version and commit agree with each other, so nothing but the all-zero commit
              // is left to refuse. The empty artifact list would give a different message, which
              // shows that the binding is checked before the count.
              const std::string tag = "v1.4.0-nightly.20250612.3.1.g000000000000";
              b.release.tag = tag;
              b.release.version = version::parse(tag);
              b.descriptor["tag"] = tag;
              b.descriptor["source_commit"] = std::string(40, '0');
              b.descriptor["artifacts"] = ojson::array();
            }),
            STEP9);
  // Upper-case commits bind only to a tag that repeats them in upper case.
  const auto upper_commit = [](std::string tag_commit) {
    return [tag_commit](NightlyBuild& b) {
      const std::string tag = "v1.4.0-nightly.20250612.3.1.g" + tag_commit;
      b.release.tag = tag;
      b.release.version = version::parse(tag);
      // The old assets have addresses under the old tag, so they go, and the new artifact is added
      // after the tag has changed.
      b.release.assets.clear();
      b.descriptor["tag"] = tag;
      b.descriptor["source_commit"] = "ABCDEF0123456789ABCDEF0123456789ABCDEF01";
      b.descriptor["artifacts"] = ojson::array();
      b.add_artifact("macos", "aarch64", "dmg", "n.dmg");
    };
  };
  // The commit is valid hex in upper case; its first twelve characters must equal the tag's suffix
  // exactly, case included.
  EXPECT_EQ(bound(upper_commit("ABCDEF012345")), "ok");
  EXPECT_EQ(bound(upper_commit("abcdef012345")), STEP9);
}

TEST(NightlyDescriptor, ImmutableTag) {
  const std::string commit = "0123456789abcdef0123456789abcdef01234567";
  EXPECT_TRUE(nightly::immutable_tag("1.4.0-nightly.20250612.3.1.g0123456789ab", commit));
  // A leading "v" and a build suffix are allowed. The eight digits need not form a real date, and
  // 18446744073709551615 is the largest counter that fits in 64 bits.
  EXPECT_TRUE(nightly::immutable_tag("v1.4.0-nightly.99999999.18446744073709551615.1.g0123456789ab+b", commit));
  // Near misses of the accepted form: 11 or 13 commit characters, seven date digits, a zero
  // counter, wrong case, a part too few or too many, a counter that is not a number, and one that
  // is a single step beyond 64 bits.
  for (const auto tag :
       {"1.4.0-nightly.20250612.3.1.g0123456789a", "1.4.0-nightly.20250612.3.1.g0123456789abc",
        "1.4.0-nightly.2025061.3.1.g0123456789ab", "1.4.0-nightly.20250612.0.1.g0123456789ab",
        "1.4.0-nightly.20250612.3.0.g0123456789ab", "1.4.0-Nightly.20250612.3.1.g0123456789ab",
        "1.4.0-nightly.20250612.3.1.g0123456789AB", "1.4.0-nightly.20250612.3.g0123456789ab",
        "1.4.0-nightly.20250612.3.1.g0123456789ab.x", "1.4.0-nightly.20250612.3.x.g0123456789ab",
        "1.4.0-nightly.20250612.18446744073709551616.1.g0123456789ab", "nightly", "1.4.0"}) {
    EXPECT_FALSE(nightly::immutable_tag(tag, commit)) << tag;
  }
  // The suffix equals the whole commit, but four characters are too short for either.
  EXPECT_FALSE(nightly::immutable_tag("1.4.0-nightly.20250612.3.1.g0123", "0123"));
}

TEST(NightlyDescriptor, ArtifactCountAndTargets) {
  const auto with = [](auto change) {
    NightlyBuild b;
    change(b);
    return check(b);
  };
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"] = ojson::array(); }),
            "the nightly descriptor's artifact count is outside its limit");
  // Makes n unsigned artifacts with distinct targets and names. The indexes count like digits: os
  // changes on every step, arch on every third and format on every ninth, which gives 3 * 3 * 8 =
  // 72 combinations, enough for 65. Number 64 is windows, x86, appimage. Linux is left out because
  // a deb there is refused without a signature.
  const auto many = [](std::size_t n) {
    return [n](NightlyBuild& b) {
      b.descriptor["artifacts"] = ojson::array();
      // Removes the fixture's own assets too, so the release holds what the loop adds.
      b.release.assets.clear();
      const std::string_view oses[] = {"macos", "windows", "freebsd"};
      const std::string_view arches[] = {"x86", "x86_64", "aarch64"};
      const std::string_view formats[] = {"dmg", "msi", "tar_gz", "portable_zip", "rpm", "deb", "flatpak", "appimage"};
      for (std::size_t i = 0; i < n; ++i) {
        b.add_artifact(std::string(oses[i % 3]), std::string(arches[(i / 3) % 3]), std::string(formats[(i / 9) % 8]),
                       "a" + std::to_string(i) + ".bin");
      }
    };
  };
  EXPECT_EQ(with(many(64)), "ok");
  EXPECT_EQ(with(many(65)), "the nightly descriptor's artifact count is outside its limit");

  // A new file name, but the target of the first artifact again.
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("macos", "aarch64", "dmg", "other.dmg"); }), STEP11A);
  // The reverse: a new target with a name already used. It is not published a second time, so the
  // release itself still lists that name once.
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("macos", "x86_64", "dmg", "nodric-1.4.0-macos-aarch64.dmg", "", false); }),
            STEP11A);
  // An asset name that repeats an earlier signature's name.
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("macos", "x86_64", "dmg", "nodric-1.4.0-linux-x86_64.deb.asc", "", false); }),
            STEP11A);
  // The pairing of system and format is not restricted here: a 32-bit FreeBSD archive passes.
  EXPECT_EQ(with([](NightlyBuild& b) {
              b.descriptor["artifacts"] = ojson::array();
              b.release.assets.clear();
              b.add_artifact("freebsd", "x86", "tar_gz", "n.tar.gz");
            }),
            "ok");
  // Only the exact tokens count; "zip" is not short for "portable_zip", and "arm64" below does not
  // stand for "aarch64".
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["target"]["format"] = "zip"; }), STEP11B);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["target"]["os"] = "MacOS"; }), STEP11B);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["target"]["arch"] = "arm64"; }), STEP11B);
  const auto identity = [&](std::string value) {
    return with([&](NightlyBuild& b) { b.descriptor["artifacts"][0]["isolation"]["package_identity"] = value; });
  };
  EXPECT_EQ(identity("x.nightly"), "ok");
  // The suffix alone is not enough; something must come before ".nightly".
  EXPECT_EQ(identity("nightly"), STEP11B);
  EXPECT_EQ(identity(".x.nightly"), STEP11B);
  // 121 characters plus the 8 of ".nightly" make 129, one over the limit; the next case has
  // exactly 128.
  EXPECT_EQ(identity(std::string(121, 'a') + ".nightly"), STEP11B);
  EXPECT_EQ(identity(std::string(120, 'a') + ".nightly"), "ok");
  EXPECT_EQ(identity("a b.nightly"), STEP11B);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["isolation"]["profile_contract"] = "-x"; }), STEP11B);
  // Zero reads as a valid number, so it is this rule that refuses it and not the reader.
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["isolation"]["profile_version"] = 0; }), STEP11B);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["isolation"]["associations"] = "all"; }), STEP11B);
}

TEST(NightlyDescriptor, Signatures) {
  const auto with = [](auto change) {
    NightlyBuild b;
    change(b);
    return check(b);
  };
  // A Linux deb must declare a signature.
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][1].erase("signature"); }), STEP11C);
  // A macOS dmg must not declare one, even when the signature itself is published.
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["signature"] = b.descriptor["artifacts"][1]["signature"]; }),
            STEP11C);
  // A portable zip for Linux is refused with a signature and, in the next case, without one, so
  // the combination as such is unsupported.
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("linux", "aarch64", "portable_zip", "n-portable.zip", ".asc"); }),
            STEP11C);
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("linux", "aarch64", "portable_zip", "n-portable.zip"); }), STEP11C);
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("linux", "aarch64", "dmg", "n.dmg", ".asc"); }), STEP11C);
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("linux", "aarch64", "arch_pkg", "a.pkg.tar.zst", ".sig"); }), "ok");
  // A signature is declared, so the refusal is about its identity: an arch_pkg takes ".sig", not
  // ".asc". The next case is the other way round for an rpm.
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("linux", "aarch64", "arch_pkg", "a.pkg.tar.zst", ".asc"); }), STEP11D);
  EXPECT_EQ(with([](NightlyBuild& b) { b.add_artifact("linux", "aarch64", "rpm", "a.rpm", ".sig"); }), STEP11D);
  // Sets the size in both the descriptor and the release, so the two agree and the bound alone
  // decides.
  const auto sig_size = [&](std::uint64_t size) {
    return with([&](NightlyBuild& b) {
      b.descriptor["artifacts"][1]["signature"]["size"] = size;
      for (auto& a : b.release.assets) {
        if (a.name.ends_with(".asc")) a.size = size;
      }
    });
  };
  // 16384 bytes is the largest signature accepted; zero is refused as well.
  EXPECT_EQ(sig_size(16384), "ok");
  EXPECT_EQ(sig_size(16385), STEP11D);
  EXPECT_EQ(sig_size(0), STEP11D);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][1]["signature"]["sha256"] = std::string(64, 'f'); }),
            STEP11D);
  // An unpublished signature gets the signature message, not the one for a missing artifact.
  EXPECT_EQ(with([](NightlyBuild& b) { std::erase_if(b.release.assets, [](auto& a) { return a.name.ends_with(".asc"); }); }),
            STEP11D);
}

TEST(NightlyDescriptor, ArtifactsMatchTheirPublishedAssets) {
  const auto with = [](auto change) {
    NightlyBuild b;
    change(b);
    return check(b);
  };
  // The name must be found in the release exactly once; this one is not there, and the next case
  // has it twice.
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["asset"]["name"] = "missing.dmg"; }), STEP11E);
  EXPECT_EQ(with([](NightlyBuild& b) { b.release.assets.push_back(b.release.assets[0]); }), STEP11E);
  // The descriptor itself and the checksum list pass the uniqueness test but never count as artifacts.
  EXPECT_EQ(with([](NightlyBuild& b) {
              b.release.assets.push_back(release::Asset{"SHA256SUMS.txt", 10, b.url("SHA256SUMS.txt"), std::string(64, 'a')});
              auto& asset = b.descriptor["artifacts"][0]["asset"];
              // Every field equals the published asset, so the reserved name is the one thing left
              // to refuse.
              asset = {{"name", "SHA256SUMS.txt"}, {"url", b.url("SHA256SUMS.txt")}, {"size", 10}, {"sha256", std::string(64, 'a')}};
            }),
            STEP11F);
  EXPECT_EQ(with([](NightlyBuild& b) {
              // Both sides say zero, so they agree, and the empty artifact itself is refused.
              b.release.assets[0].size = 0;
              b.descriptor["artifacts"][0]["asset"]["size"] = 0;
            }),
            STEP11F);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["asset"]["size"] = 1; }), STEP11F);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["asset"]["url"] = "https://github.com/x"; }), STEP11F);
  // Without a digest on the release side there is nothing to confirm the descriptor's digest
  // against, so the artifact is refused.
  EXPECT_EQ(with([](NightlyBuild& b) { b.release.assets[0].sha256.reset(); }), STEP11F);
  EXPECT_EQ(with([](NightlyBuild& b) { b.descriptor["artifacts"][0]["asset"]["sha256"] = std::string(64, 'b'); }), STEP11F);
  EXPECT_EQ(with([](NightlyBuild& b) {
              // Digests in the descriptor may be in upper case as well.
              auto digest = b.descriptor["artifacts"][0]["asset"]["sha256"].get<std::string>();
              for (char& c : digest) c = static_cast<char>(std::toupper(c));
              b.descriptor["artifacts"][0]["asset"]["sha256"] = digest;
            }),
            "ok");
}

TEST(NightlyDescriptor, HostileBytesNeverCrash) {
  NightlyBuild b;
  // The deep nesting would exhaust the stack of a reader that recurses without a limit. The others
  // bring broken UTF-8, records of the wrong shape, and a number too large for a double. The text
  // with a zero byte needs its length of 7 spelled out, or it would end early.
  const std::string inputs[] = {
      std::string(20000, '['), std::string(20000, '{'), "\xff\xfe\xfd", "{\"schema\": \"\xc3\x28\"}", "[[[[]]]]",
      "{\"artifacts\": [[], {}, null, 1]}", std::string("{\"a\":\0}", 7), "1e999999", "-0",
  };
  for (const auto& text : inputs) {
    // Publishing each text gives it a matching size and digest, so the bytes reach the reader.
    const std::string bytes = b.publish(text);
    const auto r = nightly::parse(bytes, b.app, b.release);
    // Stops here if a text was accepted, because error() below may only be called on a refusal.
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text.starts_with("unreadable nightly descriptor (")) << r.error();
  }
  // Names run from 1 to 128 characters. A digit may come first, but an underscore may not.
  EXPECT_TRUE(nightly::name(std::string(128, 'a')));
  EXPECT_FALSE(nightly::name(std::string(129, 'a')));
  EXPECT_FALSE(nightly::name(""));
  EXPECT_TRUE(nightly::name("9a_b-c.d"));
  EXPECT_FALSE(nightly::name("_a"));
}

}  // namespace

}  // namespace nightly_test
