#pragma once

// The gauge's end of a pseudo-terminal: a thread takes the bytes the master writes to the
// slave side, collects them into request frames, hands each to whoever answers for the
// gauge, and writes the reply at once or paced like a 1200-baud line, holding a late reply
// back while it goes on listening. It knows nothing of what the gauge holds.

#include "sim/PseudoTerminal.h"
#include "sim/RequestAssembler.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dorvane::sim
{

constexpr double kLineCharacterSeconds = 11.0 / 1200.0; // start, 8 data, parity, stop

// What goes back for one request.
struct Outgoing
{
    std::vector<std::uint8_t> bytes;                 // empty: nothing
    bool paced = false;                              // byte by byte at 1200 baud
    int turnaroundMs = 0;                            // waited before the reply, paced or not
    std::optional<std::chrono::milliseconds> lateBy; // held back this much longer
};

class LineThread
{
public:
    // Called on the thread.
    struct Hooks
    {
        std::function<int()> minimumPreambles; // asked before each batch of bytes is taken
        std::function<Outgoing(const RequestFrame&)> answer;
        std::function<void()> heldReplySent;
    };

    explicit LineThread(Hooks hooks);
    ~LineThread();
    LineThread(const LineThread&) = delete;
    LineThread& operator=(const LineThread&) = delete;

    // Opens the pseudo-terminal and starts the thread. With a link path, a symbolic link to
    // the slave is made there (an existing symbolic link is replaced; any other file is left
    // alone and Start fails). False: the reason in `error`.
    bool Start(const std::string& linkPath, std::string& error);
    // Stops the thread, drops held replies, closes the pseudo-terminal and removes the
    // symbolic link while it still leads to the slave.
    void Stop();
    // Both valid between Start and Stop, for the thread that called them.
    const std::string& SlavePath() const { return pty_.SlavePath(); }
    const std::string& LinkPath() const { return linkPath_; }

private:
    struct HeldReply
    {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
        bool paced = false;
    };

    void Run();
    void TakeBytes(const std::uint8_t* bytes, int count);
    void HandleFrame();
    void Hold(HeldReply reply);
    void SendDueReplies();
    void Transmit(const std::vector<std::uint8_t>& bytes, bool paced, int turnaroundMs,
                  int requestBytes);
    void Send(const std::vector<std::uint8_t>& bytes, bool paced);
    bool WriteAll(const std::uint8_t* bytes, std::size_t count);
    void Nap(std::chrono::microseconds duration); // cut short by Stop
    void Close();

    const Hooks hooks_;
    // Used by the thread only (and by Start/Stop while it is not running).
    PseudoTerminal pty_;
    std::string linkPath_;
    RequestAssembler assembler_;
    std::chrono::steady_clock::time_point lastByteAt_;
    std::vector<HeldReply> held_; // late replies, earliest due first
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

} // namespace dorvane::sim
