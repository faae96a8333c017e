#pragma once

// The one object through which the program talks to the gauge: it owns the serial port, the
// worker thread that does all the talking, the command queue, the link status and the device
// image. Windows change the image, queue commands or request a status; the worker sends the
// queue head, waits for its reply and moves the status on when the queue has drained.
// Qt-free: the event log, the settings and the firmware message box reach it as callbacks.

#include "link/CommandQueue.h"
#include "link/DeviceImage.h"
#include "link/FrameAssembler.h"
#include "link/FrameCodec.h"
#include "link/LinkStatus.h"
#include "link/SerialTransport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

    struct Hooks
    {
        LogSink log;
        SettingReader readSetting;
        SettingWriter writeSetting;
        FirmwareNotice firmwareNotice;
    };

    static constexpr const char* kPortSetting = "ComPort";
    static constexpr const char* kAddressSetting = "ShortAddress";
    static constexpr int kReplyWaitMs = 2200;            // wait for a reply after a frame
    static constexpr std::uint32_t kTimeoutLimit = 500;  // time-outs before "no response"
    static constexpr int kRefusalLimit = 3;              // refused replies before a read is skipped
    static constexpr std::uint8_t kMinimumFirmware = 14; // tenths: 1.4

    // Reads "ComPort" and "ShortAddress" through hooks.readSetting.
    explicit HartLink(Hooks hooks = {});
    ~HartLink(); // Shutdown() unless done already
    HartLink(const HartLink&) = delete;
    HartLink& operator=(const HartLink&) = delete;

    // --- for the windows (interface thread) ---
    // RequestState(1), Reconnect and Shutdown wait for the worker to end: never call them
    // while holding linkLock.

    // Does nothing when code is the current status; otherwise sets it and runs its entry
    // action (status 1: Reconnect, outside linkLock).
    void RequestState(std::int32_t code);
    // Stops the worker, closes the port, resets the link and opens again. The status changes
    // only to 92 or 94 on failure.
    void Reconnect();
    // Saves port and address (the first time), stops the worker and closes the port. Safe to
    // call again.
    void Shutdown();

    void Enqueue(std::uint8_t command, std::int32_t index = -1);
    std::size_t PendingCount() const;
    // Packs the trimmed, padded text into the image's message and queues command 17.
    void WriteMessage(const std::string& utf8Text);

    std::int32_t Status() const { return status_.load(); }
    std::string StatusText() const { return LinkStatusText(Status()); }
    bool GotReply() const { return queue.gotReply.load(); }
    bool IsRunning() const { return running_.load(); }

    // An explicit serial device (a pty, the command line's --port) opened instead of the
    // device of portNumber; "" goes back to portNumber.
    void SetDevicePath(const std::string& path);
    // The device the next open uses ("" when portNumber maps to none).
    std::string DevicePath() const;
    // Why the last open failed or the port was lost ("" when it did not).
    std::string LastPortError() const;

    // Tests only: a shorter reply wait and time-out limit. Production keeps 2200 ms and 500.
    void SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit);

    // --- the frame codec (worker thread; public so tests and fuzzing can drive it) ---

    // Builds, logs and writes the request frame of one queue entry.
    void SendFrame(const QueuedCommand& entry);
    // Offers received bytes to the assembler; good frames are decoded into the image.
    void FeedBytes(const std::uint8_t* bytes, int count);

    // --- shared state ---

    std::atomic<std::uint32_t> portNumber{0};     // "ComPort"
    std::atomic<std::uint32_t> pollingAddress{0}; // "ShortAddress"; low 8 bits on the line
    std::atomic<bool> identified{false};          // identification group done since Open
    std::atomic<std::uint32_t> replyTimeouts{0};  // reply waits without a character since Open
    std::atomic<bool> awaitingReply{false};
    CommandQueue queue; // holds linkLock and gotReply
    DeviceImage image;  // guarded by queue.linkLock

private:
    struct WorkerSignal; // stop/acknowledge wake-ups of the worker's waits

    void Open();
    void StopWorker();
    void ResetLink();
    void WorkerLoop();
    void AdvanceState();
    void EntryAction(std::int32_t code);
    void QueuePointWrites();
    void ShowFirmwareMessage(std::uint8_t softwareRev);
    void SetStatusFromWorker(std::int32_t code);
    bool SleepUnlessStopped(int ms);
    void OnFrame(const FrameAssembler::Frame& frame);
    void NoteRefusal(std::uint8_t replyCommand, bool checkByteFailed);
    void CheckSilence();
    void OnPortLost();
    void Log(const std::string& line) const;
    std::uint64_t NowMs() const;

    Hooks hooks_;
    std::atomic<std::int32_t> status_{StatusInit};
    std::atomic<bool> running_{false};
    std::atomic<bool> connectPending_{false};
    std::thread worker_;
    std::shared_ptr<WorkerSignal> signal_;
    SerialTransport transport_;
    mutable std::mutex pathLock_;
    std::string devicePath_;
    std::string lastPortError_;
    bool shutDown_ = false;

    std::atomic<int> replyWaitMs_{kReplyWaitMs};
    std::atomic<std::uint32_t> timeoutLimit_{kTimeoutLimit};

    // Worker-only: transmit buffer, receive assembler, the long address of the last gauge that
    // answered command 0 (the defaults until one has), and the refusal count of the head.
    std::uint8_t txBuffer_[FrameCodec::kTransmitBufferSize]{};
    int frameLength_ = 0;
    std::atomic<std::uint64_t> sentAt_{0};
    FrameAssembler assembler_;
    std::uint8_t lastLongAddress_[5] = {kDefaultManufacturerId, kDefaultDeviceType,
                                        kDefaultDeviceId[0], kDefaultDeviceId[1],
                                        kDefaultDeviceId[2]};
    std::optional<QueuedCommand> refusedEntry_;
    int refusalCount_ = 0;

    // A calibration save in progress: its point writes follow once every block write queued
    // by status 7 has been answered, whatever status is requested meanwhile (linkLock).
    bool pointWritesPending_ = false;
    int blockWritesPending_ = 0;
    // Command 0 of the current identification was skipped after repeated refusals, and no
    // command 0 reply has been accepted since (linkLock).
    bool identityRefused_ = false;
    // Connect requests so far, and how many there had been when the running worker started
    // (linkLock): a worker whose connect has been overtaken sets no status any more.
    std::uint64_t connectRequests_ = 0;
    std::uint64_t workerConnectRequests_ = 0;
};
