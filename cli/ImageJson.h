#pragma once

#include "link/DeviceImage.h"

#include <QJsonArray>
#include <QJsonObject>

#include <string>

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
