#pragma once

// Waiting in tests for something another thread does: polls until the condition holds, and
// gives up after a generous bound so that a broken link or window fails the test instead of
// hanging it. The bound is never a measure of speed.

#include <chrono>
#include <functional>

namespace dorvane::test
{

inline constexpr std::chrono::milliseconds kWaitBound{30000};

// True once the condition holds; false when the bound passed first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = kWaitBound);

// The same, running eachRound between two looks at the condition (e.g. the Qt event loop).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound,
               const std::function<void()>& eachRound);

} // namespace dorvane::test
