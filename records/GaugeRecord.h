#pragma once

// The record of one gauge: everything the program reads from it (identity, message, tag,
// descriptor, date, final assembly number, the seven parameters, the calibration block and
// its points) with the program, the time, the port and the polling address it was read
// with. dorvane-cli dump prints it; a backup file holds it; restore and compare read it back.
// Its fields: RecordFields.h; as JSON: RecordJson.h (writing) and RecordRead.h (reading);
// two records or a record and a gauge compared: RecordCompare.h.

#include "link/DeviceImage.h"
#include "link/ImageParts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane::records
{

// Where and when a record was read.
struct RecordOrigin
{
    std::string programVersion;
    std::string savedAt; // local time, ISO 8601 with its offset from UTC
    std::string port;
    std::uint32_t pollingAddress = 0;
    // Saved in practice or the tour (core/Profile.h): "simulated": true, "mode": "ИМИТАЦИЯ".
    bool simulated = false;

    bool operator==(const RecordOrigin&) const = default;
};

struct GaugeRecord
{
    // The live readings are no part of a record; points from pointCount on stay zero.
    link::DeviceImage image;
    RecordOrigin origin;
};

// This program, the time now, the port and address given, and whether the installed profile
// is a practice one.
RecordOrigin OriginNow(const std::string& port, std::uint32_t pollingAddress);

// The parts of a record that were not read from the gauge in this connection, by their names
// in the record: "identity", "message", "tag", "descriptor", "date", "finalAssemblyNumber",
// "params", "calibration", "points". The points are unread with the block, which says how
// many there are, and when it counts more than the 40 the program reads.
std::vector<std::string> RecordPartsUnread(const link::ImageParts& read,
                                           const link::DeviceImage& image);

// Why a text or file is no record this program can use, or a record no gauge can take, in
// the client's English and the windows' Russian.
struct RecordProblem
{
    std::string en;
    std::string ru;
};

// "01 92 05"
std::string GaugeIdText(const link::DeviceIdentity& identity);

} // namespace dorvane::records
