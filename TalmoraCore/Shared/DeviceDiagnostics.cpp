/*
 * Turns daily metrics and diagnostic reports into usage signals whose measurements are coarse
 * labels instead of exact figures. The two signal functions pick the name and parameters and leave
 * the wording to the label and bucket functions. The histogram helpers stand apart and reduce
 * bucketed counts to one optional number, the same form that the memory and seconds buckets
 * accept. Labels are part of what is sent, so changing one splits its data from earlier signals.
 */
#include "Shared/DeviceDiagnostics.h"

#include "Shared/TalmoraConstants.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talmora::DeviceDiagnostics {

namespace {

double midpoint(const HistogramBucket &bucket)
{
    // The exact samples within a bucket are unknown, so each is taken to lie in the middle, which
    // makes the sums below estimates.
    return (bucket.lowerBound + bucket.upperBound) * 0.5;
}

double weightedSum(const QList<HistogramBucket> &buckets)
{
    double sum = 0;
    for (const HistogramBucket &bucket : buckets)
        sum += double(bucket.count) * midpoint(bucket);
    return sum;
}

} // namespace

UsageSignal dailyMetricsSignal(const Daily &daily)
{
    SignalParameters parameters{
        {u"process"_s, processLabel(daily.bundleIdentifier)},
        {u"peakMemory"_s, memoryBucket(daily.peakMemoryMB)},
        {u"memoryExits"_s, exitCountBucket(daily.memoryLimitExits)},
        {u"abnormalExits"_s, exitCountBucket(daily.abnormalExits)},
        {u"hangTime"_s, secondsBucket(daily.hangSeconds)},
        {u"launch"_s, secondsBucket(daily.launchSeconds)},
    };
    // When the install channel is unknown the build parameter is left out entirely; the other
    // parameters are always present and say "none" or "unknown" instead.
    if (daily.isTestFlight)
        parameters.insert(u"build"_s, *daily.isTestFlight ? u"testflight"_s : u"store"_s);
    return {u"Metrics.daily"_s, std::move(parameters)};
}

UsageSignal diagnosticSignal(const Diagnostic &diagnostic,
                             const std::optional<QString> &bundleIdentifier)
{
    // The process is common to every kind; crash adds a signal, hang and slowLaunch add a
    // duration, and the last two kinds add nothing.
    SignalParameters parameters{{u"process"_s, processLabel(bundleIdentifier)}};
    switch (diagnostic.kind) {
    case Diagnostic::Kind::crash:
        parameters.insert(u"signal"_s, signalLabel(diagnostic.signal));
        return {u"Diagnostics.crash"_s, std::move(parameters)};
    case Diagnostic::Kind::hang:
        parameters.insert(u"duration"_s, secondsBucket(diagnostic.seconds));
        return {u"Diagnostics.hang"_s, std::move(parameters)};
    case Diagnostic::Kind::slowLaunch:
        parameters.insert(u"duration"_s, secondsBucket(diagnostic.seconds));
        return {u"Diagnostics.slowLaunch"_s, std::move(parameters)};
    case Diagnostic::Kind::cpuException:
        return {u"Diagnostics.cpuException"_s, std::move(parameters)};
    case Diagnostic::Kind::diskWriteException:
        return {u"Diagnostics.diskWriteException"_s, std::move(parameters)};
    }
    Q_UNREACHABLE();
    return {};
}

QLatin1StringView processLabel(const std::optional<QString> &bundleIdentifier)
{
    if (!bundleIdentifier)
        return "unknown"_L1;
    // Both comparisons are exact, so another bundle that merely starts with the prefix is "other".
    if (*bundleIdentifier == TalmoraConstants::bundlePrefix)
        return "app"_L1;
    if (*bundleIdentifier == TalmoraConstants::keyboardBundleID)
        return "keyboard"_L1;
    return "other"_L1;
}

QLatin1StringView memoryBucket(std::optional<double> megabytes)
{
    // NaN needs its own test: it fails every "<" comparison below and would otherwise end up as
    // "over-200MB".
    if (!megabytes || std::isnan(*megabytes) || *megabytes < 0)
        return "none"_L1;
    const double value = *megabytes;
    // The tests run upwards and the first match wins, so a lower bound belongs to its bucket: 50
    // gives "50-70MB", and exactly 200 already gives "over-200MB".
    if (value < 30)
        return "under-30MB"_L1;
    if (value < 50)
        return "30-50MB"_L1;
    if (value < 70)
        return "50-70MB"_L1;
    if (value < 100)
        return "70-100MB"_L1;
    if (value < 200)
        return "100-200MB"_L1;
    return "over-200MB"_L1;
}

QLatin1StringView exitCountBucket(qint64 count)
{
    // A negative count is treated as no exits.
    if (count <= 0)
        return "0"_L1;
    if (count == 1)
        return "1"_L1;
    if (count <= 5)
        return "2-5"_L1;
    return "over-5"_L1;
}

QLatin1StringView secondsBucket(std::optional<double> seconds)
{
    if (!seconds || std::isnan(*seconds) || *seconds < 0)
        return "none"_L1;
    const double value = *seconds;
    // Bounds work as in memoryBucket(): 0.25 is "250ms-1s" and 15 is "over-15s".
    if (value < 0.25)
        return "under-250ms"_L1;
    if (value < 1)
        return "250ms-1s"_L1;
    if (value < 2)
        return "1-2s"_L1;
    if (value < 5)
        return "2-5s"_L1;
    if (value < 15)
        return "5-15s"_L1;
    return "over-15s"_L1;
}

// The numbers are Darwin's, where the reports come from (SIGBUS is 10 there, not 7).
QLatin1StringView signalLabel(std::optional<int> signal)
{
    if (!signal)
        return "none"_L1;
    switch (*signal) {
    case 4:
        return "SIGILL"_L1;
    case 5:
        return "SIGTRAP"_L1;
    case 6:
        return "SIGABRT"_L1;
    case 9:
        return "SIGKILL"_L1;
    case 10:
        return "SIGBUS"_L1;
    case 11:
        return "SIGSEGV"_L1;
    default:
        return "other"_L1;
    }
}

// The mean of the midpoints, weighted by count. Three samples in 0 to 2 and one in 2 to 4 give (3
// * 1 + 1 * 3) / 4 = 1.5.
std::optional<double> histogramAverage(const QList<HistogramBucket> &buckets)
{
    qint64 total = 0;
    for (const HistogramBucket &bucket : buckets)
        total += bucket.count;
    // Guards the division: buckets that are present but hold no samples have no average.
    if (buckets.isEmpty() || total <= 0)
        return std::nullopt;
    return weightedSum(buckets) / double(total);
}

// The estimated sum of the samples, 6 for the example above. Unlike the average, it is 0 and not
// absent when the buckets exist but their counts are zero.
std::optional<double> histogramTotal(const QList<HistogramBucket> &buckets)
{
    if (buckets.isEmpty())
        return std::nullopt;
    return weightedSum(buckets);
}

} // namespace talmora::DeviceDiagnostics
