/*
 * Checks how a place in a text document is described by its document id and the text before, after
 * and selected, and when two such descriptions mean the same place. The table covers the
 * comparison; the two tests after it cover what the constructor and the JSON form do with empty
 * and absent texts.
 */
#include "Shared/KeyboardTextTarget.h"
#include "Codec/JsonCodec.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;

namespace {

const QUuid document = QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
const QUuid otherDocument = QUuid::fromString(u"7C9E6679-7425-40DE-944B-E07FC1F90AE7"_s);

using Text = std::optional<QString>;

struct MatchCase
{
    const char *name;
    KeyboardTextTarget left;
    KeyboardTextTarget right;
    bool matches;
};

// Absent text compares equal to empty text, but each side must have at least one text present,
// even an empty one. Two targets with only a document id therefore do not match, though they are
// identical.
const MatchCase kMatchCases[] = {
    {"sameText", {document, u"Hi "_s, u"!"_s, Text()}, {document, u"Hi "_s, u"!"_s, Text()}, true},
    {"otherDocument",
     {document, u"Hi"_s, Text(), Text()},
     {otherDocument, u"Hi"_s, Text(), Text()},
     false},
    {"absentBeforeCountsAsEmpty",
     {document, Text(), u"x"_s, Text()},
     {document, u""_s, u"x"_s, Text()},
     true},
    {"emptyPresentTextIsEnough",
     {document, u""_s, Text(), Text()},
     {document, u""_s, Text(), Text()},
     true},
    {"noTextsAtAll", {document, Text(), Text(), Text()}, {document, Text(), Text(), Text()}, false},
    {"oneSideWithoutTexts",
     {document, Text(), Text(), Text()},
     {document, u""_s, Text(), Text()},
     false},
    {"selectionOnOneSide",
     {document, u"a"_s, Text(), u"b"_s},
     {document, u"a"_s, Text(), Text()},
     false},
    {"sameSelection", {document, Text(), Text(), u"b"_s}, {document, Text(), Text(), u"b"_s}, true},
    {"otherAfter", {document, u"a"_s, u"b"_s, Text()}, {document, u"a"_s, u"c"_s, Text()}, false},
};

class TargetMatches : public testing::TestWithParam<MatchCase>
{
};

TEST_P(TargetMatches, DescribeTheSamePlace)
{
    EXPECT_EQ(GetParam().left.matches(GetParam().right), GetParam().matches);
    // The comparison is repeated with the sides swapped, so a rule that looks at only one side's
    // texts fails here.
    EXPECT_EQ(GetParam().right.matches(GetParam().left), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(KeyboardTextTarget, TargetMatches, testing::ValuesIn(kMatchCases),
                         [](const auto &info) { return info.param.name; });

TEST(KeyboardTextTarget, EmptySelectionIsStoredAsNone)
{
    const KeyboardTextTarget target(document, u""_s, u""_s, u""_s);
    // Only the selection is turned from empty into absent; before and after stay present and
    // empty, which is what lets such a target match at all.
    EXPECT_FALSE(target.selection);
    EXPECT_EQ(target.before, u""_s);
    EXPECT_EQ(target.after, u""_s);
}

TEST(KeyboardTextTarget, JsonLeavesOutAbsentTexts)
{
    const KeyboardTextTarget target(document, u"Hi "_s, std::nullopt, u"there"_s);
    // The whole string is compared: keys in alphabetical order, the id without braces, and no
    // "after" key because that text is absent.
    EXPECT_EQ(
        json::encode(target.toJson()),
        R"({"before":"Hi ","documentID":"0F8FAD5B-D9CB-469F-A165-70867728950E","selection":"there"})");
    EXPECT_EQ(KeyboardTextTarget::fromJson(target.toJson()), target);
    EXPECT_FALSE(KeyboardTextTarget::fromJson(json::decodeObject(R"({"before":"x"})").value()));
    // The id is valid here, so the refusal comes from "after" being a number. A wrong type is an
    // error and is not treated as an absent text.
    EXPECT_FALSE(KeyboardTextTarget::fromJson(
        json::decodeObject(R"({"documentID":"0F8FAD5B-D9CB-469F-A165-70867728950E","after":1})")
            .value()));
}

} // namespace
