#pragma once

// dorvane-cli scan: the gauges on the line, found by their polling addresses (0 to 15, or 0 to
// 63), as JSON. The link must not have the port open: the scan opens it itself.

#include "link/AddressScan.h"

#include <QJsonObject>

#include <atomic>
#include <string>

namespace dorvane::cli
{

// What the scan found: the range asked, each gauge that answered (its texts null when they
// could not be read) and the addresses whose replies stayed garbled or were refused.
QJsonObject ScanJson(const link::ScanResult& result);

// Scans the device, writing every frame to the event log and each gauge found to stderr, and
// puts the result into out. Returns the exit status: Success when a gauge answered,
// GaugeSilent when none did, PortError when the port did not open or was lost (the reason, and
// who holds the port when another program does, on stderr; out then untouched), Interrupted
// when interrupted became true meanwhile.
int RunScan(const std::string& devicePath, bool allAddresses, const std::atomic<bool>& interrupted,
            QJsonObject& out);

} // namespace dorvane::cli
