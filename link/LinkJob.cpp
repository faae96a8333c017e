/*
 * Turns the job kind and outcome enums into fixed short names, one per enumerator, for serialized
 * reports.
 */
#include "link/LinkJob.h"

namespace dorvane::link
{

const char* JobKindName(JobKind kind)
{
    switch (kind)
    {
    case JobKind::WriteParams:
        return "write-params";
    case JobKind::WriteMessage:
        return "write-message";
    case JobKind::ChangeAddress:
        return "set-address";
    case JobKind::SaveCalibration:
        return "save-calibration";
    }
    // A value outside the listed enumerators falls through the switch and gets an empty string,
    // never null.
    return "";
}

const char* JobOutcomeName(JobOutcome outcome)
{
    switch (outcome)
    {
    case JobOutcome::Running:
        return "running";
    case JobOutcome::Confirmed:
        return "confirmed";
    case JobOutcome::NotConfirmed:
        return "not confirmed";
    case JobOutcome::Refused:
        return "refused";
    }
    return "";
}

} // namespace dorvane::link
