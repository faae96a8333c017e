/*
 * Polls the condition every 2 ms on the calling thread until it holds or a steady-clock deadline
 * passes, running the optional hook each round; the two-argument form forwards an empty hook.
 */
#include "support/WaitUntil.h"

#include <thread>

namespace dorvane::test
{

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    return WaitUntil(condition, bound, {});
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound,
               const std::function<void()>& eachRound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        // The deadline is checked only after a failed look, so a condition already true returns
        // true even with a zero bound.
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (eachRound)
            eachRound();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace dorvane::test
