/*
 * Pins down the text form of the nightly transaction journal, in which encode_entry turns an entry
 * into one compact JSON line and decode_entry reads it back or fails as Damaged. samples() feeds
 * both the round trip and a Python script that reads the same lines with its own JSON parser, so
 * that script's expected output has to follow the order of samples(). The other tests cover exact
 * bytes, the looser forms the decoder accepts, the start of each error text, and paths that cannot
 * be written.
 */
#include "nightly/transaction.hpp"

#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "tovrin_test_support/test_support.hpp"

namespace nightly_transaction_test {

using namespace palevo_launcher_native::nightly_transaction;
using palevo_launcher_native::manifest::PackageKind;
using palevo_launcher_native::manifest::Record;
using tovrin_test_support::TempDir;

namespace {

Identity id(const char* device, const char* node) { return Identity{device, node}; }

// Sets next but leaves previous unset, so one plan covers both a written record and a null one.
Entry sample_plan() {
  auto plan = std::make_unique<Plan>();
  plan->next = Record{"1.2.0-nightly.7", PackageKind::PortableZip, "/data/apps/lumetto/Lumetto Nightly.app", 17,
                      {"/data/apps/lumetto"}, false};
  plan->root = id("5", "99");
  plan->created_root = true;
  plan->new_directories = {Node{"a", id("5", "100"), true}};
  plan->new_ = {Node{"a/b\tc\x01\xc3\xa9/x", id("5", "101"), false}};
  plan->directory_moves = {"a"};
  return Entry{std::move(plan)};
}

std::vector<Entry> samples() {
  std::vector<Entry> out;
  // Device and node are text, not numbers. 4294967301 is 5 more than 32 bits can hold and -1 is
  // negative, and both have to come back unchanged.
  out.emplace_back(Header{1, "lumetto", id("4294967301", "2"), id("-1", "3")});
  out.emplace_back(Created{Node{"unpacked", id("5", "77"), true}});
  out.emplace_back(Metadata{Node{"installed.json", id("5", "78"), false}});
  out.push_back(sample_plan());
  // The committed field has three states, and unset has to stay distinct from false after a round
  // trip.
  out.emplace_back(Clean{true});
  out.emplace_back(Clean{false});
  out.emplace_back(Clean{std::nullopt});
  return out;
}

TEST(NightlyJournal, EncodesTheCompactForm) {
  // The comparison covers field order and the absence of spaces. An unset value is written as
  // null, not left out.
  EXPECT_EQ(encode_entry(Clean{true}).value(), R"({"type":"Clean","value":{"committed":true}})");
  EXPECT_EQ(encode_entry(Clean{}).value(), R"({"type":"Clean","value":{"committed":null}})");
  EXPECT_EQ(encode_entry(Created{Node{"unpacked", id("5", "77"), true}}).value(),
            R"({"type":"Created","value":{"path":"unpacked","id":{"device":"5","node":"77"},"directory":true}})");
  // Quotes inside a string are escaped, but the slash is not, although JSON would allow that too.
  EXPECT_EQ(encode_entry(Header{1, "a/\"b\"", id("1", "2"), id("3", "4")}).value(),
            R"({"type":"Header","value":{"version":1,"app":"a/\"b\"","apps":{"device":"1","node":"2"},)"
            R"("stage":{"device":"3","node":"4"}}})");
  const auto plan = encode_entry(sample_plan()).value();
  EXPECT_NE(plan.find(R"("previous":null,"next":{)"), std::string::npos) << plan;
  EXPECT_NE(plan.find("\"a/b\\tc\\u0001\xc3\xa9/x\""), std::string::npos) << plan;
}

TEST(NightlyJournal, EveryRecordRoundTripsByteForByte) {
  for (const auto& entry : samples()) {
    const auto text = encode_entry(entry).value();
    // The decoder tolerates the line ending, so a line can be passed on just as it was read. The
    // encoder does not add one itself.
    auto back = decode_entry(text + "\r\n");
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_TRUE(same_entry(*back, entry)) << text;
    // Encoding the decoded entry again would also reveal a difference that same_entry does not
    // compare.
    EXPECT_EQ(encode_entry(*back).value(), text);
  }
}

TEST(NightlyJournal, AnIndependentReaderSeesTheSameRecords) {
  TempDir dir;
  std::string lines;
  for (const auto& entry : samples()) lines += encode_entry(entry).value() + "\n";
  dir.write("journal.jsonl", lines);
  // For each line the script checks that type comes before value, then prints the type, the field
  // names in file order and one sample value. That value is the first non-empty one of id, apps,
  // root and committed; committed stands last so that false and null still reach the output.
  const std::string script =
      "import json,sys\n"
      "for line in open(sys.argv[1], encoding='utf-8'):\n"
      "    r = json.loads(line)\n"
      "    assert list(r) == ['type', 'value'], r\n"
      "    v = r['value']\n"
      "    print(r['type'], ','.join(v), json.dumps(v.get('id') or v.get('apps') or v.get('root') or v.get('committed'), "
      "separators=(',', ':')))\n";
  dir.write("read.py", script);
  // Needs python3 on the PATH. If it is missing, the shell still starts and the pipe still opens,
  // so the failure shows up as empty output in the comparison below.
  const std::string command = "python3 " + (dir / "read.py").string() + " " + (dir / "journal.jsonl").string();
  // pclose as the deleter ends the pipe on every way out of the test, and it is not called for a
  // null pipe.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buffer[512];
  while (auto n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  // A Header has no id and shows its apps identity, a Plan shows its root, and a Clean has nothing
  // but committed. The middle column pins the order of the fields.
  EXPECT_EQ(out,
            "Header version,app,apps,stage {\"device\":\"4294967301\",\"node\":\"2\"}\n"
            "Created path,id,directory {\"device\":\"5\",\"node\":\"77\"}\n"
            "Metadata path,id,directory {\"device\":\"5\",\"node\":\"78\"}\n"
            "Plan previous,next,root,created_root,directories,new_directories,old,new,directory_moves "
            "{\"device\":\"5\",\"node\":\"99\"}\n"
            "Clean committed true\n"
            "Clean committed false\n"
            "Clean committed null\n");
}

TEST(NightlyJournal, DecoderAcceptsEveryAllowedForm) {
  // A missing committed field reads the same as null.
  auto clean = decode_entry(R"({"type":"Clean","value":{}})");
  ASSERT_TRUE(clean) << clean.error();
  EXPECT_TRUE(same_entry(*clean, Entry{Clean{}}));
  // Three liberties at once: spaces around the record, value ahead of type, and an identity
  // written as an array, where ["5","6"] means device 5 and node 6.
  auto reversed = decode_entry(R"( {"value":{"path":"p","id":["5","6"],"directory":false},"type":"Created"} )");
  ASSERT_TRUE(reversed) << reversed.error();
  EXPECT_TRUE(same_entry(*reversed, Entry{Created{Node{"p", id("5", "6"), false}}}));
  // The record and its value may both be arrays, read in field order. 4294967295 is the largest
  // version that fits in 32 bits, and the last identity names node before device.
  auto arrays = decode_entry(R"(["Header",[4294967295,"x",["1","2"],{"node":"4","device":"3"}]])");
  ASSERT_TRUE(arrays) << arrays.error();
  EXPECT_TRUE(same_entry(*arrays, Entry{Header{4294967295u, "x", id("1", "2"), id("3", "4")}}));
  // The type may also be an object with the type's name as its key and null as its value.
  auto unit_tag = decode_entry(R"({"type":{"Clean":null},"value":{"committed":false}})");
  ASSERT_TRUE(unit_tag) << unit_tag.error();
  // previous and next may be missing when read, but they are written out again as null.
  auto plan = decode_entry(
      R"({"type":"Plan","value":{"root":{"device":"1","node":"2"},"created_root":true,"directories":[],)"
      R"("new_directories":[],"old":[],"new":[],"directory_moves":[]}})");
  ASSERT_TRUE(plan) << plan.error();
  const auto& decoded = *std::get<PlanBox>(*plan);
  EXPECT_FALSE(decoded.previous);
  EXPECT_FALSE(decoded.next);
  EXPECT_NE(encode_entry(*plan).value().find(R"({"previous":null,"next":null,)"), std::string::npos);
}

TEST(NightlyJournal, DecoderRefusesWhatIsNotARecord) {
  const std::string clean = R"({"type":"Clean","value":{"committed":true}})";
  // The two halves enclose a version number, so the cases built from them differ in nothing else.
  const std::string header_start = R"({"type":"Header","value":{"version":)";
  const std::string header_end = R"(,"app":"a","apps":["1","2"],"stage":["3","4"]}})";
  struct Case {
    std::string line;
    std::string starts;
  };
  // The numeric cases sit just past the limits: 4294967296 is one more than a u32 holds. Nesting
  // is tested on both sides of its limit: 127 open arrays are still read and fail for their
  // length, while the 128th exceeds the recursion limit.
  const std::vector<Case> cases = {
      {R"({"type":"Clean"})", "missing field `value`"},
      {"{}", "missing field `type`"},
      {R"({"type":"Clean","value":{},"extra":1})", "unknown field `extra`"},
      {R"({"type":"Clean","value":{"committed":true,"other":1}})", "unknown field `other`, expected `committed`"},
      {R"({"type":"Created","value":{"path":"p","id":["5","6"],"directory":false,"size":1}})", "unknown field `size`"},
      {R"({"type":"Clean","type":"Clean","value":{}})", "duplicate field `type`"},
      {R"({"type":"Clean","value":{"committed":true,"committed":true}})", "duplicate field `committed`"},
      {R"({"type":"clean","value":{}})", "unknown variant `clean`, expected"},
      {R"({"type":3,"value":{}})", "invalid type"},
      {header_start + "1.0" + header_end, "invalid type: floating point"},
      {header_start + "-1" + header_end, "invalid value: integer `-1`, expected u32"},
      {header_start + "4294967296" + header_end, "invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"Header","value":["1","x"]})", "invalid length 2, expected struct Header with 4 elements"},
      {R"({"type":"Created","value":{"path":"p","id":["5","6","7"],"directory":false}})", "invalid length 3"},
      {R"({"type":"Created","value":{"path":"p","id":["5","6"]}})", "missing field `directory`"},
      {R"({"type":"Clean","value":[true]})", "invalid type: sequence, expected struct variant Entry::Clean"},
      {"[1]", "invalid length 1"},
      {clean + clean, "trailing characters"},
      {clean.substr(0, clean.size() - 1), "EOF while parsing an object"},
      {R"({"type":"Cle)", "EOF while parsing a string"},
      {R"({"type":"Plan","value":{"directories":[)", "EOF while parsing a list"},
      {"  \n", "EOF while parsing a value"},
      {std::string(127, '[') + std::string(127, ']'), "invalid length 1"},
      {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_entry(c.line);
    ASSERT_FALSE(decoded) << c.line;
    EXPECT_EQ(decoded.error().kind, palevo_launcher_native::nightly_profile::ErrorKind::Damaged);
    // Only the start of the text is compared, because the message goes on to give a position,
    // which the next check looks for.
    EXPECT_TRUE(decoded.error().text.starts_with(c.starts)) << c.line << "\n  gave: " << decoded.error();
    EXPECT_NE(decoded.error().text.find(" at line "), std::string::npos) << decoded.error();
  }
}

TEST(NightlyJournal, PathsThatAreNotTextCannotBeWritten) {
  // Byte 0xff occurs nowhere in valid UTF-8. Encoding has to fail, because a replacement character
  // would record a path that differs from the one on disk.
  auto bad = encode_entry(Created{Node{"a\xff", id("1", "2"), false}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), palevo_launcher_native::nightly_profile::Error(palevo_launcher_native::nightly_profile::ErrorKind::Damaged,
                                                                    "path contains invalid UTF-8 characters"));
  auto plan = std::make_unique<Plan>();
  // 0xc3 opens a two-byte sequence that is cut off here. This shows that the paths in a plan's
  // lists are checked as well.
  plan->directory_moves = {"\xc3"};
  EXPECT_FALSE(encode_entry(Entry{std::move(plan)}));
}

}  // namespace

}  // namespace nightly_transaction_test
