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

const char* WriteReasonName(WriteReason reason)
{
    switch (reason)
    {
    case WriteReason::None:
        return "none";
    case WriteReason::NewConnection:
        return "new-connection";
    case WriteReason::NoLink:
        return "no-link";
    case WriteReason::OldFirmware:
        return "old-firmware";
    case WriteReason::NotIdentified:
        return "not-identified";
    case WriteReason::CheckFailed:
        return "check-failed";
    case WriteReason::OtherGauge:
        return "other-gauge";
    case WriteReason::Refused:
        return "refused";
    case WriteReason::Differs:
        return "differs";
    case WriteReason::NoAnswerAtNewAddress:
        return "no-answer-at-new-address";
    case WriteReason::OtherAtNewAddress:
        return "other-at-new-address";
    }
    return "";
}

} // namespace dorvane::link
