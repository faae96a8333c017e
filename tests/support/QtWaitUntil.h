#pragma once

#include "support/WaitUntil.h"

namespace dorvane::test
{

// WaitUntil with the Qt event loop running meanwhile, for windows and queued signals.
bool QtWaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds bound = kWaitBound);

// One round of the Qt event loop (for LinkUnderTest::eachRound).
void ProcessEventsOnce();

} // namespace dorvane::test
