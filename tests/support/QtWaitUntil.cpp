#include "support/QtWaitUntil.h"

#include <QCoreApplication>

void ProcessEventsOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool QtWaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    return WaitUntil(condition, bound, ProcessEventsOnce);
}
