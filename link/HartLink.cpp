#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/Encodings.h"
#include "link/FrameCodec.h"
#include "link/PortNames.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace
{
constexpr const char* kFirmwareMessageFormat =
    "Версия прошивки %d.%d не поддерживается.\n\nНеобходимо прошить уровнемер версией %d.%d "
    "или боле новой.";
constexpr const char* kSkippedFormat = "Команда %d пропущена: %d отказа подряд";
constexpr const char* kSkippedIndexedFormat = "Команда %d:%d пропущена: %d отказа подряд";
constexpr const char* kPortOpenFailedFormat = "Ошибка открытия порта: %s";
constexpr const char* kNoPortText = "порт не выбран";
constexpr const char* kPortLostFormat = "Связь с портом потеряна: %s";

constexpr int kIdleSleepMs = 10;
constexpr int kErrorStatusSleepMs = 100;

const std::uint8_t kIdentificationGroup[] = {0, 13, 12, 14, 15, 16};

// Writes are never skipped: 6, 17 and the even commands 152 to 160.
bool IsWriteCommand(std::uint8_t command)
{
    return command == HartCommand::WritePollingAddress || command == HartCommand::WriteMessage ||
           (command >= 152 && command <= 160 && command % 2 == 0);
}

bool SameEntry(const QueuedCommand& a, const QueuedCommand& b)
{
    return a.command == b.command && a.index == b.index;
}

template <typename... Args> std::string Format(const char* format, Args... args)
{
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}
} // namespace

struct HartLink::WorkerSignal
{
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::uint64_t shown = 0;        // firmware messages shown, numbered from 1
    std::uint64_t acknowledged = 0; // the latest of them the user has closed
};

HartLink::HartLink(Hooks hooks)
    : hooks_(std::move(hooks)), signal_(std::make_shared<WorkerSignal>())
{
    if (hooks_.readSetting)
    {
        portNumber = hooks_.readSetting(kPortSetting);
        pollingAddress = hooks_.readSetting(kAddressSetting);
    }
    transport_.SetErrorSink([this](const std::string& text) { Log(text); });
}

HartLink::~HartLink()
{
    Shutdown();
}

void HartLink::Log(const std::string& line) const
{
    if (hooks_.log)
        hooks_.log(line);
}

std::uint64_t HartLink::NowMs() const
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void HartLink::SetDevicePath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(pathLock_);
    devicePath_ = path;
}

std::string HartLink::DevicePath() const
{
    {
        std::lock_guard<std::mutex> guard(pathLock_);
        if (!devicePath_.empty())
            return devicePath_;
    }
    return DevicePathForPortNumber(portNumber.load());
}

std::string HartLink::LastPortError() const
{
    std::lock_guard<std::mutex> guard(pathLock_);
    return lastPortError_;
}

void HartLink::SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit)
{
    replyWaitMs_ = replyWaitMs;
    timeoutLimit_ = timeoutLimit;
}

void HartLink::Enqueue(std::uint8_t command, std::int32_t index)
{
    queue.Enqueue(command, index);
}

std::size_t HartLink::PendingCount() const
{
    return queue.PendingCount();
}

void HartLink::WriteMessage(const std::string& utf8Text)
{
    ::WriteMessage(image, queue, utf8Text);
}

// --- status machine ---

void HartLink::RequestState(std::int32_t code)
{
    {
        std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
        if (code == status_.load())
            return;
        status_ = code;
        if (code == StatusConnecting)
        {
            connectPending_ = true; // the old worker must not move on before it is stopped
            ++connectRequests_;
        }
        else
            EntryAction(code);
    }
    if (code == StatusConnecting)
    {
        Reconnect();
        connectPending_ = false;
    }
}

void HartLink::EntryAction(std::int32_t code)
{
    switch (code)
    {
    case StatusIdentifying:
        identityRefused_ = false; // a new identification: command 0 gets its own chances
        for (std::uint8_t command : kIdentificationGroup)
            queue.Enqueue(command);
        break;
    case StatusWritingParameters:
        queue.Enqueue(HartCommand::WriteDeviceParams);
        break;
    case StatusLoadingParameters:
        queue.Enqueue(HartCommand::ReadDeviceParams);
        break;
    case StatusReadingCalibration:
        queue.Enqueue(HartCommand::ReadCalibrationBlock);
        break;
    case StatusReadingPoints:
    {
        // The image holds 40 points; a larger count from the gauge cannot be read beyond them.
        int count = image.calibration.pointCount;
        if (count > kPointCapacity)
            count = kPointCapacity;
        for (int i = 0; i < count; ++i)
            queue.Enqueue(HartCommand::ReadCalibrationPoint, i);
        break;
    }
    case StatusWritingCalibration:
        queue.Enqueue(HartCommand::WriteCalibrationBlock);
        ++blockWritesPending_;
        pointWritesPending_ = true;
        break;
    case StatusWritingPoints:
        QueuePointWrites();
        break;
    case StatusDropReads:
        queue.KeepOnlyWrites();
        break;
    default:
        break;
    }
}

void HartLink::QueuePointWrites()
{
    pointWritesPending_ = false;
    queue.Enqueue(HartCommand::BeginPointWrites);
    for (int i = 0; i < kPointCapacity; ++i)
    {
        const DevicePoint& p = image.points[i];
        if (p.strainCode == 0.0f && p.tempCode == 0.0f)
            break;
        queue.Enqueue(HartCommand::WriteCalibrationPoint, i);
    }
}

void HartLink::AdvanceState()
{
    std::unique_lock<std::recursive_mutex> guard(queue.linkLock);
    const std::int32_t code = status_.load();

    // A calibration save whose block has been written gets its point writes even when
    // another status has replaced 7 meanwhile.
    if (pointWritesPending_ && blockWritesPending_ == 0 && code != StatusWritingCalibration)
        QueuePointWrites();
    const bool empty = queue.PendingCount() == 0;

    switch (code)
    {
    case StatusConnecting:
        if (running_ && !connectPending_)
            RequestState(StatusIdentifying);
        break;
    case StatusIdentifying:
        if (empty && identityRefused_)
        {
            // Command 0 was skipped after repeated refusals: the identity (firmware included)
            // was never read, so the gauge is neither identified nor judged by its firmware.
            // A garbled line must not pass as "firmware too old".
            RequestState(StatusNoResponse);
        }
        else if (empty)
        {
            identified = true;
            const std::uint8_t softwareRev = image.identity.softwareRev;
            if (softwareRev >= kMinimumFirmware)
            {
                RequestState(StatusLoadingParameters);
            }
            else
            {
                guard.unlock(); // the user may take their time; nobody waits on the lock
                ShowFirmwareMessage(softwareRev);
            }
        }
        break;
    case StatusWritingParameters:
    case StatusReadingPoints:
    case StatusWritingPoints:
    case StatusSending:
    case StatusReading:
        if (empty)
            RequestState(StatusIdle);
        break;
    case StatusLoadingParameters:
        if (empty)
            RequestState(StatusReadingCalibration);
        break;
    case StatusReadingCalibration:
        if (empty)
            RequestState(StatusReadingPoints);
        break;
    case StatusWritingCalibration:
        if (empty)
            RequestState(StatusWritingPoints);
        break;
    case StatusIdle:
        if (!empty)
            RequestState(StatusSending);
        break;
    case StatusDropReads:
        RequestState(StatusIdle);
        break;
    default:
        break;
    }
}

void HartLink::ShowFirmwareMessage(std::uint8_t softwareRev)
{
    const std::string text = Format(kFirmwareMessageFormat, softwareRev / 10, softwareRev % 10,
                                    kMinimumFirmware / 10, kMinimumFirmware % 10);
    if (hooks_.firmwareNotice)
    {
        std::shared_ptr<WorkerSignal> signal = signal_;
        std::uint64_t target;
        {
            std::lock_guard<std::mutex> guard(signal->lock);
            target = ++signal->shown; // a late click on an older message counts for nothing
        }
        // The acknowledgement holds the signal alive itself, so a late click is harmless.
        hooks_.firmwareNotice(text,
                              [signal, target]
                              {
                                  std::lock_guard<std::mutex> guard(signal->lock);
                                  if (signal->acknowledged < target)
                                      signal->acknowledged = target;
                                  signal->wake.notify_all();
                              });
        std::unique_lock<std::mutex> guard(signal->lock);
        signal->wake.wait(guard, [&] { return signal->stop || signal->acknowledged >= target; });
        if (signal->stop)
            return; // stopped by Reconnect or Shutdown: the next open decides again
    }
    SetStatusFromWorker(StatusOldFirmware);
}

void HartLink::SetStatusFromWorker(std::int32_t code)
{
    // A connect requested since this worker started wins: the worker is about to be replaced,
    // and a status it set now would hold the new worker in an error status.
    std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
    if (workerConnectRequests_ == connectRequests_ && running_)
        RequestState(code);
}

// --- opening and closing ---

void HartLink::ResetLink()
{
    std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
    ApplyOpenDefaults(image);
    identified = false;
    queue.gotReply = false;
    awaitingReply = false;
    assembler_.Reset();
    refusedEntry_.reset();
    refusalCount_ = 0;
}

void HartLink::StopWorker()
{
    running_ = false;
    {
        std::lock_guard<std::mutex> guard(signal_->lock);
        signal_->stop = true;
        signal_->wake.notify_all();
    }
    transport_.Wake();
    if (worker_.joinable())
        worker_.join();
    {
        std::lock_guard<std::mutex> guard(signal_->lock);
        signal_->stop = false;
    }
    transport_.ClearWake();
}

void HartLink::Reconnect()
{
    StopWorker();
    transport_.ClosePort();
    ResetLink();
    Open();
}

void HartLink::Open()
{
    ResetLink();
    replyTimeouts = 0;
    const std::string path = DevicePath();
    if (path.empty() || !transport_.OpenPort(path))
    {
        const std::string reason = path.empty() ? kNoPortText : transport_.LastError();
        {
            std::lock_guard<std::mutex> guard(pathLock_);
            lastPortError_ = reason;
        }
        Log(Format(kPortOpenFailedFormat, reason.c_str()));
        status_ = StatusPortError;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(pathLock_);
        lastPortError_.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
        workerConnectRequests_ = connectRequests_;
    }
    running_ = true;
    try
    {
        worker_ = std::thread(&HartLink::WorkerLoop, this);
    }
    catch (const std::system_error&)
    {
        running_ = false;
        transport_.ClosePort();
        status_ = StatusThreadError;
    }
}

void HartLink::Shutdown()
{
    if (!shutDown_ && hooks_.writeSetting)
    {
        hooks_.writeSetting(kPortSetting, portNumber.load());
        hooks_.writeSetting(kAddressSetting, pollingAddress.load());
    }
    shutDown_ = true;
    // Every time: a connect requested after an earlier Shutdown must not leave a worker
    // running when the link is destroyed.
    StopWorker();
    transport_.ClosePort();
}

// --- the worker ---

bool HartLink::SleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> guard(signal_->lock);
    return !signal_->wake.wait_for(guard, std::chrono::milliseconds(ms),
                                   [&] { return signal_->stop; });
}

void HartLink::CheckSilence()
{
    if (!queue.gotReply && replyTimeouts.load() > timeoutLimit_.load())
        SetStatusFromWorker(StatusNoResponse);
}

void HartLink::OnPortLost()
{
    // Never spin on a dead device: close it and wait for the next connect.
    const std::string reason = transport_.LastError();
    transport_.ClosePort();
    {
        std::lock_guard<std::mutex> guard(pathLock_);
        lastPortError_ = reason;
    }
    Log(Format(kPortLostFormat, reason.c_str()));
    awaitingReply = false;
    assembler_.Reset();
    SetStatusFromWorker(StatusPortError);
    running_ = false;
}

void HartLink::WorkerLoop()
{
    std::uint8_t buffer[SerialTransport::kMaxReadBytes];
    while (running_)
    {
        if (status_.load() >= StatusNoResponse)
        {
            SleepUnlessStopped(kErrorStatusSleepMs);
            continue;
        }
        if (awaitingReply)
        {
            const WaitOutcome outcome = transport_.WaitForCharacter(replyWaitMs_.load());
            if (outcome == WaitOutcome::TimedOut)
            {
                ++replyTimeouts;
                CheckSilence();
                awaitingReply = false;
                // The rest of a reply cut short must not be joined to the next one.
                assembler_.Reset();
                continue;
            }
            if (outcome == WaitOutcome::PortLost)
            {
                OnPortLost();
                return;
            }
            if (outcome == WaitOutcome::Woken)
                continue;
            if (outcome == WaitOutcome::Character)
            {
                while (running_)
                {
                    const int n = transport_.ReadAvailable(buffer);
                    if (n < 0)
                    {
                        OnPortLost();
                        return;
                    }
                    if (n == 0)
                        break;
                    FeedBytes(buffer, n);
                    CheckSilence();
                }
            }
        }
        else
        {
            const std::optional<QueuedCommand> head = queue.PeekHead();
            if (head)
                SendFrame(*head);
            else
                SleepUnlessStopped(kIdleSleepMs);
        }
        if (running_)
            AdvanceState();
    }
}

// --- the frame codec ---

void HartLink::SendFrame(const QueuedCommand& entry)
{
    std::uint8_t data[kMaxRequestDataBytes] = {}; // undefined request bytes go out as zeros
    int dataLength;
    int preambles;
    {
        std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
        dataLength = BuildRequest(image, entry.command, entry.index, data,
                                  static_cast<std::uint8_t>(pollingAddress.load()));
        int p = image.identity.requestPreambles;
        if (p > kMaxRequestPreambles)
            p = kMaxRequestPreambles;
        preambles = p + 1;
    }
    frameLength_ = FrameCodec::EncodeRequest(txBuffer_, preambles, entry.command,
                                             static_cast<std::uint8_t>(pollingAddress.load()),
                                             lastLongAddress_, data, dataLength);
    awaitingReply = true;
    Log(FrameCodec::SentLine(entry.command, entry.index,
                             FrameCodec::HexDump(txBuffer_ + preambles, frameLength_ - preambles)));
    transport_.WriteFrame(txBuffer_, frameLength_);
    sentAt_ = NowMs();
}

void HartLink::FeedBytes(const std::uint8_t* bytes, int count)
{
    int required;
    {
        std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
        required = image.identity.requestPreambles - 1;
    }
    assembler_.Feed(bytes, count, required,
                    [this](const FrameAssembler::Frame& frame) { OnFrame(frame); });
    if (NowMs() - sentAt_.load() > static_cast<std::uint64_t>(replyWaitMs_.load()))
        awaitingReply = false;
}

void HartLink::OnFrame(const FrameAssembler::Frame& frame)
{
    const std::uint8_t command = frame.Command();
    const std::string dump = FrameCodec::HexDump(frame.bytes, frame.length);
    const bool checkOk = frame.CheckByteMatches();
    if (!checkOk)
    {
        Log(FrameCodec::CheckByteFailureLine(command, dump));
        NoteRefusal(command, true);
        awaitingReply = false;
        return;
    }
    int result;
    {
        std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
        const std::optional<QueuedCommand> head = queue.PeekHead();
        result = DecodeResponse(image, queue, command, frame.Data(), frame.DataLength());
        if (result == 0)
        {
            if (command == HartCommand::ReadUniqueIdentifier)
            {
                identityRefused_ = false;
                const DeviceIdentity& id = image.identity;
                const std::uint8_t address[5] = {id.manufacturerId, id.deviceType, id.deviceId[0],
                                                 id.deviceId[1], id.deviceId[2]};
                std::memcpy(lastLongAddress_, address, sizeof address);
            }
            if (head && head->command == command)
            {
                refusedEntry_.reset();
                refusalCount_ = 0;
                if (command == HartCommand::WriteCalibrationBlock && blockWritesPending_ > 0)
                    --blockWritesPending_;
            }
        }
    }
    Log(FrameCodec::ReceivedLine(command, result == 0, dump));
    if (result != 0)
        NoteRefusal(command, false);
    awaitingReply = false;
}

void HartLink::NoteRefusal(std::uint8_t replyCommand, bool checkByteFailed)
{
    std::string line;
    {
        std::lock_guard<std::recursive_mutex> guard(queue.linkLock);
        const std::optional<QueuedCommand> head = queue.PeekHead();
        if (!head)
            return;
        // A garbled frame is the head's reply when one was awaited; otherwise the command
        // number tells whose reply was refused.
        const bool forHead = checkByteFailed ? awaitingReply.load() : head->command == replyCommand;
        if (!forHead)
            return;
        if (refusedEntry_ && SameEntry(*refusedEntry_, *head))
            ++refusalCount_;
        else
        {
            refusedEntry_ = *head;
            refusalCount_ = 1;
        }
        if (refusalCount_ < kRefusalLimit || IsWriteCommand(head->command))
            return;
        // Skip the read: the image keeps its old values. Skipping is no accepted reply, so
        // gotReply keeps its value.
        const bool hadReply = queue.gotReply.load();
        queue.CompleteHead(head->command);
        queue.gotReply = hadReply;
        if (head->command == HartCommand::ReadUniqueIdentifier)
            identityRefused_ = true;
        line = head->index < 0
                   ? Format(kSkippedFormat, head->command, refusalCount_)
                   : Format(kSkippedIndexedFormat, head->command, head->index, refusalCount_);
        refusedEntry_.reset();
        refusalCount_ = 0;
    }
    Log(line);
}
