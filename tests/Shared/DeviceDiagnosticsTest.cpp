/*
 * Checks how device measurements become coarse text labels and how those labels travel in usage
 * signals. Tables feed edge values to the memory, seconds and exit count buckets; the signal tests
 * then compare complete parameter sets, in which the same labels sit next to a process label. The
 * last test covers the step before that, where a histogram is reduced to a single total or
 * average.
 */
#include "Shared/DeviceDiagnostics.h"

#include "Shared/BucketCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
namespace Diagnostics = talmora::DeviceDiagnostics;

namespace {

using test::BucketCase;

// NaN compares false with every bound, so a check for negative values alone would let it through.
// That is why it has rows of its own below.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

using MeasureCase = BucketCase<std::optional<double>>;

// A bound belongs to the bucket above it: 30.0 gives "30-50MB", 199.99 is still "100-200MB" and
// 200.0 is "over-200MB". Absent, negative and NaN all give "none", while zero counts as a real
// measurement and lands in the lowest bucket.
const MeasureCase kMeasureCases[] = {
    {"memoryAbsent", Diagnostics::memoryBucket, std::nullopt, "none"},
    {"memoryNegative", Diagnostics::memoryBucket, -1.0, "none"},
    {"memoryNotANumber", Diagnostics::memoryBucket, notANumber, "none"},
    {"memoryZero", Diagnostics::memoryBucket, 0.0, "under-30MB"},
    {"memory30", Diagnostics::memoryBucket, 30.0, "30-50MB"},
    {"memory50", Diagnostics::memoryBucket, 50.0, "50-70MB"},
    {"memory70", Diagnostics::memoryBucket, 70.0, "70-100MB"},
    {"memory100", Diagnostics::memoryBucket, 100.0, "100-200MB"},
    {"memoryJustBelow200", Diagnostics::memoryBucket, 199.99, "100-200MB"},
    {"memory200", Diagnostics::memoryBucket, 200.0, "over-200MB"},
    {"secondsAbsent", Diagnostics::secondsBucket, std::nullopt, "none"},
    {"secondsNegative", Diagnostics::secondsBucket, -0.1, "none"},
    {"secondsNotANumber", Diagnostics::secondsBucket, notANumber, "none"},
    {"secondsZero", Diagnostics::secondsBucket, 0.0, "under-250ms"},
    {"seconds025", Diagnostics::secondsBucket, 0.25, "250ms-1s"},
    {"seconds1", Diagnostics::secondsBucket, 1.0, "1-2s"},
    {"seconds2", Diagnostics::secondsBucket, 2.0, "2-5s"},
    {"seconds5", Diagnostics::secondsBucket, 5.0, "5-15s"},
    {"seconds15", Diagnostics::secondsBucket, 15.0, "over-15s"},
};

// Memory and seconds share this suite because both functions take an optional double and each row
// carries the function it tests.
class MeasureBuckets : public test::BucketTest<std::optional<double>>
{
};

TEST_P(MeasureBuckets, LabelTheirEdges)
{
    expectItsLabel();
}

// The lambda turns the row's name into the test's name. GoogleTest accepts only letters, digits
// and underscores there and needs the names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(DeviceDiagnostics, MeasureBuckets, testing::ValuesIn(kMeasureCases),
                         [](const auto &info) { return info.param.name; });

// Unlike the measures above, a negative count gives "0" and not "none". The upper bound is
// inclusive here: 5 is still "2-5" and 6 is the first "over-5".
const BucketCase<qint64> kCountCases[] = {
    {"negative", Diagnostics::exitCountBucket, -3, "0"},
    {"zero", Diagnostics::exitCountBucket, 0, "0"},
    {"one", Diagnostics::exitCountBucket, 1, "1"},
    {"two", Diagnostics::exitCountBucket, 2, "2-5"},
    {"five", Diagnostics::exitCountBucket, 5, "2-5"},
    {"six", Diagnostics::exitCountBucket, 6, "over-5"},
};

class ExitCountBuckets : public test::BucketTest<qint64>
{
};

TEST_P(ExitCountBuckets, LabelTheirEdges)
{
    expectItsLabel();
}

INSTANTIATE_TEST_SUITE_P(DeviceDiagnostics, ExitCountBuckets, testing::ValuesIn(kCountCases),
                         [](const auto &info) { return info.param.name; });

struct SignalCase
{
    const char *name;
    std::optional<int> signal;
    const char *label;
};

// Darwin's numbers: 7 is SIGEMT there and 10 is SIGBUS, unlike Linux.
const SignalCase kSignalCases[] = {
    {"absent", std::nullopt, "none"},
    {"ill", 4, "SIGILL"},
    {"trap", 5, "SIGTRAP"},
    {"abort", 6, "SIGABRT"},
    {"emt", 7, "other"},
    {"kill", 9, "SIGKILL"},
    {"bus", 10, "SIGBUS"},
    {"segv", 11, "SIGSEGV"},
    {"term", 15, "other"},
};

class SignalLabels : public testing::TestWithParam<SignalCase>
{
};

TEST_P(SignalLabels, NameTheCrashSignal)
{
    // The process stays the same in each row, so only the signal label varies. Comparing the whole
    // parameter set also catches an extra key.
    const UsageSignal signal = Diagnostics::diagnosticSignal(
        Diagnostics::Diagnostic::crash(GetParam().signal), u"com.kelvanor.talmora"_s);
    EXPECT_EQ(signal.name, u"Diagnostics.crash"_s);
    EXPECT_EQ(signal.parameters,
              (SignalParameters{{u"process"_s, u"app"_s},
                                {u"signal"_s, QString::fromUtf8(GetParam().label)}}));
}

INSTANTIATE_TEST_SUITE_P(DeviceDiagnostics, SignalLabels, testing::ValuesIn(kSignalCases),
                         [](const auto &info) { return info.param.name; });

TEST(DeviceDiagnostics, ProcessLabelsRecogniseOnlyTheProductsOwnBundles)
{
    // No identifier gives "unknown", a foreign one gives "other". The match is exact: the share
    // identifier begins with the app's and still gives "other", as does the app's own in capitals.
    EXPECT_EQ(Diagnostics::processLabel(std::nullopt), "unknown"_L1);
    EXPECT_EQ(Diagnostics::processLabel(u"com.kelvanor.talmora"_s), "app"_L1);
    EXPECT_EQ(Diagnostics::processLabel(u"com.kelvanor.talmora.keyboard"_s), "keyboard"_L1);
    EXPECT_EQ(Diagnostics::processLabel(u"com.kelvanor.talmora.share"_s), "other"_L1);
    EXPECT_EQ(Diagnostics::processLabel(u"COM.KELVANOR.TALMORA"_s), "other"_L1);
}

TEST(DeviceDiagnostics, DailySignalAddsBuildOnlyWhenKnown)
{
    // The launch time is left unset and must still appear, as "none". The others fall into their
    // buckets: 48.2 gives "30-50MB", 7 exits give "over-5" and 0.1 seconds gives "under-250ms".
    Diagnostics::Daily daily;
    daily.bundleIdentifier = u"com.kelvanor.talmora.keyboard"_s;
    daily.peakMemoryMB = 48.2;
    daily.memoryLimitExits = 1;
    daily.abnormalExits = 7;
    daily.hangSeconds = 0.1;
    const SignalParameters expected{
        {u"process"_s, u"keyboard"_s},     {u"peakMemory"_s, u"30-50MB"_s},
        {u"memoryExits"_s, u"1"_s},        {u"abnormalExits"_s, u"over-5"_s},
        {u"hangTime"_s, u"under-250ms"_s}, {u"launch"_s, u"none"_s},
    };
    const UsageSignal withoutBuild = Diagnostics::dailyMetricsSignal(daily);
    EXPECT_EQ(withoutBuild.name, u"Metrics.daily"_s);
    EXPECT_EQ(withoutBuild.parameters, expected);

    // The flag has three states: unset leaves the build key out, false writes "store" and true
    // writes "testflight".
    daily.isTestFlight = false;
    SignalParameters store = expected;
    store.insert(u"build"_s, u"store"_s);
    EXPECT_EQ(Diagnostics::dailyMetricsSignal(daily).parameters, store);

    daily.isTestFlight = true;
    EXPECT_EQ(Diagnostics::dailyMetricsSignal(daily).parameters.value(u"build"_s), u"testflight"_s);
}

TEST(DeviceDiagnostics, DiagnosticSignalsCarryTheirOwnParameters)
{
    const auto hang =
        Diagnostics::diagnosticSignal(Diagnostics::Diagnostic::hang(3.0), std::nullopt);
    EXPECT_EQ(hang.name, u"Diagnostics.hang"_s);
    EXPECT_EQ(hang.parameters,
              (SignalParameters{{u"process"_s, u"unknown"_s}, {u"duration"_s, u"2-5s"_s}}));

    // A missing duration keeps its key with the label "none", so the set of keys doesn't depend on
    // whether a time was measured.
    const auto launch = Diagnostics::diagnosticSignal(
        Diagnostics::Diagnostic::slowLaunch(std::nullopt), u"org.example"_s);
    EXPECT_EQ(launch.name, u"Diagnostics.slowLaunch"_s);
    EXPECT_EQ(launch.parameters,
              (SignalParameters{{u"process"_s, u"other"_s}, {u"duration"_s, u"none"_s}}));

    // This kind has no measurement, so the process label is its only parameter.
    const auto cpu =
        Diagnostics::diagnosticSignal(Diagnostics::Diagnostic::cpuException(), std::nullopt);
    EXPECT_EQ(cpu.name, u"Diagnostics.cpuException"_s);
    EXPECT_EQ(cpu.parameters, (SignalParameters{{u"process"_s, u"unknown"_s}}));

    const auto disk =
        Diagnostics::diagnosticSignal(Diagnostics::Diagnostic::diskWriteException(), std::nullopt);
    EXPECT_EQ(disk.name, u"Diagnostics.diskWriteException"_s);
    EXPECT_EQ(disk.parameters.size(), 1);
}

TEST(DeviceDiagnostics, HistogramsReduceToMidpoints)
{
    // Each bucket counts as its midpoint times its count: 5 * 1 + 15 * 3 = 50 in total, and 50 / 4
    // samples = 12.5 on average.
    const QList<Diagnostics::HistogramBucket> buckets{{0, 10, 1}, {10, 20, 3}};
    EXPECT_DOUBLE_EQ(*Diagnostics::histogramTotal(buckets), 5 + 45);
    EXPECT_DOUBLE_EQ(*Diagnostics::histogramAverage(buckets), 50.0 / 4);

    // With buckets but no samples the total is a plain 0, but an average would divide by zero and
    // is therefore absent. With no buckets at all, both are absent.
    const QList<Diagnostics::HistogramBucket> empty{{0, 10, 0}, {10, 20, 0}};
    EXPECT_FALSE(Diagnostics::histogramAverage(empty));
    EXPECT_EQ(Diagnostics::histogramTotal(empty), 0.0);

    EXPECT_FALSE(Diagnostics::histogramAverage({}));
    EXPECT_FALSE(Diagnostics::histogramTotal({}));
}

} // namespace
