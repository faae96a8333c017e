#pragma once

#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/ReplyReceiver.h"

#include <QJsonArray>
#include <QJsonObject>

#include <string>
#include <vector>

namespace dorvane::cli
{

// The image's JSON (identity, parameters, calibration, points, the whole record) is the
// gauge record's: records/RecordJson.h.

// What a command prints of the image.
struct PrintedParts
{
    bool identification = false; // identity, message, tag, descriptor, date, assembly number
    bool message = false;        // the message alone
    bool params = false;
    bool calibration = false; // the calibration block and the points in use
};

// The printed parts that were not read from the gauge in this connection, by their names in
// the output ("message", "tag", "params", "calibration", "points", ...). The points count as
// unread with the calibration block, which says how many there are.
std::vector<std::string> UnreadParts(const link::ImageParts& read, const link::DeviceImage& image,
                                     const PrintedParts& printed);

// The refused writes as [{"command": 158, "responseCode": 7}, ...].
QJsonArray RefusalsJson(const std::vector<link::WriteRefusal>& refusals);

} // namespace dorvane::cli
