#pragma once

// The simulated gauge: the gauge's side of HART on a pseudo-terminal. A thread reads the
// requests the program writes to the slave side, answers those addressed to the gauge,
// keeps what is written and produces live readings from an applied weight and temperature.
// Faults and line pacing can be switched on while it runs. More gauges can share the line
// (multidrop), each with its own polling address and identity. All public members are safe
// to call from any thread.
//
// Here is what the gauge holds and how it is set, under one lock; the line's thread
// (LineThread) asks Answer for each request, which replies through ReplyToRequest under it.

#include "base/Mutex.h"
#include "sim/GaugeFault.h"
#include "sim/GaugeStore.h"
#include "sim/LineThread.h"
#include "sim/ReplyToRequest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace dorvane::sim
{

// The requests kept for Requests(): enough for a connect, a save with its rewrites and a scan
// of the line many times over, and small (64 KiB) for a gauge answering live readings for days
// inside the program.
constexpr std::size_t kRequestLogLimit = 4096;

// One request the gauge took (good check byte, its own address).
struct ReceivedRequest
{
    std::uint8_t command = 0;
    std::int32_t index = -1; // point index of 154 and 155, else -1
    std::size_t gauge = 0;   // which gauge of the line took it: 0 the first, 1.. those added
};

struct GaugeCounters
{
    std::size_t requests = 0;      // taken: good check byte, the address of a gauge of the line
    std::size_t badCheckBytes = 0; // complete frames with a wrong check byte (not answered)
    std::size_t otherAddress = 0;  // good frames for an address no gauge has (not answered)
    std::size_t replies = 0;       // reply frames written (also faulty ones)
    std::size_t lateReplies = 0;   // writes held back by the late-reply fault, once sent
};

class SimulatedGauge
{
public:
    SimulatedGauge();
    ~SimulatedGauge();
    SimulatedGauge(const SimulatedGauge&) = delete;
    SimulatedGauge& operator=(const SimulatedGauge&) = delete;

    // Opens the pseudo-terminal and starts answering. With a link path, a symbolic link to
    // the slave is made there (an existing symbolic link is replaced; any other file is
    // left alone and Start fails). False: reason in LastError(). True when already running.
    bool Start(const std::string& linkPath = {}) EXCLUDES(mutex_);
    // Stops the thread, closes the pseudo-terminal and removes the symbolic link.
    void Stop() EXCLUDES(mutex_);
    bool IsRunning() const;
    std::string SlavePath() const EXCLUDES(mutex_);
    std::string LinkPath() const EXCLUDES(mutex_);
    std::string LastError() const EXCLUDES(mutex_);

    // The physical world around the gauge.
    void SetWeight(double grams) EXCLUDES(mutex_);
    void SetTemperature(double celsius) EXCLUDES(mutex_);
    void SetNoise(double gramsStandardDeviation) EXCLUDES(mutex_);
    double Weight() const EXCLUDES(mutex_);
    double Temperature() const EXCLUDES(mutex_);
    double Noise() const EXCLUDES(mutex_);

    // The live readings for the present weight and temperature, without noise.
    link::LiveReadings ReadingsNow() const EXCLUDES(mutex_);
    // Changes every live reading the gauge sends from now on (a broken sensor's zero or
    // not-a-number); an empty function goes back to the physical model.
    void SetLiveEdit(std::function<void(link::LiveReadings&)> edit) EXCLUDES(mutex_);

    void SetFirmwareVersion(std::uint8_t tenths) EXCLUDES(mutex_);
    void SetPollingAddress(std::uint8_t address) EXCLUDES(mutex_);

    // A fault stays on until switched off; ArmFault applies it to the next `replies`
    // replies it can affect only (e.g. point-index-40 waits for a reply to 155). The scope
    // narrows it to one command and/or one reply in every N, e.g. {.command = 155}.
    void SetFault(GaugeFault fault, bool on, FaultScope scope = {}) EXCLUDES(mutex_);
    void ArmFault(GaugeFault fault, int replies = 1, FaultScope scope = {}) EXCLUDES(mutex_);
    bool FaultActive(GaugeFault fault) const EXCLUDES(mutex_);
    FaultSetting Fault(GaugeFault fault) const EXCLUDES(mutex_);
    // Every fault off: the named ones, line noise and the forced response code. Replies
    // already held back still go out.
    void ClearFaults() EXCLUDES(mutex_);

    // A reply hit by GaugeFault::LateReply goes out this much later than it would have
    // (start: kDefaultLateReplyDelay). The gauge keeps answering meanwhile; the held reply
    // is written whole, between other replies.
    void SetLateReplyDelay(std::chrono::milliseconds delay) EXCLUDES(mutex_);
    std::chrono::milliseconds LateReplyDelay() const EXCLUDES(mutex_);
    // Sets the delay and switches the late-reply fault on for `scope`; 0 switches it off.
    void SetLateReply(std::chrono::milliseconds delay, FaultScope scope = {}) EXCLUDES(mutex_);

    // Replies (of `scope`, the next `replies` of them) carry `code` as their first status
    // byte; 0 switches it off. With a code that does not carry the request out (see
    // ResponseCarriesOut) the gauge does nothing and sends no data; with a warning code it
    // carries the request out as usual.
    void SetResponseCode(std::uint8_t code, int replies = kUntilOff, FaultScope scope = {})
        EXCLUDES(mutex_);
    ResponseCodeSetting ResponseCode() const EXCLUDES(mutex_);

    // This share of the reply bytes written (every byte of every reply) is replaced by a
    // random other byte. False, and nothing changed, outside 0..100.
    bool SetLineNoise(double percent) EXCLUDES(mutex_);
    double LineNoise() const EXCLUDES(mutex_);
    // Restarts the line noise's random sequence, for noise that repeats from run to run.
    void SetLineNoiseSeed(std::uint32_t seed) EXCLUDES(mutex_);

    // Paced: replies go out byte by byte at 1200 baud, 11 bits a character. The
    // turnaround delay is waited before every reply, paced or not.
    void SetPacing(bool on, int turnaroundMs) EXCLUDES(mutex_);
    bool Paced() const EXCLUDES(mutex_);
    int TurnaroundMs() const EXCLUDES(mutex_);

    // A copy of what the gauge holds, or a replacement for it.
    GaugeStore Store() const EXCLUDES(mutex_);
    void SetStore(const GaugeStore& store) EXCLUDES(mutex_);

    // Multidrop: another gauge on the same line, answering command 0 at its own polling
    // address and long frames at its own long address, from its own store. The world, the
    // faults and the pacing are the line's and apply to every gauge. When two gauges share an
    // address, the one added first answers (so a copy of a gauge's identity at another polling
    // address is one gauge answering at two addresses). Returns the gauge's index: 1 for the
    // first added (the gauge of Store() is 0).
    std::size_t AddGauge(const GaugeStore& store) EXCLUDES(mutex_);
    // Takes the gauge of that index (1..) off the line; false when there is none.
    bool RemoveGauge(std::size_t index) EXCLUDES(mutex_);
    void RemoveAddedGauges() EXCLUDES(mutex_);
    // Every gauge of the line: [0] is Store(), then the added ones in their order.
    std::vector<GaugeStore> Gauges() const EXCLUDES(mutex_);

    // The requests taken, oldest first (the latest kRequestLogLimit of them; the counters
    // keep the totals).
    std::vector<ReceivedRequest> Requests() const EXCLUDES(mutex_);
    GaugeCounters Counters() const EXCLUDES(mutex_);
    void ClearRequests() EXCLUDES(mutex_); // requests and counters
    // Waits (without spinning) until at least `count` requests have been taken since the
    // start or the last ClearRequests; false when the time ran out or the gauge stopped.
    bool WaitForRequests(std::size_t count, int timeoutMs) const EXCLUDES(mutex_);

private:
    // On the line's thread: the request's reply, its pacing and any delay.
    Outgoing Answer(const RequestFrame& request) EXCLUDES(mutex_);
    int FewestPreambles() const EXCLUDES(mutex_);
    void HeldReplySent() EXCLUDES(mutex_);

    mutable base::Mutex mutex_;
    // Notified under mutex_ when a request is taken, after it when the gauge stops.
    mutable std::condition_variable_any requestArrived_;
    std::vector<GaugeStore> gauges_ GUARDED_BY(mutex_); // Gauges(): never empty
    double grams_ GUARDED_BY(mutex_);
    double celsius_ GUARDED_BY(mutex_);
    double noise_ GUARDED_BY(mutex_) = 0;
    std::function<void(link::LiveReadings&)> liveEdit_ GUARDED_BY(mutex_);
    LineFaults faults_ GUARDED_BY(mutex_);
    bool paced_ GUARDED_BY(mutex_) = false;
    int turnaroundMs_ GUARDED_BY(mutex_) = 0;
    std::vector<ReceivedRequest> requests_ GUARDED_BY(mutex_);
    GaugeCounters counters_ GUARDED_BY(mutex_);
    std::mt19937 random_ GUARDED_BY(mutex_);
    std::string slavePath_ GUARDED_BY(mutex_);
    std::string linkPath_ GUARDED_BY(mutex_);
    std::string lastError_ GUARDED_BY(mutex_);

    std::atomic<bool> running_{false}; // set under mutex_
    LineThread line_; // last: its thread stops before the state it answers from goes
};

} // namespace dorvane::sim
