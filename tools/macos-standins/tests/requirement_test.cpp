#include "requirement.hpp"

#include <gtest/gtest.h>

namespace requirement_test {

namespace req = tovrin_macos_standins::requirement;
namespace signing = tovrin_macos_standins::signing;

namespace {

TEST(StandinRequirement, EvaluatesAgainstSignerIdentifierAndTicket) {
  signing::Signer dev;
  dev.team = "ABCDE12345";
  dev.anchor = "apple generic";
  dev.leaf_fields = {"1.2.840.113635.100.6.1.13"};
  dev.intermediate_fields = {"1.2.840.113635.100.6.2.6"};
  signing::Signer self_signed = dev;
  self_signed.anchor = "none";

  const std::string full =
      "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and certificate "
      "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU]=\"ABCDE12345\" and "
      "(identifier \"a.b\" or identifier \"c.d\")";
  struct Case {
    std::string text;
    const signing::Signer* signer;
    std::string identifier;
    bool notarized;
    bool satisfied;
  } cases[] = {
      {full, &dev, "a.b", false, true},
      {full, &dev, "c.d", false, true},
      {full, &dev, "e.f", false, false},
      {full, &self_signed, "a.b", false, false},
      {full, nullptr, "a.b", true, false},
      {"certificate 1[field.1.2.840.113635.100.6.1.13] exists", &dev, "a.b", false, false},
      {"certificate root[field.1.2.840.113635.100.6.2.6] exists", &dev, "a.b", false, false},
      {"cert leaf[subject.OU] = ABCDE12345", &dev, "", false, true},
      {"certificate leaf[subject.CN] = \"x\"", &dev, "", false, false},
      {"notarized", &dev, "", true, true},
      {"notarized", &dev, "", false, false},
      {"!notarized or identifier = \"x\"", &dev, "x", true, true},
      {"identifier \"with \\\"quote\\\"\"", &dev, "with \"quote\"", false, true},
  };
  for (const auto& c : cases) {
    auto e = req::parse(c.text);
    ASSERT_TRUE(e) << c.text << ": " << e.error();
    EXPECT_EQ(req::satisfied(**e, {c.signer, c.identifier, c.notarized}), c.satisfied) << c.text;
  }
}

TEST(StandinRequirement, RefusesWhatItCannotRead) {
  const char* cases[] = {
      "",
      "anchor",
      "anchor apple generic and",
      "(identifier \"x\"",
      "identifier \"x",
      "certificate leaf[subject.OU]",
      "certificate middle[field.1] exists",
      "certificate leaf[issuer.CN] exists",
      "identifier x extra",
      "info [CFBundleVersion] = 1",
      "anchor apple generic & notarized",
  };
  for (const char* c : cases) EXPECT_FALSE(req::parse(c)) << c;
}

}  // namespace

}  // namespace requirement_test
