#pragma once

// Every status the link sets (link/LinkStatus.h), for tests that check each one is shown.

#include "link/LinkStatus.h"

namespace dorvane::test
{

inline constexpr link::LinkStatus kEveryLinkStatus[] = {
    link::LinkStatus::Init,
    link::LinkStatus::Connecting,
    link::LinkStatus::Identifying,
    link::LinkStatus::WritingParameters,
    link::LinkStatus::LoadingParameters,
    link::LinkStatus::ReadingCalibration,
    link::LinkStatus::ReadingPoints,
    link::LinkStatus::WritingCalibration,
    link::LinkStatus::WritingPoints,
    link::LinkStatus::Idle,
    link::LinkStatus::DropReads,
    link::LinkStatus::Sending,
    link::LinkStatus::Reading,
    link::LinkStatus::NoResponse,
    link::LinkStatus::PortError,
    link::LinkStatus::OldFirmware,
    link::LinkStatus::ThreadError,
};

} // namespace dorvane::test
