#pragma once

// The one object through which the program talks to the gauge: it owns the serial port, the
// worker thread that does all the talking, the command queue, the link status and the device
// image. Callers ask for jobs (connect, write the parameters, write the message, change the
// polling address, save a calibration, read live readings), each carrying its own data; the
// worker sends the queue head, waits for its reply and moves the status and the jobs on.
// Qt-free: the event log, the settings and the firmware message box reach it as callbacks.
//
// The image holds only what the gauge answered in this connection: a new port, path or
// address, or a new connect, empties it and the queue, and ends queued jobs as not done.

#include "link/CommandQueue.h"
#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/LineTransport.h"
#include "link/LinkJob.h"
#include "link/LinkStatus.h"
#include "link/ReplyReceiver.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// What became of the last calibration save.
enum class CalibrationSaveState
{
    None,         // no save since the link was made
    InProgress,   // writes or their read-back still queued
    Confirmed,    // the gauge holds what was written
    NotConfirmed, // refused, still different after the rewrites, or not done
};

// The latest live readings and the number of the request they answered (0: none yet in this
// connection).
struct LiveSnapshot
{
    LiveReadings values;
    std::uint64_t answered = 0;
};

class HartLink
{
public:
    // One event-log line (already formatted, UTF-8). Called from the worker and the caller,
    // never with the link's mutex held.
    using LogSink = std::function<void(const std::string& line)>;
    // Reads a saved 32-bit setting; a missing value reads as 0.
    using SettingReader = std::function<std::uint32_t(const std::string& name)>;
    using SettingWriter = std::function<void(const std::string& name, std::uint32_t value)>;
    // Shows the firmware message to the user. Called on the worker thread, without the mutex
    // held; it must not block on the interface thread. Call acknowledge (from any thread, at
    // any time, even after the link is gone) once the user has closed the message.
    using FirmwareNotice =
        std::function<void(const std::string& text, std::function<void()> acknowledge)>;
    // The status has become newStatus. Called in the order of the changes, from whichever
    // thread changed it, never with the mutex held; a window must post it to its own thread.
    using StatusChanged = std::function<void(std::int32_t newStatus)>;
    // A job has ended (each once). Called on the thread that ended it, never with the mutex
    // held; for a record of every change made to a gauge.
    using JobFinished = std::function<void(const JobReport& report)>;

    struct Hooks
    {
        LogSink log;
        SettingReader readSetting;
        SettingWriter writeSetting;
        FirmwareNotice firmwareNotice;
        StatusChanged statusChanged;
        JobFinished jobFinished;
    };

    static constexpr const char* kPortSetting = "ComPort";
    static constexpr const char* kAddressSetting = "ShortAddress";
    static constexpr int kReplyWaitMs = 2200;            // wait for a reply after a frame
    static constexpr std::uint32_t kTimeoutLimit = 500;  // time-outs before "no response"
    static constexpr std::uint8_t kMinimumFirmware = 14; // tenths: 1.4
    static constexpr int kWriteRounds = 3; // writes of a job before it is given up
    static constexpr int kSaveRounds = kWriteRounds;
    static constexpr std::uint32_t kMaxPollingAddress = 63;
    // Replies spoilt by the line in a row before the status area says the line garbles.
    static constexpr int kGarbledLineLimit = 20;

    // Reads "ComPort" and "ShortAddress" through hooks.readSetting. The line is the serial
    // port unless another transport is given.
    explicit HartLink(Hooks hooks = {}, std::unique_ptr<LineTransport> transport = nullptr);
    ~HartLink(); // Shutdown() unless done already
    HartLink(const HartLink&) = delete;
    HartLink& operator=(const HartLink&) = delete;

    // --- where the gauge is; used by the next Connect ---
    void SetPortNumber(std::uint32_t number);
    // An explicit serial device (a pty, the command line's --port) opened instead of the
    // device of the port number; "" goes back to the port number.
    void SetDevicePath(const std::string& path);
    void SetPollingAddress(std::uint32_t address);
    std::uint32_t PortNumber() const;
    std::uint32_t PollingAddress() const;
    // The device the next open uses ("" when the port number maps to none).
    std::string DevicePath() const;

    // --- jobs (interface thread) ---

    // A new gauge: stops the worker, empties the image and the queue (queued jobs end as not
    // done), reopens the port and reads the gauge (identification, parameters, calibration).
    // Does nothing while a connect is still opening the port.
    void Connect();
    // Each returns the job's number; the job's report tells how it ended.
    std::uint64_t WriteParams(const DeviceParams& params);
    std::uint64_t WriteMessage(const std::string& utf8Text);
    // Writes the new polling address into the identified gauge, then reads it again at the new
    // address and checks that the same gauge answers.
    std::uint64_t ChangeAddress(std::uint32_t newAddress);
    // block and points as they are to be held; points beyond the vector are not written.
    std::uint64_t SaveCalibration(const CalibrationBlock& block,
                                  const std::vector<DevicePoint>& points);
    // Queues one live-readings request when nothing else waits; returns its number (0 when
    // nothing was queued).
    std::uint64_t RequestLiveReadings();
    // The calibration dialog has closed: queued reads are dropped, writes and jobs go on.
    void EndLiveReadings();
    // Lets the port go (for a scan of the line): stops the worker, closes the port, forgets
    // the gauge (queued jobs end as not done) and goes back to the initial status.
    void Disconnect();
    // Saves port and address (the first time), stops the worker and closes the port. Safe to
    // call again.
    void Shutdown();

    // --- what callers read ---

    DeviceImage ImageCopy() const;
    // Which parts of the image were read from the gauge in this connection.
    ImageParts PartsRead() const;
    LiveSnapshot LatestLive() const;
    // The report of a job (nothing for an unknown number).
    std::optional<JobReport> Report(std::uint64_t job) const;
    // Jobs finished since the last call (each reported once).
    std::vector<JobReport> TakeFinishedJobs();
    // Writes the gauge refused since the last call (each reported once).
    std::vector<WriteRefusal> TakeWriteRefusals();
    CalibrationSaveState LastCalibrationSave() const;
    // Requests queued plus jobs not finished (at least 1 while a connect is opening).
    std::size_t PendingCount() const;
    // A job has not finished: leaving now would lose something the user asked the gauge to keep.
    bool WritesPending() const;

    std::int32_t Status() const { return status_.load(); }
    std::string StatusText() const { return LinkStatusText(Status()); }
    bool Identified() const { return identified_.load(); }
    bool GotReply() const;
    bool IsRunning() const { return workerRunning_.load(); }
    std::uint32_t ReplyTimeouts() const { return replyTimeouts_.load(); }
    // Every reply for a while has been spoilt by the line (and none was sound).
    bool LineGarbles() const { return lineGarbles_.load(); }
    // Why the last open failed or the port was lost ("" when it did not).
    std::string LastPortError() const;
    // The port was open and went away (a USB modem pulled), as opposed to failing to open.
    bool PortWasLost() const { return portLost_.load(); }

    // Tests only: a shorter reply wait and time-out limit. Production keeps 2200 ms and 500.
    void SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit);

private:
    struct Job
    {
        enum class Phase
        {
            Waiting,   // behind another job, or the connect course still reading
            Check,     // command 0: is the gauge that answers the one that was read?
            Write,     // the writes queued
            ReadBack,  // what was written, read back
            NewAddress // the gauge read again at its new polling address
        };
        JobReport report;
        Phase phase = Phase::Waiting;
        int round = 1;
        bool pointsQueued = false; // a save: 160 and the point writes are queued
        int pointWrites = 0;       // a save: point writes queued in this round
        DeviceImage payload;       // what the caller asked to be written
        int pointCount = 0;        // a save: points 0 .. pointCount - 1 are written
        std::uint8_t newAddress = 0;
        std::array<std::uint8_t, 5> gauge{}; // the long address of the gauge it is for
        DeviceImage before;                  // what the gauge held when the job began
        ImageParts readBefore;
        std::uint8_t addressBefore = 0;
    };

    // --- expect mutex_ held ---
    void SetStatusLocked(std::int32_t code);
    void EntryAction(std::int32_t code);
    void AdvanceState(std::unique_lock<std::mutex>& lock, std::stop_token stop);
    bool HasWork() const;
    std::uint64_t AddJob(Job job);
    void AdvanceJobs();
    void StartJob(Job& job);
    void QueueWrites(Job& job, const std::vector<std::string>& differing);
    void QueueReadBack(Job& job);
    std::vector<std::string> Differing(const Job& job) const;
    std::vector<FieldChange> Changes(const Job& job) const;
    void FinishJob(JobOutcome outcome, std::string reason, std::vector<std::string> differing = {});
    void EndJobs(const std::string& reason);
    void ForgetGauge(const std::string& reason);
    void RestartIdentification();
    void Queue(const Job& job, std::uint8_t command, std::int32_t index, EntryRole role);
    void LogLocked(const std::string& line);

    void StopWorker();
    void Open();
    void FlushLog();
    void NotifyStatusChanges();
    void SetStatusFromWorker(std::int32_t code, std::stop_token stop);
    void WorkerLoop(std::stop_token stop);
    std::optional<QueuedCommand> NextToSend(std::stop_token stop);
    void SendFrame(const QueuedCommand& entry);
    void ReceiveWaiting(std::stop_token stop);
    void ShowFirmwareMessage(std::uint8_t softwareRev, std::stop_token stop);
    void CheckSilence(std::stop_token stop);
    void OnPortLost(std::stop_token stop);
    void Log(const std::string& line) const;

    // The user's answer to the firmware message; shared with the acknowledge callback, which
    // may outlive the link.
    struct FirmwareAnswer
    {
        std::atomic<std::uint64_t> acknowledged{0}; // the latest message closed, numbered from 1
        std::atomic<std::uint64_t> changes{0};      // bumped by an answer or a stop; waited on
    };

    // --- constant after construction ---
    const Hooks hooks_;
    const std::shared_ptr<FirmwareAnswer> firmwareAnswer_;

    // Guards everything under "guarded by mutex_". Never held while waiting for the port, the
    // user, another lock or a callback.
    mutable std::mutex mutex_;
    // Held while status notices are told, so that they reach the callback in order.
    std::mutex noticeLock_;

    // --- guarded by mutex_ ---
    CommandQueue queue_;
    ReceivedState received_;
    std::condition_variable_any workArrived_; // a request, a job or a status change
    std::vector<std::int32_t> statusNotices_; // changes not yet told to hooks_.statusChanged
    std::vector<std::string> pendingLog_;     // lines written under the mutex, logged after it
    std::vector<JobReport> pendingJobs_;      // finished under the mutex, told after it
    std::uint32_t portNumber_ = 0;            // "ComPort"
    std::uint32_t pollingAddress_ = 0;        // "ShortAddress"
    std::uint8_t activeAddress_ = 0; // the polling address this connection uses on the line
    std::string openedPath_;         // the device this connection opened
    std::string devicePath_;
    std::string lastPortError_;
    std::deque<Job> jobs_;                // unfinished, the head runs
    std::vector<JobReport> finished_;     // not yet taken
    std::vector<JobReport> reports_;      // every finished job, for Report()
    std::uint64_t nextJob_ = 1;
    std::uint64_t liveRequests_ = 0;
    std::optional<JobOutcome> lastSave_;
    std::jthread worker_; // replaced only on the interface thread, with the old one joined
    bool shutDown_ = false;

    // --- worker thread only (the interface thread touches them only with no worker) ---
    const std::unique_ptr<LineTransport> transport_;
    ReplyReceiver receiver_; // also guarded by mutex_: its state is the queue's and image's
    std::uint64_t firmwareMessages_ = 0; // firmware messages shown so far

    // --- atomic ---
    std::atomic<std::int32_t> status_{StatusInit}; // written under mutex_, read anywhere
    std::atomic<bool> identified_{false};
    std::atomic<bool> workerRunning_{false};
    std::atomic<bool> lineGarbles_{false};
    std::atomic<bool> portLost_{false};
    std::atomic<std::uint32_t> replyTimeouts_{0};
    std::atomic<int> replyWaitMs_{kReplyWaitMs};
    std::atomic<std::uint32_t> timeoutLimit_{kTimeoutLimit};
};
