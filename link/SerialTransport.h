#pragma once

// The byte channel to the HART modem: opens and configures the serial device, writes whole
// frames, waits for received characters with a time limit, hands over what the driver holds,
// discards buffered data and closes the port. The only code that touches termios and the
// serial ioctls.

#include "link/FrameLimits.h"
#include "base/Mutex.h"
#include "link/LineTransport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct serial_rs485; // the driver's (linux/serial.h)

namespace dorvane::link
{

class SerialTransport : public LineTransport
{
public:
    SerialTransport();
    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Line errors the driver counted go here (the link logs them). Set before OpenPort; called
    // on the thread that calls WaitForCharacter/ReadAvailable.
    void SetErrorSink(ErrorSink sink) override;

    // Opens the device exclusively and sets 1200 baud, 8 data bits, odd parity, 1 stop bit,
    // raw, no flow control, DTR on, RTS off. On failure the port is closed again and
    // LastError() says why.
    bool OpenPort(const std::string& devicePath) override;
    PortError LastError() const override EXCLUDES(errorLock_);
    bool IsOpen() const override;

    // Writes the whole frame with RTS raised, and returns when the driver has sent it out.
    // A failed write loses the frame (the reply time-out leads to a retry).
    void WriteFrame(const std::uint8_t* bytes, int length) override;

    // Waits up to timeoutMs for a received byte. TimedOut also purges both queues.
    WaitOutcome WaitForCharacter(int timeoutMs) override;

    // Polls the wake-up and the port for hang-up or error only (no POLLIN on the port, so
    // unsolicited bytes cannot turn the wait into a busy loop).
    WaitOutcome WaitForWakeOrHangUp() override;

    // Copies 0..kFrameBufferSize bytes that the driver already holds; never blocks.
    // Returns -1 when the port is lost (hang-up, unplugged, not open).
    int ReadAvailable(std::uint8_t* buffer) override;

    void PurgeAll() override;
    void ClosePort() override;

    // From any thread: the current or next wait returns Woken at once.
    void Wake() override;
    void ClearWake() override;

private:
    struct LineCounters
    {
        std::uint64_t inputOverflow = 0, overrun = 0, parity = 0, frame = 0, brk = 0;
    };

    void SetLastError(PortErrorKind kind, int error = 0) EXCLUDES(errorLock_);
    bool FailOpen(PortErrorKind kind, int error = 0);
    bool ReadLineCounters(LineCounters& counters) const;
    void ReportLineErrors();
    int ReadFailed(int error);
    void SetRts(bool on);
    void ReleasePort();

    std::atomic<int> fd_{-1};
    int wakeFd_ = -1; // eventfd; lives as long as the object so Wake() is always safe
    std::string devicePath_;
    bool driverRtsToggle_ = false; // the driver's RS-485 mode raises RTS while sending
    bool modemLines_ = false;      // the device lets us set DTR/RTS (ptys do not)
    bool haveCounters_ = false;    // the driver keeps line error counters (ptys do not)
    LineCounters counters_;
    std::unique_ptr<::serial_rs485> savedRs485_; // driver's RS-485 settings before we changed them
    ErrorSink errorSink_;
    mutable base::Mutex errorLock_;
    PortError lastError_ GUARDED_BY(errorLock_);
};

} // namespace dorvane::link
