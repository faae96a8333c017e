#pragma once

// The one object through which the program talks to the gauge: it owns the serial port, the
// worker thread that does all the talking, the command queue, the link status and the device
// image. Windows change the image, queue commands or request a status; the worker sends the
// queue head, waits for its reply and moves the status on when the queue has drained.
// Qt-free: the event log, the settings and the firmware message box reach it as callbacks.
//
// Windows and clients reach the image only through ImageCopy/EditImage and the other members
// of the "door" below; nobody outside locks linkLock.

#include "link/CommandQueue.h"
#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/LinkStatus.h"
#include "link/ReplyReceiver.h"
#include "link/SerialTransport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
    NotConfirmed, // still different after the rewrites, or the read-back was given up
};

class HartLink
{
public:
    // One event-log line (already formatted, UTF-8). Called from the worker and the caller.
    using LogSink = std::function<void(const std::string& line)>;
    // Reads a saved 32-bit setting; a missing value reads as 0.
    using SettingReader = std::function<std::uint32_t(const std::string& name)>;
    using SettingWriter = std::function<void(const std::string& name, std::uint32_t value)>;
    // Shows the firmware message to the user. Called on the worker thread, without linkLock
    // held; it must not block on the interface thread. Call acknowledge (from any thread, at
    // any time, even after the link is gone) once the user has closed the message.
    using FirmwareNotice =
        std::function<void(const std::string& text, std::function<void()> acknowledge)>;
    // The status has become newStatus. Called on the thread that changed it (mostly the
    // worker), never with linkLock held; a window must post it to its own thread.
    using StatusChanged = std::function<void(std::int32_t newStatus)>;

    struct Hooks
    {
        LogSink log;
        SettingReader readSetting;
        SettingWriter writeSetting;
        FirmwareNotice firmwareNotice;
        StatusChanged statusChanged;
    };

    static constexpr const char* kPortSetting = "ComPort";
    static constexpr const char* kAddressSetting = "ShortAddress";
    static constexpr int kReplyWaitMs = 2200;            // wait for a reply after a frame
    static constexpr std::uint32_t kTimeoutLimit = 500;  // time-outs before "no response"
    static constexpr std::uint8_t kMinimumFirmware = 14; // tenths: 1.4
    static constexpr int kSaveRounds = 3; // writes of a calibration save before giving up

    // Reads "ComPort" and "ShortAddress" through hooks.readSetting.
    explicit HartLink(Hooks hooks = {});
    ~HartLink(); // Shutdown() unless done already
    HartLink(const HartLink&) = delete;
    HartLink& operator=(const HartLink&) = delete;

    // --- for the windows (interface thread) ---
    // RequestState(1), Reconnect and Shutdown wait for the worker to end.

    // Does nothing when code is the current status; otherwise sets it and runs its entry
    // action (status 1: Reconnect, after the lock is let go).
    void RequestState(std::int32_t code);
    // Stops the worker, closes the port, resets the link and opens again. The status changes
    // only to 92 or 94 on failure.
    void Reconnect();
    // Saves port and address (the first time), stops the worker and closes the port. Safe to
    // call again.
    void Shutdown();

    void Enqueue(std::uint8_t command, std::int32_t index = -1);
    std::size_t PendingCount() const;
    // A write is queued, or a calibration save has not finished its read-back: leaving now
    // would lose something the user asked the gauge to keep.
    bool WritesPending() const;
    // Packs the trimmed, padded text into the image's message and queues command 17.
    void WriteMessage(const std::string& utf8Text);

    // --- the door: what windows and clients read and write ---

    DeviceImage ImageCopy() const;
    // Runs edit(image) under linkLock: for the values a following request sends.
    template <typename F> void EditImage(F&& edit)
    {
        std::lock_guard guard(queue_.linkLock);
        edit(received_.image);
    }
    // Which parts of the image were read from the gauge in this connection.
    ImageParts PartsRead() const;
    // Writes the gauge refused since the last call (each reported once).
    std::vector<WriteRefusal> TakeWriteRefusals();
    CalibrationSaveState LastCalibrationSave() const;

    std::int32_t Status() const { return status_.load(); }
    std::string StatusText() const { return LinkStatusText(Status()); }
    bool Identified() const { return identified_.load(); }
    bool GotReply() const { return queue_.gotReply.load(); }
    bool IsRunning() const { return workerRunning_.load(); }
    std::uint32_t ReplyTimeouts() const { return replyTimeouts_.load(); }

    // An explicit serial device (a pty, the command line's --port) opened instead of the
    // device of portNumber; "" goes back to portNumber.
    void SetDevicePath(const std::string& path);
    // The device the next open uses ("" when portNumber maps to none).
    std::string DevicePath() const;
    // Why the last open failed or the port was lost ("" when it did not).
    std::string LastPortError() const;

    // Tests only: a shorter reply wait and time-out limit. Production keeps 2200 ms and 500.
    void SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit);

    // Settings the windows write before a reconnect; only the low 8 bits of the address go
    // on the line.
    std::atomic<std::uint32_t> portNumber{0};     // "ComPort"
    std::atomic<std::uint32_t> pollingAddress{0}; // "ShortAddress"

private:
    // A calibration save, from its block write to the read-back that confirms it.
    struct SaveInProgress
    {
        enum class Phase
        {
            Block,  // 152 queued; the points follow once it is answered
            Points, // 160 and the point writes queued
            Check,  // the read-back queued
        };
        Phase phase = Phase::Block;
        int round = 1;
        CalibrationBlock block;
        std::vector<DevicePoint> points; // what was written, from index 0
    };

    // All of these expect linkLock held.
    void SetStatusLocked(std::int32_t code);
    void EntryAction(std::int32_t code);
    void QueuePointWrites();
    void AdvanceState(std::unique_lock<std::recursive_mutex>& lock, std::stop_token stop);
    void AdvanceSave();
    void CheckSave();
    bool HasWork() const;

    void Open();
    void StopWorker();
    void ResetLink();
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

    // --- guarded by linkLock (queue_.linkLock) ---
    mutable CommandQueue queue_;    // the entries and gotReply; owns linkLock
    ReceivedState received_;       // the image, what was read, refused writes
    std::condition_variable_any workArrived_; // an Enqueue or a status change
    std::vector<std::int32_t> statusNotices_; // changes not yet told to hooks_.statusChanged
    std::string devicePath_;
    std::string lastPortError_;
    std::optional<SaveInProgress> save_;
    CalibrationSaveState lastSave_ = CalibrationSaveState::None;
    std::jthread worker_; // replaced only on the interface thread, with the old one joined
    bool shutDown_ = false;

    // --- worker thread only (the interface thread touches them only with no worker) ---
    SerialTransport transport_;
    ReplyReceiver receiver_;
    std::uint64_t firmwareMessages_ = 0; // firmware messages shown so far

    // --- atomic ---
    std::atomic<std::int32_t> status_{StatusInit}; // written under linkLock, read anywhere
    std::atomic<bool> identified_{false};
    std::atomic<bool> workerRunning_{false};
    std::atomic<std::uint32_t> replyTimeouts_{0};
    std::atomic<int> replyWaitMs_{kReplyWaitMs};
    std::atomic<std::uint32_t> timeoutLimit_{kTimeoutLimit};
};
