#include "link/SerialTransport.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dorvane::link;

namespace
{

// A pseudo-terminal pair: the transport opens the slave path, the test plays the modem on the
// master side.
class PtyPair
{
public:
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) < 0 || unlockpt(master_) < 0)
            return;
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof name) == 0)
            slavePath_ = name;
    }
    ~PtyPair() { CloseMaster(); }

    bool Ok() const { return master_ >= 0 && !slavePath_.empty(); }
    const std::string& SlavePath() const { return slavePath_; }

    void Send(const std::vector<std::uint8_t>& bytes) const
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything the transport wrote, up to count bytes (waits for them, bounded).
    std::vector<std::uint8_t> Receive(std::size_t count) const
    {
        std::vector<std::uint8_t> got;
        while (got.size() < count)
        {
            pollfd in{master_, POLLIN, 0};
            if (poll(&in, 1, 5000) <= 0)
                break;
            std::uint8_t chunk[256];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

class SerialTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal available";
        transport.SetErrorSink([this](unsigned bits) { lineErrors.push_back(bits); });
        ASSERT_TRUE(transport.OpenPort(pty.SlavePath())) << transport.LastError();
    }

    // Reads what arrives until count bytes are in or the line stays quiet.
    std::vector<std::uint8_t> ReadUpTo(std::size_t count, std::vector<int>* chunkSizes = nullptr)
    {
        std::vector<std::uint8_t> got;
        while (got.size() < count && transport.WaitForCharacter(5000) == WaitOutcome::Character)
        {
            // Room for more than one read, to see a read that takes more than it may.
            std::array<std::uint8_t, 2 * kFrameBufferSize> buffer;
            buffer.fill(0xA5);
            for (;;)
            {
                const int n = transport.ReadAvailable(buffer.data());
                if (n <= 0)
                    break;
                if (chunkSizes)
                    chunkSizes->push_back(n);
                EXPECT_LE(n, kFrameBufferSize);
                got.insert(got.end(), buffer.begin(), buffer.begin() + std::min(n, 200));
            }
        }
        return got;
    }

    PtyPair pty;
    SerialTransport transport;
    std::vector<unsigned> lineErrors;
};

// Every byte value a frame can carry passes untouched both ways: no CR/LF translation, no
// XON/XOFF, no signal or end-of-file characters, no stripping of the eighth bit.
TEST_F(SerialTransportTest, RawBytesTravelBothWays)
{
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

    transport.WriteFrame(all.data(), static_cast<int>(all.size()));
    EXPECT_EQ(pty.Receive(all.size()), all);

    pty.Send(all);
    EXPECT_EQ(ReadUpTo(all.size()), all);
    EXPECT_TRUE(lineErrors.empty()); // a pty keeps no error counters: nothing to report
}

// More than the driver's queue holds: the writer must wait for room and lose nothing.
TEST_F(SerialTransportTest, WriteLargerThanTheDriverQueueArrivesWhole)
{
    std::vector<std::uint8_t> big(256 * 1024);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i ^ (i >> 8));

    std::vector<std::uint8_t> received;
    std::thread reader([&] { received = pty.Receive(big.size()); });
    transport.WriteFrame(big.data(), static_cast<int>(big.size()));
    reader.join();
    EXPECT_TRUE(received == big) << received.size() << " of " << big.size() << " bytes";
}

TEST_F(SerialTransportTest, ReadsAtMostOneHundredBytesAtATime)
{
    std::vector<std::uint8_t> burst(250);
    for (std::size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<std::uint8_t>(i * 7);
    pty.Send(burst);

    std::vector<int> chunks;
    EXPECT_EQ(ReadUpTo(burst.size(), &chunks), burst);
    EXPECT_GE(chunks.size(), 3u);
}

TEST_F(SerialTransportTest, NothingWaitingReadsZero)
{
    std::uint8_t buffer[kFrameBufferSize];
    EXPECT_EQ(transport.ReadAvailable(buffer), 0);
}

TEST_F(SerialTransportTest, SilenceTimesOutAndPurgeDropsReceivedBytes)
{
    EXPECT_EQ(transport.WaitForCharacter(50), WaitOutcome::TimedOut);

    pty.Send({0xFF, 0xFF, 0x86});
    ASSERT_EQ(transport.WaitForCharacter(5000), WaitOutcome::Character);
    transport.PurgeAll();
    std::uint8_t buffer[kFrameBufferSize];
    EXPECT_EQ(transport.ReadAvailable(buffer), 0);
    EXPECT_EQ(transport.WaitForCharacter(50), WaitOutcome::TimedOut);
}

TEST_F(SerialTransportTest, WakeEndsTheWaitUntilCleared)
{
    // From another thread, while the worker is blocked in the wait.
    std::thread waker(
        [this]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            transport.Wake();
        });
    EXPECT_EQ(transport.WaitForCharacter(30000), WaitOutcome::Woken);
    waker.join();

    // Stays signalled (even with data waiting) until cleared.
    pty.Send({0x01});
    EXPECT_EQ(transport.WaitForCharacter(30000), WaitOutcome::Woken);
    transport.ClearWake();
    EXPECT_EQ(transport.WaitForCharacter(5000), WaitOutcome::Character);
}

TEST_F(SerialTransportTest, HangUpIsPortLostEveryTimeNotACharacter)
{
    pty.CloseMaster();
    // A lost port must keep answering "lost": a worker that saw "character" with nothing to
    // read would spin.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(transport.WaitForCharacter(5000), WaitOutcome::PortLost);
    std::uint8_t buffer[kFrameBufferSize];
    EXPECT_EQ(transport.ReadAvailable(buffer), -1);
    EXPECT_EQ(transport.LastError().kind, PortErrorKind::Disconnected); // the link logs why

    const std::uint8_t frame[] = {0xFF, 0x02, 0x80, 0x00, 0x00, 0x82};
    transport.WriteFrame(frame, sizeof frame); // must return, not hang
    transport.ClosePort();
    EXPECT_FALSE(transport.IsOpen());
}

// The wait of a link with nothing to send: bytes that arrive do not end it (they wait for the
// next send to purge them), the wake-up does, and so does the device hanging up, every time.
TEST_F(SerialTransportTest, IdleWaitEndsOnWakeOrHangUpNotOnBytes)
{
    pty.Send({0xFF, 0xFF, 0x86});
    ASSERT_EQ(transport.WaitForCharacter(5000), WaitOutcome::Character);
    transport.Wake();
    EXPECT_EQ(transport.WaitForWakeOrHangUp(), WaitOutcome::Woken);
    transport.ClearWake();

    // Blocked in the wait, bytes waiting, when the other side goes.
    std::thread unplug(
        [this]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pty.CloseMaster();
        });
    EXPECT_EQ(transport.WaitForWakeOrHangUp(), WaitOutcome::PortLost);
    unplug.join();
    EXPECT_EQ(transport.LastError().kind, PortErrorKind::Disconnected) << transport.LastError();
    EXPECT_EQ(transport.WaitForWakeOrHangUp(), WaitOutcome::PortLost);
    transport.ClosePort();
    EXPECT_EQ(transport.WaitForWakeOrHangUp(), WaitOutcome::PortLost);
}

TEST_F(SerialTransportTest, SecondOpenOfTheSamePortFailsUntilTheFirstCloses)
{
    SerialTransport other;
    EXPECT_FALSE(other.OpenPort(pty.SlavePath()));
    EXPECT_FALSE(other.IsOpen());
    EXPECT_EQ(other.LastError(), (PortError{PortErrorKind::Busy, pty.SlavePath(), 0}));

    // The first user is undisturbed.
    pty.Send({0x42});
    EXPECT_EQ(ReadUpTo(1), std::vector<std::uint8_t>{0x42});

    transport.ClosePort();
    EXPECT_TRUE(other.OpenPort(pty.SlavePath())) << other.LastError();
}

TEST(SerialTransportOpen, UnusablePathsFailAndStayClosed)
{
    char file[] = "/tmp/dorvane-not-a-tty-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);

    const std::vector<std::string> paths = {
        "", "/dev/does-not-exist/ttyUSB9", "/dev/ttyUSB-missing", "/dev/null", "/tmp", file};
    for (const std::string& path : paths)
    {
        SerialTransport transport;
        EXPECT_FALSE(transport.OpenPort(path)) << path;
        EXPECT_FALSE(transport.IsOpen()) << path;
        EXPECT_TRUE(transport.LastError().Failed()) << path;
        EXPECT_EQ(transport.WaitForCharacter(0), WaitOutcome::PortLost) << path;
        std::uint8_t buffer[kFrameBufferSize];
        EXPECT_EQ(transport.ReadAvailable(buffer), -1) << path;
    }
    unlink(file);
}

TEST(SerialTransportOpen, ReopenAfterCloseWorks)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    SerialTransport transport;
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(transport.OpenPort(pty.SlavePath())) << transport.LastError();
        const std::uint8_t byte = static_cast<std::uint8_t>(0x30 + round);
        transport.WriteFrame(&byte, 1);
        EXPECT_EQ(pty.Receive(1), std::vector<std::uint8_t>{byte});
        transport.ClosePort();
        transport.ClosePort(); // harmless twice
    }
}

// The exclusive flag lives on the device: when another descriptor keeps it open, closing must
// still clear the flag, or the next open of the same port (by a normal user) is refused.
TEST(SerialTransportOpen, CloseGivesUpExclusiveUseWhileOthersHoldTheDevice)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const int keeper = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);

    SerialTransport transport;
    ASSERT_TRUE(transport.OpenPort(pty.SlavePath())) << transport.LastError();
    int exclusive = -1;
    ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    transport.ClosePort();
    ASSERT_EQ(ioctl(keeper, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(keeper);
}

} // namespace
