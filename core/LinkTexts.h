#pragma once

// The words for what the link reports as codes: its statuses, why a write was not confirmed,
// why a port failed, the advice on a port that does not open, the firmware notice, and every
// event-log line it tells. The one place they are made. The program's source language is
// Russian: the texts for the windows and the client come in Russian, and in English when the
// English translation is installed (the "LinkTexts" context of translations/dorvane_en.ts);
// the log lines, the record of changes and the client's JSON keep the Russian words.

#include "link/LinkEvent.h"
#include "link/LinkJob.h"
#include "link/LinkStatus.h"
#include "link/PortAdvice.h"
#include "link/PortError.h"

#include <QString>

#include <string>
#include <vector>

namespace dorvane::core
{

// The status's own text, else "Неизвестный статус %d" with its number.
QString LinkStatusText(link::LinkStatus status);
// Why a job was not confirmed (empty for None).
QString WriteReasonText(link::WriteReason reason);
// Why the port did not open or was lost (empty for kind None).
QString PortErrorText(const link::PortError& error);
// The advice, its sentences joined by a blank (empty for none).
QString PortAdviceText(const std::vector<link::AdviceSentence>& advice);
// The message on a gauge whose firmware is too old.
QString OldFirmwareText(const link::OldFirmwareNotice& notice);
// The event log's folder could not be made.
QString LogFolderErrorText(const std::string& folder);

// The same in Russian whatever the language: the log, the record of changes and the client's
// JSON keep these.
std::string LinkStatusRussian(link::LinkStatus status);
std::string WriteReasonRussian(link::WriteReason reason);
std::string PortErrorRussian(const link::PortError& error);
std::string PortAdviceRussian(const std::vector<link::AdviceSentence>& advice);
std::string OldFirmwareRussian(const link::OldFirmwareNotice& notice);
// The line errors the driver counted: the first kind set, in LineError's order ("" for none).
std::string LineErrorRussian(unsigned errorBits);

// The event log's line for what the link (or the address scan) told.
std::string LinkLogLine(const link::LinkEvent& event);

} // namespace dorvane::core
