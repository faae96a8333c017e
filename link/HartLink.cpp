#include "link/HartLink.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "link/FrameLimits.h"
#include "link/PortNames.h"
#include "link/TextFormat.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace
{
constexpr const char* kFirmwareMessageFormat =
    "Версия прошивки %d.%d не поддерживается.\n\nНеобходимо прошить уровнемер версией %d.%d "
    "или боле новой.";
constexpr const char* kPortOpenFailedFormat = "Ошибка открытия порта: %s";
constexpr const char* kNoPortText = "порт не выбран";
constexpr const char* kPortLostFormat = "Связь с портом потеряна: %s";
constexpr const char* kSaveConfirmedText = "Градуировка записана в прибор и проверена чтением";
constexpr const char* kSaveRewriteFormat =
    "Градуировка в приборе отличается от записанной (%s): запись %d из %d";
constexpr const char* kSaveNotConfirmedFormat =
    "Градуировка не подтверждена прибором: отличаются %s";

const std::uint8_t kIdentificationGroup[] = {0, 13, 12, 14, 15, 16};

std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// The points of a calibration save: from index 0 up to the first point whose strain and
// temperature codes are both exactly 0.
int PointsToWrite(const DeviceImage& image)
{
    int n = 0;
    while (n < kPointCapacity &&
           !(image.points[n].strainCode == 0.0f && image.points[n].tempCode == 0.0f))
        ++n;
    return n;
}

// The fields a save writes and the gauge must give back; the reserved ones are the gauge's.
bool SameSavedBlock(const CalibrationBlock& a, const CalibrationBlock& b)
{
    CalibrationBlock x = a;
    CalibrationBlock y = b;
    x.blockReserved = y.blockReserved = 0;
    return x == y;
}

bool SameSavedPoint(const DevicePoint& a, const DevicePoint& b)
{
    return a.strainCode == b.strainCode && a.tempCode == b.tempCode && a.weight == b.weight;
}
} // namespace

HartLink::HartLink(Hooks hooks)
    : hooks_(std::move(hooks)), firmwareAnswer_(std::make_shared<FirmwareAnswer>()),
      receiver_(queue_, received_, [this](const std::string& line) { Log(line); })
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

// --- the door ---

void HartLink::Enqueue(std::uint8_t command, std::int32_t index)
{
    std::lock_guard guard(queue_.linkLock);
    queue_.Enqueue(command, index);
    workArrived_.notify_all();
}

std::size_t HartLink::PendingCount() const
{
    return queue_.PendingCount();
}

bool HartLink::WritesPending() const
{
    std::lock_guard guard(queue_.linkLock);
    return save_.has_value() ||
           queue_.Any([](const QueuedCommand& e) { return HartCommand::IsWriteCommand(e.command); });
}

void HartLink::WriteMessage(const std::string& utf8Text)
{
    std::lock_guard guard(queue_.linkLock);
    PackMessageText(received_.image, utf8Text);
    queue_.Enqueue(HartCommand::WriteMessage);
    workArrived_.notify_all();
}

DeviceImage HartLink::ImageCopy() const
{
    std::lock_guard guard(queue_.linkLock);
    return received_.image;
}

ImageParts HartLink::PartsRead() const
{
    std::lock_guard guard(queue_.linkLock);
    return received_.read;
}

std::vector<WriteRefusal> HartLink::TakeWriteRefusals()
{
    std::lock_guard guard(queue_.linkLock);
    return std::exchange(received_.refusedWrites, {});
}

CalibrationSaveState HartLink::LastCalibrationSave() const
{
    std::lock_guard guard(queue_.linkLock);
    return lastSave_;
}

void HartLink::SetDevicePath(const std::string& path)
{
    std::lock_guard guard(queue_.linkLock);
    devicePath_ = path;
}

std::string HartLink::DevicePath() const
{
    std::lock_guard guard(queue_.linkLock);
    if (!devicePath_.empty())
        return devicePath_;
    return DevicePathForPortNumber(portNumber.load());
}

std::string HartLink::LastPortError() const
{
    std::lock_guard guard(queue_.linkLock);
    return lastPortError_;
}

void HartLink::SetTimingForTests(int replyWaitMs, std::uint32_t timeoutLimit)
{
    replyWaitMs_ = replyWaitMs;
    timeoutLimit_ = timeoutLimit;
}

// --- status machine ---

void HartLink::RequestState(std::int32_t code)
{
    {
        std::lock_guard guard(queue_.linkLock);
        if (code == status_.load())
            return;
        SetStatusLocked(code);
        // The running worker must not move status 1 on before it is replaced; asking it to
        // stop under the lock settles that, since it decides only under the lock.
        if (code == StatusConnecting)
            worker_.request_stop();
    }
    NotifyStatusChanges();
    if (code == StatusConnecting)
        Reconnect();
}

void HartLink::SetStatusLocked(std::int32_t code)
{
    status_ = code;
    statusNotices_.push_back(code);
    EntryAction(code);
    workArrived_.notify_all();
}

void HartLink::NotifyStatusChanges()
{
    std::vector<std::int32_t> notices;
    {
        std::lock_guard guard(queue_.linkLock);
        notices.swap(statusNotices_);
    }
    if (hooks_.statusChanged)
        for (std::int32_t code : notices)
            hooks_.statusChanged(code);
}

void HartLink::SetStatusFromWorker(std::int32_t code, std::stop_token stop)
{
    {
        std::lock_guard guard(queue_.linkLock);
        // A worker asked to stop is about to be replaced: a status it set now would hold the
        // next worker in an error status.
        if (stop.stop_requested())
            return;
        SetStatusLocked(code);
    }
    NotifyStatusChanges();
}

void HartLink::EntryAction(std::int32_t code)
{
    switch (code)
    {
    case StatusIdentifying:
        for (std::uint8_t command : kIdentificationGroup)
            queue_.Enqueue(command);
        break;
    case StatusWritingParameters:
        queue_.Enqueue(HartCommand::WriteDeviceParams);
        break;
    case StatusLoadingParameters:
        queue_.Enqueue(HartCommand::ReadDeviceParams);
        break;
    case StatusReadingCalibration:
        queue_.Enqueue(HartCommand::ReadCalibrationBlock);
        break;
    case StatusReadingPoints:
    {
        // The image holds 40 points; a larger count from the gauge cannot be read beyond them.
        int count = received_.image.calibration.pointCount;
        if (count > kPointCapacity)
            count = kPointCapacity;
        for (int i = 0; i < count; ++i)
            queue_.Enqueue(HartCommand::ReadCalibrationPoint, i);
        break;
    }
    case StatusWritingCalibration:
    {
        queue_.Enqueue(HartCommand::WriteCalibrationBlock);
        SaveInProgress save;
        save.block = received_.image.calibration;
        save.points.assign(received_.image.points,
                           received_.image.points + PointsToWrite(received_.image));
        save_ = std::move(save);
        lastSave_ = CalibrationSaveState::InProgress;
        break;
    }
    case StatusWritingPoints:
        QueuePointWrites();
        break;
    case StatusDropReads:
        queue_.KeepOnlyWrites();
        break;
    default:
        break;
    }
}

void HartLink::QueuePointWrites()
{
    if (save_ && save_->phase == SaveInProgress::Phase::Block)
        save_->phase = SaveInProgress::Phase::Points;
    queue_.Enqueue(HartCommand::BeginPointWrites);
    const int count = PointsToWrite(received_.image);
    for (int i = 0; i < count; ++i)
        queue_.Enqueue(HartCommand::WriteCalibrationPoint, i);
}

void HartLink::AdvanceSave()
{
    if (!save_)
        return;
    const auto queued = [this](auto predicate) { return queue_.Any(predicate); };
    switch (save_->phase)
    {
    case SaveInProgress::Phase::Block:
        // Once the block is answered the points follow, even when another status has
        // replaced 7 meanwhile (status 7 itself moves on to 8, which queues them).
        if (status_.load() != StatusWritingCalibration &&
            !queued([](const QueuedCommand& e)
                    { return e.command == HartCommand::WriteCalibrationBlock; }))
            QueuePointWrites();
        break;
    case SaveInProgress::Phase::Points:
        if (!queued([](const QueuedCommand& e)
                    { return HartCommand::IsKeptWhenReadsDropped(e.command); }))
        {
            // Read back what was written: a stray reply can complete the wrong point write,
            // and only the gauge's own copy shows it.
            save_->phase = SaveInProgress::Phase::Check;
            received_.read.calibration = false;
            queue_.Enqueue({HartCommand::ReadCalibrationBlock, -1, true});
            for (int i = 0; i < static_cast<int>(save_->points.size()); ++i)
            {
                received_.read.points[static_cast<std::size_t>(i)] = false;
                queue_.Enqueue({HartCommand::ReadCalibrationPoint, i, true});
            }
        }
        break;
    case SaveInProgress::Phase::Check:
        if (!queued([](const QueuedCommand& e) { return e.checksSave; }))
            CheckSave();
        break;
    }
}

void HartLink::CheckSave()
{
    SaveInProgress& save = *save_;
    DeviceImage& image = received_.image;
    const bool blockDiffers =
        !received_.read.calibration || !SameSavedBlock(image.calibration, save.block);
    std::vector<int> pointsDiffering;
    for (int i = 0; i < static_cast<int>(save.points.size()); ++i)
        if (!received_.read.points[static_cast<std::size_t>(i)] ||
            !SameSavedPoint(image.points[i], save.points[static_cast<std::size_t>(i)]))
            pointsDiffering.push_back(i);
    if (!blockDiffers && pointsDiffering.empty())
    {
        save_.reset();
        lastSave_ = CalibrationSaveState::Confirmed;
        Log(kSaveConfirmedText);
        return;
    }
    std::string what = blockDiffers ? "блок" : "";
    if (!pointsDiffering.empty())
    {
        what += blockDiffers ? ", точки" : "точки";
        for (std::size_t k = 0; k < pointsDiffering.size(); ++k)
            what += (k ? ", " : " ") + std::to_string(pointsDiffering[k]);
    }
    if (save.round >= kSaveRounds)
    {
        // The image keeps what the gauge gave back: that is what it holds.
        save_.reset();
        lastSave_ = CalibrationSaveState::NotConfirmed;
        Log(FormatText(kSaveNotConfirmedFormat, what.c_str()));
        return;
    }
    ++save.round;
    Log(FormatText(kSaveRewriteFormat, what.c_str(), save.round, kSaveRounds));
    if (blockDiffers)
    {
        image.calibration = save.block;
        queue_.Enqueue(HartCommand::WriteCalibrationBlock);
    }
    if (!pointsDiffering.empty())
    {
        queue_.Enqueue(HartCommand::BeginPointWrites);
        for (int i : pointsDiffering)
        {
            image.points[i] = save.points[static_cast<std::size_t>(i)];
            queue_.Enqueue(HartCommand::WriteCalibrationPoint, i);
        }
    }
    save.phase = SaveInProgress::Phase::Points;
}

// Applies the advance rule of the current status. Called by the worker with linkLock held
// once; the lock is let go only while the user reads the firmware message.
void HartLink::AdvanceState(std::unique_lock<std::recursive_mutex>& lock, std::stop_token stop)
{
    AdvanceSave();
    const std::int32_t code = status_.load();
    const bool empty = queue_.PendingCount() == 0;
    switch (code)
    {
    case StatusConnecting:
        // The worker that runs is the one the connect started (an older one was stopped
        // under the lock). It never requests 1 itself: that would make it join itself.
        SetStatusLocked(StatusIdentifying);
        break;
    case StatusIdentifying:
        if (empty && receiver_.IdentityGivenUp())
        {
            // Command 0 was given up after repeated refusals: the identity (firmware included)
            // was never read, so the gauge is neither identified nor judged by its firmware.
            SetStatusLocked(StatusNoResponse);
        }
        else if (empty)
        {
            identified_ = true;
            const std::uint8_t softwareRev = received_.image.identity.softwareRev;
            if (softwareRev >= kMinimumFirmware)
                SetStatusLocked(StatusLoadingParameters);
            else
            {
                lock.unlock(); // the user may take their time; nobody waits on the lock
                NotifyStatusChanges();
                ShowFirmwareMessage(softwareRev, stop);
                lock.lock();
            }
        }
        break;
    case StatusWritingParameters:
    case StatusReadingPoints:
    case StatusWritingPoints:
    case StatusSending:
    case StatusReading:
        if (empty)
            SetStatusLocked(StatusIdle);
        break;
    case StatusLoadingParameters:
        if (empty)
            SetStatusLocked(StatusReadingCalibration);
        break;
    case StatusReadingCalibration:
        if (empty)
            SetStatusLocked(StatusReadingPoints);
        break;
    case StatusWritingCalibration:
        if (empty)
            SetStatusLocked(StatusWritingPoints);
        break;
    case StatusIdle:
        if (!empty)
            SetStatusLocked(StatusSending);
        break;
    case StatusDropReads:
        SetStatusLocked(StatusIdle);
        break;
    default:
        break;
    }
}

// Whether the worker has something to do: a request to send, or an advance rule that acts on
// an empty queue. Idle (10) with nothing queued, the initial status and the error statuses
// wait for a window.
bool HartLink::HasWork() const
{
    const std::int32_t code = status_.load();
    if (code >= StatusNoResponse)
        return false;
    if (queue_.PendingCount() > 0)
        return true;
    switch (code)
    {
    case StatusConnecting:
    case StatusIdentifying:
    case StatusWritingParameters:
    case StatusLoadingParameters:
    case StatusReadingCalibration:
    case StatusReadingPoints:
    case StatusWritingCalibration:
    case StatusWritingPoints:
    case StatusDropReads:
    case StatusSending:
    case StatusReading:
        return true;
    default:
        return false;
    }
}

void HartLink::ShowFirmwareMessage(std::uint8_t softwareRev, std::stop_token stop)
{
    const std::string text = FormatText(kFirmwareMessageFormat, softwareRev / 10, softwareRev % 10,
                                        kMinimumFirmware / 10, kMinimumFirmware % 10);
    if (hooks_.firmwareNotice)
    {
        const std::shared_ptr<FirmwareAnswer> answer = firmwareAnswer_;
        const std::uint64_t target = ++firmwareMessages_; // a late click on an older message
                                                           // counts for nothing
        hooks_.firmwareNotice(text,
                              [answer, target]
                              {
                                  std::uint64_t seen = answer->acknowledged.load();
                                  while (seen < target &&
                                         !answer->acknowledged.compare_exchange_weak(seen, target))
                                  {
                                  }
                                  ++answer->changes;
                                  answer->changes.notify_all();
                              });
        std::stop_callback onStop(stop,
                                  [answer]
                                  {
                                      ++answer->changes;
                                      answer->changes.notify_all();
                                  });
        for (;;)
        {
            const std::uint64_t changes = answer->changes.load();
            if (stop.stop_requested())
                return; // stopped by Reconnect or Shutdown: the next open decides again
            if (answer->acknowledged.load() >= target)
                break;
            answer->changes.wait(changes);
        }
    }
    SetStatusFromWorker(StatusOldFirmware, stop);
}

// --- opening and closing ---

void HartLink::ResetLink()
{
    std::lock_guard guard(queue_.linkLock);
    ApplyOpenDefaults(received_.image);
    received_.read = {};
    identified_ = false;
    queue_.gotReply = false;
    receiver_.Reset();
}

void HartLink::StopWorker()
{
    std::jthread worker;
    {
        std::lock_guard guard(queue_.linkLock);
        worker = std::move(worker_);
    }
    if (worker.joinable())
    {
        worker.request_stop();
        worker.join();
    }
    transport_.ClearWake();
    workerRunning_ = false;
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
    replyTimeouts_ = 0;
    const std::string path = DevicePath();
    const bool opened = !path.empty() && transport_.OpenPort(path);
    {
        std::lock_guard guard(queue_.linkLock);
        lastPortError_ = opened ? "" : path.empty() ? kNoPortText : transport_.LastError();
        if (!opened)
        {
            Log(FormatText(kPortOpenFailedFormat, lastPortError_.c_str()));
            SetStatusLocked(StatusPortError);
        }
        else
        {
            try
            {
                workerRunning_ = true;
                worker_ = std::jthread([this](std::stop_token stop) { WorkerLoop(stop); });
            }
            catch (const std::system_error&)
            {
                workerRunning_ = false;
                transport_.ClosePort();
                SetStatusLocked(StatusThreadError);
            }
        }
    }
    NotifyStatusChanges();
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

void HartLink::WorkerLoop(std::stop_token stop)
{
    // A stop must end a reply wait at once; the waits on workArrived_ take the token directly.
    std::stop_callback wake(stop, [this] { transport_.Wake(); });
    while (!stop.stop_requested())
    {
        if (receiver_.Awaiting())
        {
            ReceiveWaiting(stop);
            if (!workerRunning_)
                return; // the port was lost
            continue;
        }
        const std::optional<QueuedCommand> head = NextToSend(stop);
        if (head)
            SendFrame(*head);
    }
}

// Advances the status and returns the head to send; sleeps while there is nothing to do.
// Nothing when the worker is asked to stop.
std::optional<QueuedCommand> HartLink::NextToSend(std::stop_token stop)
{
    std::unique_lock lock(queue_.linkLock);
    for (;;)
    {
        if (stop.stop_requested())
            return std::nullopt;
        const std::int32_t before = status_.load();
        if (before < StatusNoResponse)
            AdvanceState(lock, stop);
        if (stop.stop_requested())
            return std::nullopt;
        const std::int32_t now = status_.load();
        if (now < StatusNoResponse)
            if (std::optional<QueuedCommand> head = queue_.PeekHead())
            {
                lock.unlock();
                NotifyStatusChanges();
                return head;
            }
        if (now != before)
            continue; // the new status may have an advance of its own
        lock.unlock();
        NotifyStatusChanges();
        lock.lock();
        if (HasWork())
            continue;
        workArrived_.wait(lock, stop, [this] { return HasWork(); });
    }
}

void HartLink::SendFrame(const QueuedCommand& entry)
{
    std::uint8_t data[kMaxRequestDataBytes] = {}; // undefined request bytes go out as zeros
    int dataLength;
    int preambles;
    const std::uint8_t address = static_cast<std::uint8_t>(pollingAddress.load());
    {
        std::lock_guard guard(queue_.linkLock);
        dataLength = BuildRequest(received_.image, entry.command, entry.index, data, address);
        preambles =
            std::min<int>(received_.image.identity.requestPreambles, kMaxRequestPreambles) + 1;
    }
    std::uint8_t frame[kFrameBufferSize];
    const int length = FrameCodec::EncodeRequest(frame, preambles, entry.command, address,
                                                 receiver_.LongAddress().data(), data, dataLength);
    Log(FrameCodec::SentLine(entry.command, entry.index,
                             FrameCodec::HexDump(frame + preambles, length - preambles)));
    // Nothing good can wait unread now: the last reply was taken, or its wait ran out.
    transport_.PurgeAll();
    transport_.WriteFrame(frame, length);
    receiver_.Sent(entry, NowMs());
}

void HartLink::ReceiveWaiting(std::stop_token stop)
{
    const WaitOutcome outcome = transport_.WaitForCharacter(replyWaitMs_.load());
    switch (outcome)
    {
    case WaitOutcome::TimedOut:
        ++replyTimeouts_;
        receiver_.WaitEnded();
        CheckSilence(stop);
        break;
    case WaitOutcome::PortLost:
        OnPortLost(stop);
        break;
    case WaitOutcome::Character:
    {
        std::uint8_t buffer[kFrameBufferSize];
        // Everything the driver holds: frames after the awaited one are logged as stray.
        while (!stop.stop_requested())
        {
            const int n = transport_.ReadAvailable(buffer);
            if (n < 0)
            {
                OnPortLost(stop);
                return;
            }
            if (n == 0)
                break;
            receiver_.Feed(buffer, n, NowMs(), replyWaitMs_.load());
        }
        break;
    }
    case WaitOutcome::Woken:
    case WaitOutcome::NoCharacter:
        break;
    }
}

void HartLink::CheckSilence(std::stop_token stop)
{
    if (!queue_.gotReply && replyTimeouts_.load() > timeoutLimit_.load())
        SetStatusFromWorker(StatusNoResponse, stop);
}

void HartLink::OnPortLost(std::stop_token stop)
{
    // Never spin on a dead device: close it and wait for the next connect.
    const std::string reason = transport_.LastError();
    transport_.ClosePort();
    receiver_.WaitEnded();
    {
        std::lock_guard guard(queue_.linkLock);
        lastPortError_ = reason;
    }
    Log(FormatText(kPortLostFormat, reason.c_str()));
    SetStatusFromWorker(StatusPortError, stop);
    workerRunning_ = false;
}
