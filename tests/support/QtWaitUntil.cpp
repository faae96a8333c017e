/*
 * Wraps WaitUntil so that each round between checks processes pending Qt events for up to 5 ms.
 */
#include "support/QtWaitUntil.h"

#include <QCoreApplication>

namespace dorvane::test
{

void ProcessEventsOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool QtWaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    return WaitUntil(condition, bound, ProcessEventsOnce);
}

} // namespace dorvane::test
