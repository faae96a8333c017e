#pragma once

#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/ReplyReceiver.h"

#include <QJsonArray>
#include <QJsonObject>

#include <string>
#include <vector>

// The device image (a copy taken through the link's door) as JSON, with the image's own
// field names.
QJsonObject IdentificationJson(const DeviceImage& image);
QJsonObject ParamsJson(const DeviceParams& params);
QJsonObject CalibrationJson(const CalibrationBlock& block);
// The points in use: from index 0 up to the first one whose strain and temperature codes
// are both 0.
QJsonArray PointsJson(const DeviceImage& image);
// Identification, parameters, calibration block and points in use.
QJsonObject FullImageJson(const DeviceImage& image);

// Copies the fields present in json into params. Every key must be one of the seven
// parameter names and every value a finite number; else false with the reason in error and
// params unchanged.
bool ParamsFromJson(const QJsonObject& json, DeviceParams& params, std::string& error);
// The parameter names json does not give, in the order of the output.
std::vector<std::string> ParamsMissingFrom(const QJsonObject& json);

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
std::vector<std::string> UnreadParts(const ImageParts& read, const DeviceImage& image,
                                     const PrintedParts& printed);

// The refused writes as [{"command": 158, "responseCode": 7}, ...].
QJsonArray RefusalsJson(const std::vector<WriteRefusal>& refusals);
