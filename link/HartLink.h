#pragma once

// The one object through which the program talks to the gauge: it owns the serial port, the
// worker thread that does all the talking, the command queue, the link status and the device
// image. Callers ask for jobs (connect, write the parameters, write the message, change the
// polling address, save a calibration, read live readings), each carrying its own data; the
// worker sends the queue head, waits for its reply and moves the status and the jobs on.
// Qt-free: the event log, the firmware message box and the windows reach it as callbacks. Where
// the gauge is (port, path, polling address) is handed to it; saving that is the program's.
//
// The image holds only what the gauge answered in this connection: a new port, path or
// address, or a new connect, empties it and the queue, and ends queued jobs as not done.

#include "link/CommandQueue.h"
#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/LineTransport.h"
#include "link/LinkEvent.h"
#include "link/LinkJob.h"
#include "link/LinkStatus.h"
#include "base/Mutex.h"
#include "link/PortError.h"
#include "link/ReplyReceiver.h"
#include "link/WriteJob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace dorvane::link
{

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
    // One event-log line, as data (the program words it). Called from the worker and the
    // caller, never with the link's mutex held.
    using LogSink = std::function<void(const LinkEvent& event)>;
    // Shows the firmware message to the user. Called on the worker thread, without the mutex
    // held; it must not block on the interface thread. Call acknowledge (from any thread, at
    // any time, even after the link is gone) once the user has closed the message.
    using FirmwareNotice = std::function<void(const OldFirmwareNotice& notice,
                                              std::function<void()> acknowledge)>;
    // The status has become newStatus. Called in the order of the changes, from whichever
    // thread changed it, never with the mutex held; a window must post it to its own thread.
    using StatusChanged = std::function<void(LinkStatus newStatus)>;
    // A job has ended (each once). Called on the thread that ended it, never with the mutex
    // held; for a record of every change made to a gauge.
    using JobFinished = std::function<void(const JobReport& report)>;
    // What callers read may have changed besides the status: a reply was handled (the image,
    // the parts read, the refusals, the line's state), a wait ran out or a job ended. Called
    // after the log lines and job reports it follows, on whichever thread made the change,
    // never with the mutex held; a window must post it to its own thread.
    using StateChanged = std::function<void()>;

    struct Hooks
    {
        LogSink log;
        FirmwareNotice firmwareNotice;
        StatusChanged statusChanged;
        JobFinished jobFinished;
        StateChanged stateChanged;
    };

    // The names the program saves the port number and polling address under.
    static constexpr const char* kPortSetting = "ComPort";
    static constexpr const char* kAddressSetting = "ShortAddress";
    static constexpr int kReplyWaitMs = 2200;            // wait for a reply after a frame
    static constexpr std::uint32_t kTimeoutLimit = 500;  // time-outs before "no response"
    static constexpr std::uint8_t kMinimumFirmware = 14; // tenths: 1.4
    static constexpr int kWriteRounds = 3; // writes of a job before it is given up
    static constexpr int kSaveRounds = kWriteRounds;
    // Pause before asking again a read the gauge refused or answered for another point, so a
    // gauge that always does cannot keep the line busy.
    static constexpr std::chrono::milliseconds kResendPause{200};
    // Replies spoilt by the line in a row before the status area says the line garbles.
    static constexpr int kGarbledLineLimit = 20;

    // Port number 0 and polling address 0 until told otherwise. The line is the serial port
    // unless another transport is given.
    explicit HartLink(Hooks hooks = {}, std::unique_ptr<LineTransport> transport = nullptr);
    ~HartLink(); // Shutdown() unless done already
    HartLink(const HartLink&) = delete;
    HartLink& operator=(const HartLink&) = delete;

    // --- where the gauge is; used by the next Connect ---
    void SetPortNumber(std::uint32_t number) EXCLUDES(mutex_);
    // An explicit serial device (a pty, the command line's --port) opened instead of the
    // device of the port number; "" goes back to the port number.
    void SetDevicePath(const std::string& path) EXCLUDES(mutex_);
    void SetPollingAddress(std::uint32_t address) EXCLUDES(mutex_);
    std::uint32_t PortNumber() const EXCLUDES(mutex_);
    std::uint32_t PollingAddress() const EXCLUDES(mutex_);
    // The device the next open uses ("" when the port number maps to none).
    std::string DevicePath() const EXCLUDES(mutex_);

    // --- jobs (interface thread) ---

    // A new gauge: stops the worker, empties the image and the queue (queued jobs end as not
    // done), reopens the port and reads the gauge (identification, parameters, calibration).
    // Does nothing while a connect is still opening the port.
    void Connect() EXCLUDES(mutex_);
    // Each returns the job's number; the job's report tells how it ended.
    std::uint64_t WriteParams(const DeviceParams& params) EXCLUDES(mutex_);
    std::uint64_t WriteMessage(const std::string& utf8Text) EXCLUDES(mutex_);
    // Writes the new polling address into the identified gauge, then reads it again at the new
    // address and checks that the same gauge answers.
    std::uint64_t ChangeAddress(std::uint32_t newAddress) EXCLUDES(mutex_);
    // block and points as they are to be held; points beyond the vector are not written.
    std::uint64_t SaveCalibration(const CalibrationBlock& block,
                                  const std::vector<DevicePoint>& points) EXCLUDES(mutex_);
    // Queues one live-readings request when nothing else waits; returns its number (0 when
    // nothing was queued).
    std::uint64_t RequestLiveReadings() EXCLUDES(mutex_);
    // The calibration dialog has closed: queued reads are dropped, writes and jobs go on.
    void EndLiveReadings() EXCLUDES(mutex_);
    // Lets the port go (for a scan of the line): stops the worker, closes the port, forgets
    // the gauge (queued jobs end as not done) and goes back to the initial status.
    void Disconnect() EXCLUDES(mutex_);
    // Stops the worker and closes the port. Safe to call again.
    void Shutdown() EXCLUDES(mutex_);

    // --- what callers read ---

    DeviceImage ImageCopy() const EXCLUDES(mutex_);
    // Which parts of the image were read from the gauge in this connection.
    ImageParts PartsRead() const EXCLUDES(mutex_);
    LiveSnapshot LatestLive() const EXCLUDES(mutex_);
    // The report of a job (nothing for an unknown number).
    std::optional<JobReport> Report(std::uint64_t job) const EXCLUDES(mutex_);
    // Jobs finished since the last call (each reported once).
    std::vector<JobReport> TakeFinishedJobs() EXCLUDES(mutex_);
    // Writes the gauge refused since the last call, of jobs still running (each reported
    // once); a job's report holds all of its refusals, these included.
    std::vector<WriteRefusal> TakeWriteRefusals() EXCLUDES(mutex_);
    CalibrationSaveState LastCalibrationSave() const EXCLUDES(mutex_);
    // Requests queued plus jobs not finished (at least 1 while a connect is opening).
    std::size_t PendingCount() const EXCLUDES(mutex_);
    // A job has not finished: leaving now would lose something the user asked the gauge to keep.
    bool WritesPending() const EXCLUDES(mutex_);

    LinkStatus Status() const { return status_.load(); }
    bool Identified() const { return identified_.load(); }
    bool GotReply() const EXCLUDES(mutex_);
    bool IsRunning() const { return workerRunning_.load(); }
    std::uint32_t ReplyTimeouts() const { return replyTimeouts_.load(); }
    // Resends of refused reads that waited kResendPause first, since the link was made.
    std::uint32_t ResendPauses() const { return resendPauses_.load(); }
    // Every reply for a while has been spoilt by the line (and none was sound).
    bool LineGarbles() const { return lineGarbles_.load(); }
    // Why the last open failed or the port was lost (kind None when it did not).
    PortError LastPortError() const EXCLUDES(mutex_);
    // The port was open and went away (a USB modem pulled), as opposed to failing to open.
    bool PortWasLost() const { return portLost_.load(); }

    // Tests only: a shorter reply wait and time-out limit. Production keeps 2200 ms and 500.
    void SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit);

private:
    using Job = WriteJob;

    // --- expect mutex_ held ---
    void SetStatusLocked(LinkStatus code) REQUIRES(mutex_);
    void EntryAction(LinkStatus code) REQUIRES(mutex_);
    void AdvanceState(std::stop_token stop) REQUIRES(mutex_);
    bool HasWork() const REQUIRES(mutex_);
    void AdvanceJobs() REQUIRES(mutex_);
    void StartJob(Job& job) REQUIRES(mutex_);
    void QueueWrites(Job& job, const std::vector<std::string>& differing) REQUIRES(mutex_);
    void QueueReadBack(Job& job) REQUIRES(mutex_);
    void FinishJob(JobOutcome outcome, WriteReason reason, std::vector<std::string> differing = {})
        REQUIRES(mutex_);
    void EndJobs(WriteReason reason) REQUIRES(mutex_);
    void ForgetGauge(WriteReason reason) REQUIRES(mutex_);
    void RestartIdentification() REQUIRES(mutex_);
    void Queue(const Job& job, std::uint8_t command, std::int32_t index, EntryRole role)
        REQUIRES(mutex_);
    void LogLocked(LinkEvent event) REQUIRES(mutex_);
    void WorkArrived() REQUIRES(mutex_);

    // --- take mutex_ themselves, or wait for the port, the user or a callback ---
    std::uint64_t AddJob(Job job) EXCLUDES(mutex_);
    void StopWorker() EXCLUDES(mutex_);
    void Open() EXCLUDES(mutex_);
    void FlushLog() EXCLUDES(mutex_);
    void NotifyStatusChanges() EXCLUDES(mutex_, noticeLock_);
    void SetStatusFromWorker(LinkStatus code, std::stop_token stop) EXCLUDES(mutex_);
    void WorkerLoop(std::stop_token stop) EXCLUDES(mutex_);
    std::optional<QueuedCommand> NextToSend(std::stop_token stop) EXCLUDES(mutex_);
    void SendFrame(const QueuedCommand& entry) EXCLUDES(mutex_);
    void ReceiveWaiting(std::stop_token stop) EXCLUDES(mutex_);
    void ShowFirmwareMessage(std::uint8_t softwareRev, std::stop_token stop) EXCLUDES(mutex_);
    void CheckSilence(std::stop_token stop) EXCLUDES(mutex_);
    void OnPortLost(std::stop_token stop) EXCLUDES(mutex_);
    void Log(const LinkEvent& event) const EXCLUDES(mutex_);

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
    mutable base::Mutex mutex_;
    // Held while status notices are told, so that they reach the callback in order.
    base::Mutex noticeLock_ ACQUIRED_BEFORE(mutex_);

    // --- guarded by mutex_ ---
    CommandQueue queue_ GUARDED_BY(mutex_);
    ReceivedState received_ GUARDED_BY(mutex_);
    // A request, a job or a status change; the resend pause waits on it.
    std::condition_variable_any workArrived_ GUARDED_BY(mutex_);
    // The worker waits in the transport (for Wake() or a hang-up) with nothing to do: work
    // that arrives must wake the transport. Set and cleared with the lock held, so a wake-up
    // never outlives the wait it was meant for.
    bool idleWaiting_ GUARDED_BY(mutex_) = false;
    // Changes not yet told to hooks_.statusChanged.
    std::vector<LinkStatus> statusNotices_ GUARDED_BY(mutex_);
    std::vector<LinkEvent> pendingLog_ GUARDED_BY(mutex_);  // logged once the mutex is let go
    std::vector<JobReport> pendingJobs_ GUARDED_BY(mutex_);  // told once the mutex is let go
    std::uint32_t portNumber_ GUARDED_BY(mutex_) = 0;        // "ComPort"
    std::uint32_t pollingAddress_ GUARDED_BY(mutex_) = 0;    // "ShortAddress"
    // The polling address this connection uses on the line.
    std::uint8_t activeAddress_ GUARDED_BY(mutex_) = 0;
    std::string openedPath_ GUARDED_BY(mutex_); // the device this connection opened
    std::string devicePath_ GUARDED_BY(mutex_);
    PortError lastPortError_ GUARDED_BY(mutex_);
    std::deque<Job> jobs_ GUARDED_BY(mutex_);            // unfinished, the head runs
    std::vector<JobReport> finished_ GUARDED_BY(mutex_); // not yet taken
    std::vector<JobReport> reports_ GUARDED_BY(mutex_);  // every finished job, for Report()
    std::uint64_t nextJob_ GUARDED_BY(mutex_) = 1;
    std::uint64_t liveRequests_ GUARDED_BY(mutex_) = 0;
    std::optional<JobOutcome> lastSave_ GUARDED_BY(mutex_);
    // Replaced only on the interface thread, with the old one joined.
    std::jthread worker_ GUARDED_BY(mutex_);

    // --- worker thread only (the interface thread touches them only with no worker) ---
    const std::unique_ptr<LineTransport> transport_;
    // Guarded by mutex_ too: its state is the queue's and image's. The worker alone reads
    // without the lock whether a reply is awaited.
    ReplyReceiver receiver_ GUARDED_BY(mutex_);
    std::uint64_t firmwareMessages_ = 0; // firmware messages shown so far

    // --- atomic ---
    std::atomic<LinkStatus> status_{LinkStatus::Init}; // written under mutex_, read anywhere
    std::atomic<bool> identified_{false};
    std::atomic<bool> workerRunning_{false};
    std::atomic<bool> lineGarbles_{false};
    std::atomic<bool> portLost_{false};
    std::atomic<std::uint32_t> replyTimeouts_{0};
    std::atomic<std::uint32_t> resendPauses_{0};
    std::atomic<int> replyWaitMs_{kReplyWaitMs};
    std::atomic<std::uint32_t> timeoutLimit_{kTimeoutLimit};
};

} // namespace dorvane::link
