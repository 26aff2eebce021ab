#include "Desktop/InsertionTarget.h"

#include "DesktopFakes.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

using Kind = InsertionFailure::Kind;
using Method = InsertionTarget::Method;

// Either a failure or the method of the captured target.
using Outcome = std::variant<Kind, Method>;

class CaptureCase : public ShellFixture
{
public:
    // A chain of plain containers above the field, `depth` levels, the top one being the
    // window; returns the path of the container `level` levels above the field.
    void nestField(int depth)
    {
        QString parent = u"/window"_s;
        for (int level = depth; level >= 1; --level) {
            const QString path = u"/c%1"_s.arg(level);
            addNode(path, parent, u"AXGroup"_s);
            parent = path;
        }
        field().parentPath = parent;
    }
    FakeAccessibility::Node &ancestor(int level)
    {
        return *accessibility.node(u"/c%1"_s.arg(level));
    }

    Outcome captureOutcome(std::optional<RunningApplication> app = targetApp())
    {
        const auto captured = InsertionTarget::capture(app, false);
        if (!captured)
            return captured.error().kind;
        return (*captured)->method;
    }
};

struct Case
{
    const char *name;
    std::function<void(CaptureCase &)> arrange;
    Outcome expected;
};

class CaptureTable : public CaptureCase, public ::testing::WithParamInterface<Case>
{
};

const Case kCases[] = {
    {"untrustedProcess", [](CaptureCase &c) { c.accessibility.setTrusted(false); },
     Kind::permission},
    {"settableTextField", [](CaptureCase &) {}, Method::direct},
    {"textArea", [](CaptureCase &c) { c.field().role = u"AXTextArea"_s; }, Method::direct},
    {"unsettableSelectedText", [](CaptureCase &c) { c.field().textSettable = false; },
     Method::paste},
    {"unanswerableSettable", [](CaptureCase &c) { c.field().textSettable.reset(); }, Method::paste},
    {"noFocusedElement", [](CaptureCase &c) { c.accessibility.setFocus(100, {}); }, Method::blind},
    {"button", [](CaptureCase &c) { c.field().role = u"AXButton"_s; }, Kind::noField},
    {"menuItem", [](CaptureCase &c) { c.field().role = u"AXMenuItem"_s; }, Kind::noField},
    {"link", [](CaptureCase &c) { c.field().role = u"AXLink"_s; }, Kind::noField},
    {"tableCell", [](CaptureCase &c) { c.field().role = u"AXCell"_s; }, Kind::noField},
    {"canvasWithoutTextRole", [](CaptureCase &c) { c.field().role = u"canvas"_s; }, Method::blind},
    {"noRole", [](CaptureCase &c) { c.field().role.reset(); }, Method::blind},
    {"disabledField", [](CaptureCase &c) { c.field().enabled = false; }, Kind::unsupported},
    {"noEnabledAttribute", [](CaptureCase &c) { c.field().enabled.reset(); }, Method::direct},
    {"readOnlyField", [](CaptureCase &c) { c.field().editable = false; }, Kind::unsupported},
    {"passwordField", [](CaptureCase &c) { c.field().subrole = u"AXSecureTextField"_s; },
     Kind::secure},
    {"passwordThreeLevelsUp",
     [](CaptureCase &c) {
         c.nestField(4);
         c.ancestor(3).subrole = u"AXSecureTextField"_s;
     },
     Kind::secure},
    {"passwordFourLevelsUp",
     [](CaptureCase &c) {
         c.nestField(4);
         c.ancestor(4).subrole = u"AXSecureTextField"_s;
     },
     Method::direct},
    {"webArea23LevelsUp",
     [](CaptureCase &c) {
         c.nestField(24);
         c.ancestor(23).role = u"AXWebArea"_s;
     },
     Method::paste},
    {"webArea24LevelsUp",
     [](CaptureCase &c) {
         c.nestField(24);
         c.ancestor(24).role = u"AXWebArea"_s;
     },
     Method::direct},
    {"selectionPastTheEnd",
     [](CaptureCase &c) {
         c.field().selection = {8, 4};
     },
     Method::blind},
    {"unreadableSelection", [](CaptureCase &c) { c.field().selection.reset(); }, Method::blind},
    {"unreadableValue", [](CaptureCase &c) { c.field().value.reset(); }, Method::blind},
    {"blindWithSecureInputOfAnotherApp",
     [](CaptureCase &c) {
         c.accessibility.setFocus(100, {});
         c.keys.setSecureInput({true, 200});
     },
     Method::blind},
    {"blindWithSecureInputOfTheTarget",
     [](CaptureCase &c) {
         c.accessibility.setFocus(100, {});
         c.keys.setSecureInput({true, 100});
     },
     Kind::secure},
    {"blindWithSecureInputOfUnknownOwner",
     [](CaptureCase &c) {
         c.accessibility.setFocus(100, {});
         c.keys.setSecureInput({true, std::nullopt});
     },
     Kind::secure},
};

TEST_P(CaptureTable, DecidesAsRuled)
{
    GetParam().arrange(*this);
    EXPECT_EQ(captureOutcome(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CaptureCase, NoApplicationOrOwnProcessHasNowhereToType)
{
    EXPECT_EQ(captureOutcome(std::nullopt), Outcome(Kind::noField));
    EXPECT_EQ(captureOutcome(FakeWorkspace::application(1, u"Talmora"_s)), Outcome(Kind::noField));
}

TEST_F(CaptureCase, PasswordTextIsNeverRead)
{
    field().subrole = u"AXSecureTextField"_s;
    field().value = u"hunter2"_s;
    EXPECT_EQ(captureOutcome(), Outcome(Kind::secure));
    EXPECT_EQ(field().valueReads, 0);
}

TEST_F(CaptureCase, CaptureRecordsFieldAndAsksForExposure)
{
    field().selection = InsertionTarget::Range{6, 5};
    const auto captured = InsertionTarget::capture(targetApp(), false);
    ASSERT_TRUE(captured);
    const InsertionTarget &target = **captured;
    EXPECT_EQ(target.value, u"hello world"_s);
    EXPECT_EQ(target.range, (InsertionTarget::Range{6, 5}));
    EXPECT_EQ(target.replacement, target.range);
    EXPECT_EQ(target.selectedText(), u"world"_s);
    EXPECT_EQ(target.appName(), u"Editor"_s);
    EXPECT_EQ(accessibility.exposureRequests(), QList<qint64>{100});

    const auto again = InsertionTarget::capture(targetApp(), false);
    EXPECT_TRUE(target.isSameField(**again));
    addField(u"other"_s, {0, 0}, u"/other"_s);
    accessibility.setFocus(100, u"/other"_s);
    EXPECT_FALSE(target.isSameField(**InsertionTarget::capture(targetApp(), false)));
}

TEST_F(CaptureCase, ForcedPasteReplacesDirect)
{
    const auto captured = InsertionTarget::capture(targetApp(), true);
    ASSERT_TRUE(captured);
    EXPECT_EQ((*captured)->method, Method::paste);
}

TEST_F(CaptureCase, NamelessApplicationIsThePreviousApp)
{
    RunningApplication app = targetApp();
    app.localizedName.reset();
    EXPECT_EQ((*InsertionTarget::capture(app, false))->appName(), u"previous app"_s);
}

TEST(MethodRaw, RoundTripsAndRejectsOthers)
{
    for (auto method : {Method::direct, Method::paste, Method::blind})
        EXPECT_EQ(InsertionTarget::methodFromRaw(InsertionTarget::toRaw(method)), method);
    EXPECT_FALSE(InsertionTarget::methodFromRaw(u"Direct"));
}

TEST(InsertionFailureMessage, IsTheUserSentence)
{
    EXPECT_EQ(message(InsertionFailure{Kind::secure}),
              u"talmora does not read or insert into password fields."_s);
    // The desktop's name for the permission, not the Mac's.
    EXPECT_EQ(message(InsertionFailure{Kind::permission}),
              u"enable accessibility (assistive technologies) in settings to insert into other "
              u"apps. your text is safe here."_s);
    EXPECT_EQ(message(InsertError(OperationError{})),
              u"talmora can't tell whether that went in. check before trying again; your words "
              u"are saved here."_s);
}

} // namespace
