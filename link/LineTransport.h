#pragma once

// What the link and the address scan need of the line to the gauge: open and close it, write a
// whole frame, wait for a received character with a time limit, hand over what has arrived,
// discard what is buffered, and be woken from a wait. SerialTransport is the serial port; tests
// put a scripted line in its place.

#include "link/PortError.h"

#include <cstdint>
#include <functional>
#include <string>

namespace dorvane::link
{

// Line error kinds as bits; the first kind set (in this order) picks the text logged.
namespace LineError
{
constexpr unsigned InputOverflow = 0x0001;
constexpr unsigned Overrun = 0x0002;
constexpr unsigned Parity = 0x0004;
constexpr unsigned Frame = 0x0008;
constexpr unsigned Break = 0x0010;
} // namespace LineError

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
    // The LineError bits of errors the driver counted since the last call.
    using ErrorSink = std::function<void(unsigned errorBits)>;

    virtual ~LineTransport() = default;

    // Line errors go here (the link logs them). Set before OpenPort; called on the thread that
    // calls WaitForCharacter/ReadAvailable.
    virtual void SetErrorSink(ErrorSink sink) = 0;

    // On failure the port is closed again and LastError() says why.
    virtual bool OpenPort(const std::string& devicePath) = 0;
    virtual PortError LastError() const = 0;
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
