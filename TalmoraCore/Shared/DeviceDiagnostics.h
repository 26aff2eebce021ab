#pragma once

#include "Shared/TelemetryLabels.h"

#include <QList>
#include <QString>

#include <optional>

namespace talmora::DeviceDiagnostics {

// One day of the system's performance metrics for one process of the product.
struct Daily
{
    std::optional<QString> bundleIdentifier;
    std::optional<double> peakMemoryMB;
    int memoryLimitExits = 0;
    int abnormalExits = 0;
    std::optional<double> hangSeconds;
    std::optional<double> launchSeconds;
    std::optional<bool> isTestFlight;

    friend bool operator==(const Daily &, const Daily &) = default;
};

// One diagnostic report; only crashes carry a signal, only hangs and slow launches seconds.
struct Diagnostic
{
    enum class Kind
    {
        crash,
        hang,
        slowLaunch,
        cpuException,
        diskWriteException
    };

    static Diagnostic crash(std::optional<int> signal) { return {Kind::crash, signal, {}}; }
    static Diagnostic hang(std::optional<double> seconds) { return {Kind::hang, {}, seconds}; }
    static Diagnostic slowLaunch(std::optional<double> seconds)
    {
        return {Kind::slowLaunch, {}, seconds};
    }
    static Diagnostic cpuException() { return {Kind::cpuException, {}, {}}; }
    static Diagnostic diskWriteException() { return {Kind::diskWriteException, {}, {}}; }

    Kind kind;
    std::optional<int> signal;
    std::optional<double> seconds;

    friend bool operator==(const Diagnostic &, const Diagnostic &) = default;
};

// A bucket of a metric histogram as the system delivers it.
struct HistogramBucket
{
    double lowerBound = 0;
    double upperBound = 0;
    qint64 count = 0;
};

UsageSignal dailyMetricsSignal(const Daily &daily);
UsageSignal diagnosticSignal(const Diagnostic &diagnostic,
                             const std::optional<QString> &bundleIdentifier);

QLatin1StringView processLabel(const std::optional<QString> &bundleIdentifier);
QLatin1StringView memoryBucket(std::optional<double> megabytes);
QLatin1StringView exitCountBucket(qint64 count);
QLatin1StringView secondsBucket(std::optional<double> seconds);
QLatin1StringView signalLabel(std::optional<int> signal);

// The count-weighted mean of the bucket midpoints.
std::optional<double> histogramAverage(const QList<HistogramBucket> &buckets);
// The sum of count times midpoint.
std::optional<double> histogramTotal(const QList<HistogramBucket> &buckets);

} // namespace talmora::DeviceDiagnostics
