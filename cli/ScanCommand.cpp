/*
 * Runs the address scan on a worker thread while the calling thread polls the interrupt flag and
 * cancels the scan when it is set, then turns the result into JSON merged into out. ScanJson
 * builds one object per gauge; OptionalText and Addresses give it null for texts not read and
 * arrays for address lists. The exit status is chosen in a fixed order: a port failure first, then
 * cancellation, then whether any gauge answered.
 */
#include "cli/ScanCommand.h"

#include "core/EventLog.h"
#include "core/LinkTexts.h"
#include "cli/CliOptions.h"
#include "link/PortAdvice.h"

#include <QJsonArray>

#include <chrono>
#include <cstdio>
#include <thread>

namespace dorvane::cli
{

namespace
{
// The waiting thread sleeps this long between looks at interrupted, so Cancel follows a Ctrl+C by
// at most about 50 ms.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

QJsonArray Addresses(const std::vector<std::uint8_t>& addresses)
{
    QJsonArray array;
    for (std::uint8_t address : addresses)
        array.append(address);
    return array;
}

QJsonValue OptionalText(const std::optional<std::string>& text)
{
    // Null rather than an empty string, so a text that could not be read stays distinct from one
    // the gauge holds empty.
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}
} // namespace

QJsonObject ScanJson(const link::ScanResult& result)
{
    QJsonArray gauges;
    for (const link::FoundGauge& gauge : result.gauges)
    {
        const link::DeviceIdentity& id = gauge.identity;
        // deviceId goes out as an array of its three bytes.
        gauges.append(QJsonObject{
            {"address", gauge.pollingAddress},
            {"longAddress", QString::fromStdString(link::LongAddressText(gauge.longAddress))},
            {"manufacturerId", id.manufacturerId},
            {"deviceType", id.deviceType},
            {"deviceId", QJsonArray{id.deviceId[0], id.deviceId[1], id.deviceId[2]}},
            {"softwareRev", id.softwareRev},
            {"tag", OptionalText(gauge.tag)},
            {"message", OptionalText(gauge.message)},
            {"sameLongAddressAt", Addresses(gauge.sameLongAddressAt)},
        });
    }
    return QJsonObject{
        {"addressCount", result.addressCount},
        {"addressesAsked", result.addressesAsked},
        {"gauges", gauges},
        {"unidentified", Addresses(result.unidentified)},
    };
}

int RunScan(const std::string& devicePath, bool allAddresses, const std::atomic<bool>& interrupted,
            QJsonObject& out)
{
    const int last =
        allAddresses ? link::AddressScan::kWideLastAddress : link::AddressScan::kNarrowLastAddress;
    std::fprintf(stderr, "dorvane-cli: asking polling addresses 0 to %d on %s\n", last,
                 devicePath.c_str());
    link::AddressScan::Hooks hooks;
    hooks.log = [](const link::LinkEvent& event)
    { core::InstalledEventLog().WriteText(core::LinkLogLine(event)); };
    hooks.found = [](const link::FoundGauge& gauge)
    {
        std::fprintf(stderr, "dorvane-cli: a gauge answers at polling address %u: %s %s\n",
                     static_cast<unsigned>(gauge.pollingAddress),
                     link::LongAddressText(gauge.longAddress).c_str(),
                     gauge.tag ? gauge.tag->c_str() : "(tag not read)");
    };

    // The scan runs on its own thread; this one watches for Ctrl+C and the like.
    link::AddressScan scan;
    link::ScanResult result;
    // Atomic because the worker sets it while this thread reads it in the loop.
    std::atomic<bool> done{false};
    {
        // The jthread joins at the closing brace, so result is complete before anything below
        // reads it.
        std::jthread worker(
            [&]
            {
                result = scan.Run(devicePath, last, hooks);
                done = true;
            });
        while (!done)
        {
            // Cancel is called again on every pass while interrupted stays true; the loop still
            // waits for Run to return.
            if (interrupted)
                scan.Cancel();
            std::this_thread::sleep_for(kPollInterval);
        }
    }

    // A port error is checked before cancellation and returns with out untouched; the advice line
    // is printed only when there is advice.
    if (result.portError.Failed())
    {
        std::fprintf(stderr, "dorvane-cli: %s\n",
                     core::PortErrorText(result.portError).toStdString().c_str());
        const link::PortAdvice advice = link::AdviseOnPortError(result.portError, devicePath);
        if (!advice.text.empty())
            std::fprintf(stderr, "dorvane-cli: %s\n",
                         core::PortAdviceText(advice.text).toStdString().c_str());
        return CliExit::PortError;
    }
    // A cancelled scan also leaves out untouched.
    if (result.cancelled)
        return CliExit::Interrupted;
    const QJsonObject json = ScanJson(result);
    // Key by key, so keys out already holds that the scan does not set, such as the port, stay.
    for (auto it = json.begin(); it != json.end(); ++it)
        out.insert(it.key(), it.value());
    // Unidentified addresses are reported but do not change the exit status.
    if (!result.unidentified.empty())
        std::fprintf(stderr,
                     "dorvane-cli: something answered at %zu address(es) but no identity could "
                     "be read (see \"unidentified\" and the frames in the event log)\n",
                     result.unidentified.size());
    // out is already filled here, so a silent line still yields the range asked and any
    // unidentified addresses.
    if (result.gauges.empty())
    {
        std::fprintf(stderr, "dorvane-cli: no gauge answered at polling addresses 0 to %d\n", last);
        return CliExit::GaugeSilent;
    }
    return CliExit::Success;
}

} // namespace dorvane::cli
