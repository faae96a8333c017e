#include "sim/LineThread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::sim
{

namespace
{
constexpr int kPollMs = 100;
// A frame whose bytes stop coming for this long is abandoned, so a request cut short by the
// master does not swallow the start of the next one.
constexpr auto kInterCharacterGap = std::chrono::milliseconds(200);
constexpr auto kNoSlaveNap = std::chrono::milliseconds(50);
constexpr int kWriteWaitMs = 200;
} // namespace

LineThread::LineThread(Hooks hooks) : hooks_(std::move(hooks)) {}

LineThread::~LineThread()
{
    Stop();
}

bool LineThread::Start(const std::string& linkPath, std::string& error)
{
    if (thread_.joinable())
        return true;
    auto fail = [&](const std::string& reason)
    {
        Close();
        error = reason;
        return false;
    };
    if (!pty_.Open())
        return fail(pty_.LastError());
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return fail(std::string("eventfd: ") + std::strerror(errno));
    if (!linkPath.empty())
    {
        struct stat info
        {
        };
        if (lstat(linkPath.c_str(), &info) == 0)
        {
            // Only an old link of ours (or anyone's) is replaced, never a real file.
            if (!S_ISLNK(info.st_mode))
                return fail(linkPath + " exists and is not a symbolic link");
            ::unlink(linkPath.c_str());
        }
        if (symlink(pty_.SlavePath().c_str(), linkPath.c_str()) != 0)
            return fail("symlink " + linkPath + ": " + std::strerror(errno));
    }
    linkPath_ = linkPath;
    assembler_.Reset();
    held_.clear();
    stopping_ = false;
    thread_ = std::thread(&LineThread::Run, this);
    return true;
}

void LineThread::Stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    held_.clear();
    if (!linkPath_.empty())
    {
        // Remove the link only while it still leads to our slave.
        char target[512];
        const ssize_t n = readlink(linkPath_.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == pty_.SlavePath())
            ::unlink(linkPath_.c_str());
    }
    Close();
}

void LineThread::Close()
{
    pty_.Close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
    linkPath_.clear();
}

void LineThread::Run()
{
    std::uint8_t buffer[256];
    while (!stopping_)
    {
        SendDueReplies();
        int waitMs = kPollMs;
        if (!held_.empty())
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                held_.front().due - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, kPollMs));
        }
        pollfd fds[2] = {{pty_.MasterFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, waitMs);
        if (stopping_)
            break;
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            continue;
        if (fds[0].revents & POLLIN)
        {
            const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
            if (n > 0)
            {
                TakeBytes(buffer, static_cast<int>(n));
                continue;
            }
        }
        // Nobody has the slave side open (it reports a hang-up until someone does): wait
        // instead of spinning on poll.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLIN))
        {
            assembler_.Reset();
            Nap(kNoSlaveNap);
        }
    }
}

void LineThread::TakeBytes(const std::uint8_t* bytes, int count)
{
    // The preamble count the gauge expects may have changed with what it holds; it checks
    // its own count again once a frame is complete.
    assembler_.SetMinimumPreambles(hooks_.minimumPreambles());
    const auto now = std::chrono::steady_clock::now();
    if (assembler_.InFrame() && now - lastByteAt_ > kInterCharacterGap)
        assembler_.Reset();
    lastByteAt_ = now;
    for (int i = 0; i < count && !stopping_; ++i)
        if (assembler_.Feed(bytes[i]))
            HandleFrame();
}

void LineThread::HandleFrame()
{
    const RequestFrame& request = assembler_.Frame();
    Outgoing out = hooks_.answer(request);
    if (out.bytes.empty())
        return;
    // On a real line the request's last character arrives only after the whole frame has
    // crossed it; the pseudo-terminal hands it over at once, so a paced gauge waits that
    // long before it starts its turnaround.
    const int requestBytes = request.preambles +
                             (request.longFrame ? 1 + kLongAddressBytes : 1 + kShortAddressBytes) +
                             2 + request.dataLength + 1;
    if (out.lateBy)
    {
        // Held back, not slept on: the gauge must hear the master's repeated request.
        const auto crossing = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kLineCharacterSeconds * (out.paced ? requestBytes : 0)));
        Hold({std::chrono::steady_clock::now() + crossing +
                  std::chrono::milliseconds(out.turnaroundMs) + *out.lateBy,
              std::move(out.bytes), out.paced});
        return;
    }
    Transmit(out.bytes, out.paced, out.turnaroundMs, out.paced ? requestBytes : 0);
}

void LineThread::Hold(HeldReply reply)
{
    const auto at = std::upper_bound(held_.begin(), held_.end(), reply.due,
                                     [](auto due, const HeldReply& r) { return due < r.due; });
    held_.insert(at, std::move(reply));
}

void LineThread::SendDueReplies()
{
    while (!held_.empty() && !stopping_ && held_.front().due <= std::chrono::steady_clock::now())
    {
        const HeldReply reply = std::move(held_.front());
        held_.erase(held_.begin());
        Send(reply.bytes, reply.paced);
        hooks_.heldReplySent();
    }
}

void LineThread::Nap(std::chrono::microseconds duration)
{
    if (duration.count() <= 0)
        return;
    pollfd wake{wakeFd_, POLLIN, 0};
    const timespec limit{static_cast<time_t>(duration.count() / 1000000),
                         static_cast<long>(duration.count() % 1000000) * 1000};
    ppoll(&wake, 1, &limit, nullptr);
}

void LineThread::Transmit(const std::vector<std::uint8_t>& bytes, bool paced, int turnaroundMs,
                          int requestBytes)
{
    Nap(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(kLineCharacterSeconds * requestBytes)));
    Nap(std::chrono::milliseconds(turnaroundMs));
    Send(bytes, paced);
}

void LineThread::Send(const std::vector<std::uint8_t>& bytes, bool paced)
{
    if (!paced)
    {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    // Each character leaves at its own time on the 1200-baud line; deadlines keep the
    // total right however long each write takes.
    const auto start = std::chrono::steady_clock::now();
    const auto character = std::chrono::duration<double>(kLineCharacterSeconds);
    for (std::size_t i = 0; i < bytes.size() && !stopping_; ++i)
    {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     character * static_cast<double>(i + 1));
        if (!WriteAll(&bytes[i], 1))
            return;
        Nap(std::chrono::duration_cast<std::chrono::microseconds>(
            due - std::chrono::steady_clock::now()));
    }
}

bool LineThread::WriteAll(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !stopping_)
    {
        const ssize_t n = ::write(pty_.MasterFd(), bytes + done, count - done);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false; // the slave side is gone: the reply is lost like on a dead line
        pollfd fds[2] = {{pty_.MasterFd(), POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, kWriteWaitMs) <= 0)
            return false;
    }
    return done == count;
}

} // namespace dorvane::sim
