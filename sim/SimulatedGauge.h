#pragma once

// The simulated gauge: the gauge's side of HART on a pseudo-terminal. A thread reads the
// requests the program writes to the slave side, answers those addressed to the gauge,
// keeps what is written and produces live readings from an applied weight and temperature.
// Faults and line pacing can be switched on while it runs. All public members are safe to
// call from any thread.

#include "sim/GaugeFault.h"
#include "sim/GaugeStore.h"
#include "sim/PseudoTerminal.h"
#include "sim/RequestAssembler.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

constexpr int kSimReplyPreambles = 5;
constexpr int kSimFewPreambles = 2;
constexpr int kSimManyPreambles = 24;
constexpr std::size_t kRequestLogLimit = 100000;
constexpr double kLineCharacterSeconds = 11.0 / 1200.0; // start, 8 data, parity, stop

// One request the gauge took (good check byte, its own address).
struct ReceivedRequest
{
    std::uint8_t command = 0;
    std::int32_t index = -1; // point index of 154 and 155, else -1
};

struct GaugeCounters
{
    std::size_t requests = 0;      // taken: good check byte, the gauge's own address
    std::size_t badCheckBytes = 0; // complete frames with a wrong check byte (not answered)
    std::size_t otherAddress = 0;  // good frames for another address (not answered)
    std::size_t replies = 0;       // reply frames written (also faulty ones)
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
    bool Start(const std::string& linkPath = {});
    // Stops the thread, closes the pseudo-terminal and removes the symbolic link.
    void Stop();
    bool IsRunning() const;
    std::string SlavePath() const;
    std::string LinkPath() const;
    std::string LastError() const;

    // The physical world around the gauge.
    void SetWeight(double grams);
    void SetTemperature(double celsius);
    void SetNoise(double gramsStandardDeviation);
    double Weight() const;
    double Temperature() const;
    double Noise() const;

    // The live readings for the present weight and temperature, without noise.
    LiveReadings ReadingsNow() const;

    void SetFirmwareVersion(std::uint8_t tenths);
    void SetPollingAddress(std::uint8_t address);

    // A fault stays on until switched off; ArmFault applies it to the next `replies`
    // replies it can affect only (e.g. point-index-40 waits for a reply to 155).
    void SetFault(GaugeFault fault, bool on);
    void ArmFault(GaugeFault fault, int replies = 1);
    bool FaultActive(GaugeFault fault) const;
    void ClearFaults();

    // Paced: replies go out byte by byte at 1200 baud, 11 bits a character. The
    // turnaround delay is waited before every reply, paced or not.
    void SetPacing(bool on, int turnaroundMs);
    bool Paced() const;
    int TurnaroundMs() const;

    // A copy of what the gauge holds, or a replacement for it.
    GaugeStore Store() const;
    void SetStore(const GaugeStore& store);

    // The requests taken, oldest first (the latest kRequestLogLimit of them; the counters
    // keep the totals).
    std::vector<ReceivedRequest> Requests() const;
    GaugeCounters Counters() const;
    void ClearRequests(); // requests and counters
    // Waits (without spinning) until at least `count` requests have been taken since the
    // start or the last ClearRequests; false when the time ran out or the gauge stopped.
    bool WaitForRequests(std::size_t count, int timeoutMs) const;

private:
    void Run();
    void TakeBytes(const std::uint8_t* bytes, int count);
    void HandleFrame();
    bool TakeFault(GaugeFault fault); // with mutex_ held
    void Transmit(const std::vector<std::uint8_t>& bytes, bool paced, int turnaroundMs,
                  int requestBytes);
    bool WriteAll(const std::uint8_t* bytes, std::size_t count);
    void Nap(std::chrono::microseconds duration); // cut short by Stop

    mutable std::mutex mutex_;
    mutable std::condition_variable requestArrived_;
    GaugeStore store_;
    double grams_;
    double celsius_;
    double noise_ = 0;
    std::array<int, kGaugeFaultCount> faults_{}; // -1: on; n > 0: next n replies; 0: off
    bool paced_ = false;
    int turnaroundMs_ = 0;
    std::vector<ReceivedRequest> requests_;
    GaugeCounters counters_;
    std::mt19937 random_;
    std::string slavePath_;
    std::string linkPath_;
    std::string lastError_;

    // Used by the thread only (and by Start/Stop while it is not running).
    PseudoTerminal pty_;
    RequestAssembler assembler_;
    std::chrono::steady_clock::time_point lastByteAt_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
};
