#pragma once

// What the link and the address scan need of the line to the gauge: open and close it, write a
// whole frame, wait for a received character with a time limit, hand over what has arrived,
// discard what is buffered, and be woken from a wait. SerialTransport is the serial port; tests
// put a scripted line in its place.

#include <cstdint>
#include <functional>
#include <string>

namespace dorvane::link
{

enum class WaitOutcome
{
    Character,   // at least one received byte is waiting
    TimedOut,    // nothing arrived in time; both driver queues have been purged
    NoCharacter, // the wait ended without a received byte (nothing to read)
    Woken,       // Wake() was called; stays so until ClearWake()
    PortLost,    // the device hung up, was unplugged or the port is not open
};

class LineTransport
{
public:
    using ErrorSink = std::function<void(const std::string& text)>;

    virtual ~LineTransport() = default;

    // Classified line-error texts go here (the link logs them). Set before OpenPort; called on
    // the thread that calls WaitForCharacter/ReadAvailable.
    virtual void SetErrorSink(ErrorSink sink) = 0;

    // On failure the port is closed again and LastError() says why.
    virtual bool OpenPort(const std::string& devicePath) = 0;
    virtual std::string LastError() const = 0;
    virtual bool IsOpen() const = 0;

    // Writes the whole frame and returns when it has been sent out. A failed write loses the
    // frame (the reply time-out leads to a retry).
    virtual void WriteFrame(const std::uint8_t* bytes, int length) = 0;

    // Waits up to timeoutMs for a received byte. TimedOut also purges both queues.
    virtual WaitOutcome WaitForCharacter(int timeoutMs) = 0;

    // Waits with no time limit until Wake() is called (Woken) or the device hangs up, is
    // unplugged or the port is not open (PortLost). Bytes that arrive do not end it: they stay
    // in the driver for the next send to purge. For a link with nothing to send, so that a
    // modem pulled out is noticed at no cost while nothing happens.
    virtual WaitOutcome WaitForWakeOrHangUp() = 0;

    // Copies 0..kFrameBufferSize bytes that have already arrived; never blocks.
    // Returns -1 when the port is lost (hang-up, unplugged, not open).
    virtual int ReadAvailable(std::uint8_t* buffer) = 0;

    virtual void PurgeAll() = 0;
    virtual void ClosePort() = 0;

    // From any thread: the current or next wait returns Woken at once.
    virtual void Wake() = 0;
    virtual void ClearWake() = 0;
};

} // namespace dorvane::link
