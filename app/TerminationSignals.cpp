/*
 * Routes SIGHUP and SIGTERM into the Qt event loop through a self-pipe. OnSignal writes the signal
 * number as one byte, and a socket notifier on the read end calls OnReadable, which drains the
 * pipe. The pipe ends and the previous handlers are file-scope statics that the constructor fills
 * and the destructor puts back.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int pipeEnds[2] = {-1, -1};
struct sigaction previousHup
{
};
struct sigaction previousTerm
{
};

void OnSignal(int number)
{
    // Restored afterwards, so the interrupted code sees its own errno and not the one write left.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe here; a full pipe already holds a request to end.
    [[maybe_unused]] const ssize_t written = write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        // If pipe2 fails, notifier_ stays null, so Installed() reports false and the destructor
        // does nothing.
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, &previousHup);
    sigaction(SIGTERM, &action, &previousTerm);
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnReadable);
}

TerminationSignals::~TerminationSignals()
{
    if (notifier_ == nullptr)
        return;
    sigaction(SIGHUP, &previousHup, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    delete notifier_;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::OnReadable()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop stops once the pipe is empty, and each pending
    // signal byte is emitted in turn.
    while (read(pipeEnds[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}
