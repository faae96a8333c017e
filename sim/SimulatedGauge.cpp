#include "sim/SimulatedGauge.h"

#include "link/CommandSet.h"
#include "sim/GaugeCommands.h"
#include "sim/GaugePhysics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::sim
{

namespace
{
constexpr std::uint8_t kShortReplyDelimiter = 0x06;
constexpr std::uint8_t kLongReplyDelimiter = 0x86;
constexpr std::uint8_t kBurstDelimiter = 0x01;
constexpr std::uint8_t kBurstCommand = 1; // primary variable
constexpr std::uint8_t kUnitGram = 60;
constexpr int kPollMs = 100;
// A frame whose bytes stop coming for this long is abandoned, so a request cut short by the
// master does not swallow the start of the next one.
constexpr auto kInterCharacterGap = std::chrono::milliseconds(200);
constexpr auto kNoSlaveNap = std::chrono::milliseconds(50);
constexpr int kWriteWaitMs = 200;

std::vector<std::uint8_t> Frame(std::uint8_t delimiter, const std::uint8_t* address,
                                int addressLength, std::uint8_t command, const std::uint8_t* body,
                                int bodyLength, int preambles)
{
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(preambles), 0xFF);
    const std::size_t start = frame.size();
    frame.push_back(delimiter);
    frame.insert(frame.end(), address, address + addressLength);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(bodyLength));
    frame.insert(frame.end(), body, body + bodyLength);
    frame.push_back(link::CheckByte(frame.data() + start, static_cast<int>(frame.size() - start)));
    return frame;
}

std::int32_t PointIndexOf(const RequestFrame& frame)
{
    if ((frame.command == link::HartCommand::WriteCalibrationPoint ||
         frame.command == link::HartCommand::ReadCalibrationPoint) &&
        frame.dataLength >= 1)
        return frame.data[0];
    return -1;
}
} // namespace

SimulatedGauge::SimulatedGauge()
    : store_(InitialGaugeStore()), grams_(kSimInitialGrams), celsius_(kSimInitialCelsius),
      lineRandom_(std::random_device{}()), random_(std::random_device{}())
{
}

SimulatedGauge::~SimulatedGauge()
{
    Stop();
}

bool SimulatedGauge::Start(const std::string& linkPath)
{
    if (running_)
        return true;
    auto fail = [this](const std::string& reason)
    {
        pty_.Close();
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
        wakeFd_ = -1;
        base::MutexLock lock(mutex_);
        lastError_ = reason;
        return false;
    };
    if (!pty_.Open())
        return fail(pty_.LastError());
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return fail(std::string("eventfd: ") + std::strerror(errno));
    if (!linkPath.empty())
    {
        struct stat info
        {
        };
        if (lstat(linkPath.c_str(), &info) == 0)
        {
            // Only an old link of ours (or anyone's) is replaced, never a real file.
            if (!S_ISLNK(info.st_mode))
                return fail(linkPath + " exists and is not a symbolic link");
            ::unlink(linkPath.c_str());
        }
        if (symlink(pty_.SlavePath().c_str(), linkPath.c_str()) != 0)
            return fail("symlink " + linkPath + ": " + std::strerror(errno));
    }
    {
        base::MutexLock lock(mutex_);
        slavePath_ = pty_.SlavePath();
        linkPath_ = linkPath;
        lastError_.clear();
    }
    assembler_.Reset();
    held_.clear();
    stopping_ = false;
    running_ = true;
    thread_ = std::thread(&SimulatedGauge::Run, this);
    return true;
}

void SimulatedGauge::Stop()
{
    if (!running_)
        return;
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable())
        thread_.join();
    held_.clear();
    pty_.Close();
    ::close(wakeFd_);
    wakeFd_ = -1;
    std::string link;
    {
        base::MutexLock lock(mutex_);
        link = linkPath_;
        if (!link.empty())
        {
            // Remove the link only while it still leads to our slave.
            char target[512];
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
                ::unlink(link.c_str());
        }
        slavePath_.clear();
        linkPath_.clear();
        // Under the mutex, so a WaitForRequests between its check and its wait still wakes.
        running_ = false;
    }
    requestArrived_.notify_all();
}

bool SimulatedGauge::IsRunning() const
{
    return running_;
}

std::string SimulatedGauge::SlavePath() const
{
    base::MutexLock lock(mutex_);
    return slavePath_;
}

std::string SimulatedGauge::LinkPath() const
{
    base::MutexLock lock(mutex_);
    return linkPath_;
}

std::string SimulatedGauge::LastError() const
{
    base::MutexLock lock(mutex_);
    return lastError_;
}

void SimulatedGauge::SetWeight(double grams)
{
    base::MutexLock lock(mutex_);
    grams_ = grams;
}

void SimulatedGauge::SetTemperature(double celsius)
{
    base::MutexLock lock(mutex_);
    celsius_ = celsius;
}

void SimulatedGauge::SetNoise(double gramsStandardDeviation)
{
    base::MutexLock lock(mutex_);
    noise_ = std::max(0.0, gramsStandardDeviation);
}

double SimulatedGauge::Weight() const
{
    base::MutexLock lock(mutex_);
    return grams_;
}

double SimulatedGauge::Temperature() const
{
    base::MutexLock lock(mutex_);
    return celsius_;
}

double SimulatedGauge::Noise() const
{
    base::MutexLock lock(mutex_);
    return noise_;
}

void SimulatedGauge::SetLiveEdit(std::function<void(link::LiveReadings&)> edit)
{
    base::MutexLock guard(mutex_);
    liveEdit_ = std::move(edit);
}

link::LiveReadings SimulatedGauge::ReadingsNow() const
{
    base::MutexLock lock(mutex_);
    std::mt19937 unused;
    return ComputeLiveReadings(store_.image, grams_, celsius_, 0.0, unused);
}

void SimulatedGauge::SetFirmwareVersion(std::uint8_t tenths)
{
    base::MutexLock lock(mutex_);
    store_.image.identity.softwareRev = tenths;
}

void SimulatedGauge::SetPollingAddress(std::uint8_t address)
{
    base::MutexLock lock(mutex_);
    store_.pollingAddress = address;
}

void SimulatedGauge::SetFault(GaugeFault fault, bool on, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    faults_[static_cast<std::size_t>(fault)] = {{on ? kUntilOff : 0, scope}, 0};
}

void SimulatedGauge::ArmFault(GaugeFault fault, int replies, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    faults_[static_cast<std::size_t>(fault)] = {{std::max(0, replies), scope}, 0};
}

bool SimulatedGauge::FaultActive(GaugeFault fault) const
{
    base::MutexLock lock(mutex_);
    return faults_[static_cast<std::size_t>(fault)].setting.replies != 0;
}

FaultSetting SimulatedGauge::Fault(GaugeFault fault) const
{
    base::MutexLock lock(mutex_);
    return faults_[static_cast<std::size_t>(fault)].setting;
}

void SimulatedGauge::ClearFaults()
{
    base::MutexLock lock(mutex_);
    faults_.fill({});
    responseCode_ = 0;
    responseCodeSwitch_ = {};
    lineNoisePercent_ = 0;
}

void SimulatedGauge::SetLateReplyDelay(std::chrono::milliseconds delay)
{
    base::MutexLock lock(mutex_);
    lateReplyDelay_ = std::max(std::chrono::milliseconds(0), delay);
}

std::chrono::milliseconds SimulatedGauge::LateReplyDelay() const
{
    base::MutexLock lock(mutex_);
    return lateReplyDelay_;
}

void SimulatedGauge::SetLateReply(std::chrono::milliseconds delay, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    FaultSwitch& late = faults_[static_cast<std::size_t>(GaugeFault::LateReply)];
    if (delay.count() <= 0)
    {
        late = {};
        return;
    }
    lateReplyDelay_ = delay;
    late = {{kUntilOff, scope}, 0};
}

void SimulatedGauge::SetResponseCode(std::uint8_t code, int replies, FaultScope scope)
{
    base::MutexLock lock(mutex_);
    responseCode_ = code;
    responseCodeSwitch_ = {{code == 0 ? 0 : (replies < 0 ? kUntilOff : replies), scope}, 0};
}

ResponseCodeSetting SimulatedGauge::ResponseCode() const
{
    base::MutexLock lock(mutex_);
    if (responseCodeSwitch_.setting.replies == 0)
        return {};
    return {responseCode_, responseCodeSwitch_.setting.replies, responseCodeSwitch_.setting.scope};
}

bool SimulatedGauge::SetLineNoise(double percent)
{
    if (!(percent >= 0.0 && percent <= 100.0)) // NaN fails both
        return false;
    base::MutexLock lock(mutex_);
    lineNoisePercent_ = percent;
    return true;
}

double SimulatedGauge::LineNoise() const
{
    base::MutexLock lock(mutex_);
    return lineNoisePercent_;
}

void SimulatedGauge::SetLineNoiseSeed(std::uint32_t seed)
{
    base::MutexLock lock(mutex_);
    lineRandom_.seed(seed);
}

void SimulatedGauge::SetPacing(bool on, int turnaroundMs)
{
    base::MutexLock lock(mutex_);
    paced_ = on;
    turnaroundMs_ = std::max(0, turnaroundMs);
}

bool SimulatedGauge::Paced() const
{
    base::MutexLock lock(mutex_);
    return paced_;
}

int SimulatedGauge::TurnaroundMs() const
{
    base::MutexLock lock(mutex_);
    return turnaroundMs_;
}

GaugeStore SimulatedGauge::Store() const
{
    base::MutexLock lock(mutex_);
    return store_;
}

void SimulatedGauge::SetStore(const GaugeStore& store)
{
    base::MutexLock lock(mutex_);
    store_ = store;
}

std::size_t SimulatedGauge::AddGauge(const GaugeStore& store)
{
    base::MutexLock lock(mutex_);
    added_.push_back(store);
    return added_.size();
}

bool SimulatedGauge::RemoveGauge(std::size_t index)
{
    base::MutexLock lock(mutex_);
    if (index == 0 || index > added_.size())
        return false;
    added_.erase(added_.begin() + static_cast<std::ptrdiff_t>(index - 1));
    return true;
}

void SimulatedGauge::RemoveAddedGauges()
{
    base::MutexLock lock(mutex_);
    added_.clear();
}

std::vector<GaugeStore> SimulatedGauge::Gauges() const
{
    base::MutexLock lock(mutex_);
    std::vector<GaugeStore> all{store_};
    all.insert(all.end(), added_.begin(), added_.end());
    return all;
}

std::vector<ReceivedRequest> SimulatedGauge::Requests() const
{
    base::MutexLock lock(mutex_);
    return requests_;
}

GaugeCounters SimulatedGauge::Counters() const
{
    base::MutexLock lock(mutex_);
    return counters_;
}

void SimulatedGauge::ClearRequests()
{
    base::MutexLock lock(mutex_);
    requests_.clear();
    counters_ = {};
}

bool SimulatedGauge::WaitForRequests(std::size_t count, int timeoutMs) const
{
    base::UniqueMutexLock lock(mutex_);
    requestArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&]() REQUIRES(mutex_)
                             { return counters_.requests >= count || !running_; });
    return counters_.requests >= count;
}

bool SimulatedGauge::Take(FaultSwitch& fault, std::uint8_t command)
{
    FaultSetting& setting = fault.setting;
    if (setting.replies == 0)
        return false;
    if (setting.scope.command != kAnyCommand && setting.scope.command != command)
        return false;
    const int every = std::max(1, setting.scope.every);
    const bool hit = fault.seen % every == 0;
    fault.seen = (fault.seen + 1) % every; // wraps, so a gauge left running never overflows
    if (!hit)
        return false;
    if (setting.replies > 0)
        --setting.replies;
    return true;
}

bool SimulatedGauge::TakeFault(GaugeFault fault, std::uint8_t command)
{
    return Take(faults_[static_cast<std::size_t>(fault)], command);
}

void SimulatedGauge::AddLineNoise(std::vector<std::uint8_t>& bytes)
{
    if (lineNoisePercent_ <= 0)
        return;
    // Straight from the generator's 32-bit output, so a seed gives the same noise with any
    // standard library.
    const double threshold = lineNoisePercent_ / 100.0 * 4294967296.0;
    for (std::uint8_t& byte : bytes)
        if (static_cast<double>(lineRandom_()) < threshold)
            byte = static_cast<std::uint8_t>(byte + 1 + lineRandom_() % 255);
}

void SimulatedGauge::Hold(HeldReply reply)
{
    const auto at = std::upper_bound(held_.begin(), held_.end(), reply.due,
                                     [](auto due, const HeldReply& r) { return due < r.due; });
    held_.insert(at, std::move(reply));
}

void SimulatedGauge::SendDueReplies()
{
    while (!held_.empty() && !stopping_ && held_.front().due <= std::chrono::steady_clock::now())
    {
        const HeldReply reply = std::move(held_.front());
        held_.erase(held_.begin());
        Send(reply.bytes, reply.paced);
        base::MutexLock lock(mutex_);
        ++counters_.lateReplies;
    }
}

void SimulatedGauge::Nap(std::chrono::microseconds duration)
{
    if (duration.count() <= 0)
        return;
    pollfd wake{wakeFd_, POLLIN, 0};
    const timespec limit{static_cast<time_t>(duration.count() / 1000000),
                         static_cast<long>(duration.count() % 1000000) * 1000};
    ppoll(&wake, 1, &limit, nullptr);
}

void SimulatedGauge::Run()
{
    std::uint8_t buffer[256];
    while (!stopping_)
    {
        SendDueReplies();
        int waitMs = kPollMs;
        if (!held_.empty())
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                held_.front().due - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, kPollMs));
        }
        pollfd fds[2] = {{pty_.MasterFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = poll(fds, 2, waitMs);
        if (stopping_)
            break;
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready == 0)
            continue;
        if (fds[0].revents & POLLIN)
        {
            const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
            if (n > 0)
            {
                TakeBytes(buffer, static_cast<int>(n));
                continue;
            }
        }
        // Nobody has the slave side open (it reports a hang-up until someone does): wait
        // instead of spinning on poll.
        if (fds[0].revents & (POLLHUP | POLLERR | POLLIN))
        {
            assembler_.Reset();
            Nap(kNoSlaveNap);
        }
    }
}

void SimulatedGauge::TakeBytes(const std::uint8_t* bytes, int count)
{
    {
        // The preamble counts the gauges expect may have changed with their stores; each
        // gauge checks its own count once a frame is complete.
        base::MutexLock lock(mutex_);
        int fewest = store_.image.identity.requestPreambles;
        for (const GaugeStore& other : added_)
            fewest = std::min<int>(fewest, other.image.identity.requestPreambles);
        assembler_.SetMinimumPreambles(fewest);
    }
    const auto now = std::chrono::steady_clock::now();
    if (assembler_.InFrame() && now - lastByteAt_ > kInterCharacterGap)
        assembler_.Reset();
    lastByteAt_ = now;
    for (int i = 0; i < count && !stopping_; ++i)
        if (assembler_.Feed(bytes[i]))
            HandleFrame();
}

void SimulatedGauge::HandleFrame()
{
    const RequestFrame& request = assembler_.Frame();
    const std::uint8_t command = request.command;
    std::vector<std::uint8_t> out;
    bool paced = false;
    int turnaroundMs = 0;
    bool late = false;
    std::chrono::milliseconds lateBy{0};
    {
        base::MutexLock lock(mutex_);
        if (!request.checkByteOk)
        {
            ++counters_.badCheckBytes;
            return;
        }
        std::size_t gaugeIndex = 0;
        GaugeStore* const addressee = Addressee(request, gaugeIndex);
        if (addressee == nullptr)
        {
            ++counters_.otherAddress;
            return;
        }
        GaugeStore& store = *addressee;
        if (requests_.size() >= kRequestLogLimit) // the oldest tenth goes; the capacity stays
            requests_.erase(requests_.begin(), requests_.begin() + kRequestLogLimit / 10);
        requests_.push_back({command, PointIndexOf(request), gaugeIndex});
        ++counters_.requests;
        requestArrived_.notify_all();

        if (TakeFault(GaugeFault::Silence, command))
            return;
        GaugeReply reply;
        const bool forced = Take(responseCodeSwitch_, command);
        if (forced && !ResponseCarriesOut(responseCode_))
            reply.responseCode = responseCode_; // refused or garbled: nothing done, no data
        else
        {
            if (command == link::HartCommand::ReadLiveReadings)
            {
                store.image.live =
                    ComputeLiveReadings(store.image, grams_, celsius_, noise_, random_);
                if (liveEdit_)
                    liveEdit_(store.image.live);
            }
            const GaugeStore before = store;
            reply = AnswerCommand(store, command, request.data.data(), request.dataLength);
            const bool write = command == link::HartCommand::WritePollingAddress ||
                               command == link::HartCommand::WriteMessage ||
                               (command >= link::HartCommand::WriteCalibrationBlock &&
                                command <= link::HartCommand::BeginPointWrites && command % 2 == 0);
            if (write && TakeFault(GaugeFault::KeepsOldValues, command))
                store = before;
            // A warning is added to a success; the gauge's own refusals stand.
            if (forced && reply.responseCode == kResponseOk)
                reply.responseCode = responseCode_;
        }
        if (TakeFault(GaugeFault::DroppedReply, command))
            return;

        if (command == link::HartCommand::ReadCalibrationBlock &&
            reply.data.size() >= link::kCalibrationBlockWireBytes &&
            TakeFault(GaugeFault::WrongBlockCrc, command))
            reply.data[link::kCalibrationBlockBytes] ^= 0x01;
        if (command == link::HartCommand::ReadCalibrationPoint && !reply.data.empty() &&
            TakeFault(GaugeFault::PointIndex40, command))
            reply.data[0] = link::kPointCapacity;

        int preambles = kSimReplyPreambles;
        if (TakeFault(GaugeFault::FewPreambles, command))
            preambles = kSimFewPreambles;
        else if (TakeFault(GaugeFault::ManyPreambles, command))
            preambles = kSimManyPreambles;

        if (TakeFault(GaugeFault::BurstFrames, command))
        {
            std::uint8_t body[2 + 1 + 4] = {kResponseOk, 0, kUnitGram};
            link::FloatToBytes(store.image.live.liveValue3, body + 3);
            // A short burst frame: one address byte with the burst-mode bit.
            const std::uint8_t address = static_cast<std::uint8_t>(0x40 | store.pollingAddress);
            out = Frame(kBurstDelimiter, &address, kShortAddressBytes, kBurstCommand, body,
                        sizeof body, kSimReplyPreambles);
        }

        std::vector<std::uint8_t> body = {reply.responseCode, reply.deviceStatus};
        body.insert(body.end(), reply.data.begin(), reply.data.end());
        const int addressLength = request.longFrame ? kLongAddressBytes : kShortAddressBytes;
        std::vector<std::uint8_t> frame = Frame(
            request.longFrame ? kLongReplyDelimiter : kShortReplyDelimiter, request.address.data(),
            addressLength, command, body.data(), static_cast<int>(body.size()), preambles);
        const std::size_t bodyStart = static_cast<std::size_t>(preambles + 1 + addressLength + 2);

        if (TakeFault(GaugeFault::WrongAddress, command))
        {
            // A sound frame for a neighbour: the polling address, or the device id's last
            // byte, one higher.
            const std::size_t last = static_cast<std::size_t>(preambles + addressLength);
            frame[last] =
                request.longFrame
                    ? static_cast<std::uint8_t>(frame[last] + 1)
                    : static_cast<std::uint8_t>((frame[last] & 0xC0) | ((frame[last] + 1) & 0x3F));
            frame.back() = link::CheckByte(frame.data() + preambles,
                                           static_cast<int>(frame.size()) - preambles - 1);
        }
        if (TakeFault(GaugeFault::WrongCheckByte, command))
            frame.back() ^= 0x5A;
        if (TakeFault(GaugeFault::FlippedBit, command))
        {
            // The first data byte, or the device status when there is no data.
            const std::size_t at = body.size() > 2 ? bodyStart + 2 : bodyStart + 1;
            frame[at] ^= 0x01;
        }
        if (TakeFault(GaugeFault::CutReply, command))
            frame.resize(static_cast<std::size_t>(preambles) + (frame.size() - preambles) / 2);
        const bool twice = TakeFault(GaugeFault::DoubleReply, command);

        out.insert(out.end(), frame.begin(), frame.end());
        if (twice)
            out.insert(out.end(), frame.begin(), frame.end());
        AddLineNoise(out);
        counters_.replies += twice ? 2 : 1;
        paced = paced_;
        turnaroundMs = turnaroundMs_;
        late = TakeFault(GaugeFault::LateReply, command);
        lateBy = lateReplyDelay_;
    }
    // On a real line the request's last character arrives only after the whole frame has
    // crossed it; the pseudo-terminal hands it over at once, so a paced gauge waits that
    // long before it starts its turnaround.
    const int requestBytes = request.preambles +
                             (request.longFrame ? 1 + kLongAddressBytes : 1 + kShortAddressBytes) +
                             2 + request.dataLength + 1;
    if (late)
    {
        // Held back, not slept on: the gauge must hear the master's repeated request.
        const auto crossing = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kLineCharacterSeconds * (paced ? requestBytes : 0)));
        Hold({std::chrono::steady_clock::now() + crossing +
                  std::chrono::milliseconds(turnaroundMs) + lateBy,
              std::move(out), paced});
        return;
    }
    Transmit(out, paced, turnaroundMs, paced ? requestBytes : 0);
}

GaugeStore* SimulatedGauge::Addressee(const RequestFrame& request, std::size_t& index)
{
    const std::size_t count = 1 + added_.size();
    for (index = 0; index < count; ++index)
    {
        GaugeStore& store = index == 0 ? store_ : added_[index - 1];
        const link::DeviceIdentity& id = store.image.identity;
        bool mine;
        if (request.longFrame)
            mine = (request.address[0] & 0x3F) == (id.manufacturerId & 0x3F) &&
                   request.address[1] == id.deviceType && request.address[2] == id.deviceId[0] &&
                   request.address[3] == id.deviceId[1] && request.address[4] == id.deviceId[2];
        else // a short frame is only for identifying the gauge by its polling address
            mine = request.command == link::HartCommand::ReadUniqueIdentifier &&
                   (request.address[0] & 0x3F) == store.pollingAddress;
        if (mine && request.preambles >= id.requestPreambles)
            return &store;
    }
    return nullptr;
}

void SimulatedGauge::Transmit(const std::vector<std::uint8_t>& bytes, bool paced, int turnaroundMs,
                              int requestBytes)
{
    Nap(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(kLineCharacterSeconds * requestBytes)));
    Nap(std::chrono::milliseconds(turnaroundMs));
    Send(bytes, paced);
}

void SimulatedGauge::Send(const std::vector<std::uint8_t>& bytes, bool paced)
{
    if (!paced)
    {
        WriteAll(bytes.data(), bytes.size());
        return;
    }
    // Each character leaves at its own time on the 1200-baud line; deadlines keep the
    // total right however long each write takes.
    const auto start = std::chrono::steady_clock::now();
    const auto character = std::chrono::duration<double>(kLineCharacterSeconds);
    for (std::size_t i = 0; i < bytes.size() && !stopping_; ++i)
    {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     character * static_cast<double>(i + 1));
        if (!WriteAll(&bytes[i], 1))
            return;
        Nap(std::chrono::duration_cast<std::chrono::microseconds>(
            due - std::chrono::steady_clock::now()));
    }
}

bool SimulatedGauge::WriteAll(const std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count && !stopping_)
    {
        const ssize_t n = ::write(pty_.MasterFd(), bytes + done, count - done);
        if (n > 0)
        {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false; // the slave side is gone: the reply is lost like on a dead line
        pollfd fds[2] = {{pty_.MasterFd(), POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, kWriteWaitMs) <= 0)
            return false;
    }
    return done == count;
}

} // namespace dorvane::sim
