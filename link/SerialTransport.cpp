#include "link/SerialTransport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace dorvane::link
{

namespace
{

// A frame must be out within this time; at 1200 baud a byte takes about 9.2 ms on the line.
constexpr int kWriteBaseMs = 1000;
constexpr int kWritePerByteMs = 20;

// What a pseudo-terminal or a driver without the feature answers to a serial-only ioctl.
bool IsUnsupported(int error)
{
    return error == ENOTTY || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The device is gone (hang-up, unplugged adapter) or the descriptor is no longer usable.
bool IsPortGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

// Repeats a system call that a signal interrupted.
template <typename Call> auto Retry(Call call)
{
    decltype(call()) result;
    do
    {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Unix98 pseudo-terminal slaves (major numbers 136..143) have no UART: the kernel keeps them at
// 8 bits without parity whatever is asked, and line speed means nothing there.
bool IsPseudoTerminal(int fd)
{
    struct stat info
    {
    };
    if (fstat(fd, &info) < 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= 136 && major <= 143;
}

// The settings the gauge's line cannot do without.
bool LineSettingsHold(const termios& t, bool pseudoTerminal)
{
    const bool raw = !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST) &&
                     !(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));
    if (pseudoTerminal)
        return raw;
    const bool frame = (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & (CSTOPB | CRTSCTS)) &&
                       (t.c_cflag & CREAD) && (t.c_cflag & PARENB) && (t.c_cflag & PARODD) &&
                       (t.c_iflag & INPCK);
    return raw && frame && cfgetispeed(&t) == B1200 && cfgetospeed(&t) == B1200;
}

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000));
}

} // namespace

SerialTransport::SerialTransport()
{
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

SerialTransport::~SerialTransport()
{
    ClosePort();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void SerialTransport::SetErrorSink(ErrorSink sink)
{
    errorSink_ = std::move(sink);
}

PortError SerialTransport::LastError() const
{
    base::MutexLock lock(errorLock_);
    return lastError_;
}

void SerialTransport::SetLastError(PortErrorKind kind, int error)
{
    base::MutexLock lock(errorLock_);
    lastError_ = {kind, kind == PortErrorKind::None ? std::string() : devicePath_, error};
}

bool SerialTransport::IsOpen() const
{
    return fd_.load() >= 0;
}

bool SerialTransport::FailOpen(PortErrorKind kind, int error)
{
    SetLastError(kind, error);
    ReleasePort();
    return false;
}

bool SerialTransport::OpenPort(const std::string& devicePath)
{
    ClosePort(); // only one port at a time
    devicePath_ = devicePath;
    SetLastError(PortErrorKind::None);

    if (wakeFd_ < 0)
        return FailOpen(PortErrorKind::WakeEvent, errno);
    if (devicePath.empty())
        return FailOpen(PortErrorKind::NoPath);

    // O_NONBLOCK: the open must not wait for carrier, and reads must never block.
    const int fd =
        Retry([&] { return open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
    {
        const int error = errno;
        if (error == EBUSY)
            return FailOpen(PortErrorKind::Busy);
        return FailOpen(PortErrorKind::Open, error);
    }
    fd_ = fd;

    // Nobody else may share the modem: TIOCEXCL refuses later opens (except by root), the lock
    // refuses any other program that plays by the same rule, root included.
    if (ioctl(fd, TIOCEXCL) < 0 && !IsUnsupported(errno))
        return FailOpen(PortErrorKind::Exclusive, errno);
    if (Retry([&] { return flock(fd, LOCK_EX | LOCK_NB); }) < 0)
    {
        const int error = errno;
        if (error == EWOULDBLOCK)
            return FailOpen(PortErrorKind::Busy);
        return FailOpen(PortErrorKind::Lock, error);
    }

    termios settings{};
    if (tcgetattr(fd, &settings) < 0)
        return FailOpen(PortErrorKind::NotSerial, errno);

    // Raw binary line: no echo, no line editing, no signals, no CR/LF translation, no software
    // or hardware flow control (0x11 and 0x13 are ordinary data bytes in a frame).
    settings.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                               IXON | IXOFF | IXANY | IMAXBEL);
    // Parity is checked and a byte received with a parity or framing error is dropped by the
    // driver rather than passed on as data; a break is not turned into a 0 byte. The driver
    // still counts these errors and ReadAvailable reports them.
    settings.c_iflag |= INPCK | IGNPAR | IGNBRK;
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS | CMSPAR);
    // HUPCL: DTR drops when the port is closed, as it is asserted only while the port is open.
    settings.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD | HUPCL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, B1200) < 0 || cfsetospeed(&settings, B1200) < 0)
        return FailOpen(PortErrorKind::Baud);
    // EINVAL can mean only that some request was not taken (a pseudo-terminal refuses parity
    // when nothing else changes), so what counts is what the driver holds afterwards.
    if (Retry([&] { return tcsetattr(fd, TCSANOW, &settings); }) < 0 && errno != EINVAL)
        return FailOpen(PortErrorKind::LineSettings, errno);
    termios applied{};
    if (tcgetattr(fd, &applied) < 0 || !LineSettingsHold(applied, IsPseudoTerminal(fd)))
        return FailOpen(PortErrorKind::LineSettingsRefused);

    // RTS carries the modem's transmit carrier: on only while sending. The driver's RS-485
    // mode does that exactly when the last stop bit is out; where the driver has no such mode
    // WriteFrame raises and drops RTS itself.
    driverRtsToggle_ = false;
    auto previous = std::make_unique<serial_rs485>();
    if (ioctl(fd, TIOCGRS485, previous.get()) == 0)
    {
        serial_rs485 wanted = *previous;
        wanted.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        wanted.delay_rts_before_send = 0;
        wanted.delay_rts_after_send = 0;
        // The driver writes back what it accepted; some silently drop the mode.
        if (ioctl(fd, TIOCSRS485, &wanted) == 0 && (wanted.flags & SER_RS485_ENABLED) &&
            (wanted.flags & SER_RS485_RTS_ON_SEND))
        {
            driverRtsToggle_ = true;
            savedRs485_ = std::move(previous);
        }
        else
        {
            ioctl(fd, TIOCSRS485, previous.get()); // leave the driver as it was
        }
    }

    // DTR on (the modem's power/ready line), RTS low until a frame is sent. Pseudo-terminals
    // have no modem lines; that is fine.
    modemLines_ = true;
    int dtr = TIOCM_DTR;
    if (ioctl(fd, TIOCMBIS, &dtr) < 0)
    {
        if (!IsUnsupported(errno))
            return FailOpen(PortErrorKind::Dtr, errno);
        modemLines_ = false;
    }
    if (modemLines_ && !driverRtsToggle_)
    {
        int rts = TIOCM_RTS;
        if (ioctl(fd, TIOCMBIC, &rts) < 0)
        {
            if (!IsUnsupported(errno))
                return FailOpen(PortErrorKind::Rts, errno);
            modemLines_ = false;
        }
    }

    // Line error counters exist on real UARTs and most USB adapters, not on ptys.
    haveCounters_ = ReadLineCounters(counters_);

    PurgeAll();
    return true;
}

bool SerialTransport::ReadLineCounters(LineCounters& counters) const
{
    serial_icounter_struct icount{};
    if (ioctl(fd_.load(), TIOCGICOUNT, &icount) < 0)
        return false;
    counters.inputOverflow = static_cast<unsigned>(icount.buf_overrun);
    counters.overrun = static_cast<unsigned>(icount.overrun);
    counters.parity = static_cast<unsigned>(icount.parity);
    counters.frame = static_cast<unsigned>(icount.frame);
    counters.brk = static_cast<unsigned>(icount.brk);
    return true;
}

void SerialTransport::ReportLineErrors()
{
    if (!haveCounters_ || fd_.load() < 0)
        return;
    LineCounters now;
    if (!ReadLineCounters(now))
        return;
    unsigned bits = 0;
    if (now.inputOverflow != counters_.inputOverflow)
        bits |= LineError::InputOverflow;
    if (now.overrun != counters_.overrun)
        bits |= LineError::Overrun;
    if (now.parity != counters_.parity)
        bits |= LineError::Parity;
    if (now.frame != counters_.frame)
        bits |= LineError::Frame;
    if (now.brk != counters_.brk)
        bits |= LineError::Break;
    counters_ = now;
    if (bits != 0 && errorSink_)
        errorSink_(bits);
}

void SerialTransport::SetRts(bool on)
{
    int rts = TIOCM_RTS;
    ioctl(fd_.load(), on ? TIOCMBIS : TIOCMBIC, &rts);
}

void SerialTransport::WriteFrame(const std::uint8_t* bytes, int length)
{
    const int fd = fd_.load();
    if (fd < 0 || bytes == nullptr || length <= 0)
        return;

    const bool toggleRts = modemLines_ && !driverRtsToggle_;
    if (toggleRts)
        SetRts(true);

    const auto deadline =
        Clock::now() + std::chrono::milliseconds(kWriteBaseMs + kWritePerByteMs * length);
    int written = 0;
    while (written < length)
    {
        const ssize_t n = write(fd, bytes + written, static_cast<std::size_t>(length - written));
        if (n > 0)
        {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // The driver's output queue is full: wait for room, but not for ever.
            const int left = MillisecondsLeft(deadline);
            pollfd out{fd, POLLOUT, 0};
            if (left == 0 || Retry([&] { return poll(&out, 1, left); }) <= 0 ||
                (out.revents & (POLLERR | POLLHUP | POLLNVAL)))
            {
                SetLastError(PortErrorKind::WriteTimeout);
                break;
            }
            continue;
        }
        SetLastError(PortErrorKind::Write, n < 0 ? errno : EIO);
        break;
    }

    // Return only when the frame is on the line: the reply wait starts now, and RTS must stay
    // up until the last stop bit is out.
    Retry([&] { return tcdrain(fd); });
    if (toggleRts)
        SetRts(false);
}

WaitOutcome SerialTransport::WaitForCharacter(int timeoutMs)
{
    const int fd = fd_.load();
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}};
    const int count = fd >= 0 ? 2 : 1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));

    int ready;
    for (;;)
    {
        ready = poll(fds, static_cast<nfds_t>(count), MillisecondsLeft(deadline));
        if (ready >= 0 || errno != EINTR)
            break;
    }
    if (fds[0].revents & POLLIN)
        return WaitOutcome::Woken;
    if (fd < 0)
    {
        SetLastError(PortErrorKind::NotOpen);
        return WaitOutcome::PortLost;
    }
    if (ready < 0)
    {
        // poll itself failing would fail again at once: treat the port as lost, never spin.
        SetLastError(PortErrorKind::Wait, errno);
        return WaitOutcome::PortLost;
    }
    if (ready == 0)
    {
        PurgeAll();
        ReportLineErrors();
        return WaitOutcome::TimedOut;
    }

    const short events = fds[1].revents;
    if (events & (POLLHUP | POLLERR | POLLNVAL))
    {
        // Hand over what arrived before the hang-up; after that the port is lost, so the
        // caller never sees "Character" with nothing to read.
        int waiting = 0;
        if (!(events & POLLNVAL) && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
            return WaitOutcome::Character;
        SetLastError(PortErrorKind::Disconnected);
        return WaitOutcome::PortLost;
    }
    if (events & POLLIN)
        return WaitOutcome::Character;
    return WaitOutcome::NoCharacter;
}

WaitOutcome SerialTransport::WaitForWakeOrHangUp()
{
    const int fd = fd_.load();
    if (fd < 0)
    {
        SetLastError(PortErrorKind::NotOpen);
        return WaitOutcome::PortLost;
    }
    // POLLHUP and POLLERR are reported whatever the events asked for.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, 0, 0}};
    for (;;)
    {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            // poll itself failing would fail again at once: treat the port as lost, never spin.
            SetLastError(PortErrorKind::Wait, errno);
            return WaitOutcome::PortLost;
        }
        if (fds[0].revents & POLLIN)
            return WaitOutcome::Woken;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
        {
            SetLastError(PortErrorKind::Disconnected);
            return WaitOutcome::PortLost;
        }
    }
}

int SerialTransport::ReadAvailable(std::uint8_t* buffer)
{
    const int fd = fd_.load();
    if (fd < 0)
    {
        SetLastError(PortErrorKind::NotOpen);
        return -1;
    }
    ReportLineErrors();

    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) < 0)
        return ReadFailed(errno);
    const int wanted = std::min(waiting, kFrameBufferSize);
    if (wanted <= 0)
        return 0;

    const ssize_t n = Retry([&] { return read(fd, buffer, static_cast<std::size_t>(wanted)); });
    if (n > 0)
        return static_cast<int>(n);
    if (n == 0)
    {
        // End of file on a tty: the other side hung up.
        SetLastError(PortErrorKind::Disconnected);
        return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return 0;
    return ReadFailed(errno);
}

int SerialTransport::ReadFailed(int error)
{
    if (!IsPortGone(error))
        return 0; // yields no bytes; the reply time-out leads to a retry
    SetLastError(PortErrorKind::Disconnected, error);
    return -1;
}

void SerialTransport::PurgeAll()
{
    const int fd = fd_.load();
    if (fd >= 0)
        tcflush(fd, TCIOFLUSH);
}

void SerialTransport::ReleasePort()
{
    const int fd = fd_.exchange(-1);
    if (fd < 0)
        return;
    if (savedRs485_)
        ioctl(fd, TIOCSRS485, savedRs485_.get()); // give the driver back its own settings
    savedRs485_.reset();
    driverRtsToggle_ = false;
    modemLines_ = false;
    haveCounters_ = false;
    // The exclusive flag belongs to the device, not to our descriptor: if someone else still
    // holds the device open (the simulated gauge keeps its pty open), it would outlive us and
    // refuse our own next open.
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    close(fd); // also drops DTR through HUPCL
}

void SerialTransport::ClosePort()
{
    PurgeAll();
    ReleasePort();
}

void SerialTransport::Wake()
{
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter still reads as signalled, so a failed write changes nothing.
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
}

void SerialTransport::ClearWake()
{
    if (wakeFd_ < 0)
        return;
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = read(wakeFd_, &value, sizeof value);
}

} // namespace dorvane::link
