#include "calib/CaptureSession.h"

#include <algorithm>
#include <cmath>

namespace dorvane::calib
{

CaptureSession::TickResult CaptureSession::OnTick(const Reading& reading)
{
    TickResult result;
    const bool fresh = reading.answered > lastSampled_;
    if (fresh)
    {
        lastSampled_ = reading.answered;
        silentTicks_ = 0;
    }
    else
    {
        // A save holds the live readings back; otherwise a reading is due every tick or two.
        if (!reading.writesPending && silentTicks_ < kSilentTicks)
            result.becameSilent = ++silentTicks_ == kSilentTicks;
        return result;
    }

    const double s = reading.strainCode;
    const double t = reading.tempCode;
    if (s == 0 || t == 0 || !std::isfinite(s) || !std::isfinite(t) ||
        !std::isfinite(reading.temperature))
    {
        // No reading yet, or one that is not a number: nothing is sampled or captured.
        result.kind = Kind::NoValue;
        return result;
    }

    result.kind = Kind::Sampled;
    result.strain = Sample(strainWindow_, s);
    result.temp = Sample(tempWindow_, t);
    // Only a reading asked for after the button was pressed shows the weight now hanging.
    if (armed_ >= 0 && reading.answered > armedAfter_)
        ++armedSamples_;
    if (armed_ >= 0 && strainWindow_.IsStable() && tempWindow_.IsStable() &&
        armedSamples_ >= kArmedSamplesNeeded)
        CaptureArmed(result);
    return result;
}

CaptureSession::CodeStep CaptureSession::Sample(StabilityWindow& window, double value) const
{
    CodeStep step;
    step.grew = window.SampleCount() < StabilityWindow::kCapacity;
    window.AddSample(value);
    step.stabilityChanged = window.TestStability(settings_.sigma_mult);
    return step;
}

void CaptureSession::CaptureArmed(TickResult& result)
{
    result.weightIndex = armed_;
    result.weight = settings_.grad_level[static_cast<std::size_t>(armed_)];
    armed_ = -1;
    result.strainStdDev = strainWindow_.LastStdDev();
    result.tempStdDev = tempWindow_.LastStdDev();
    result.samples = StabilityWindow::kTestSamples;
    if (mode_ == Mode::Check)
    {
        result.strainMean = strainWindow_.LastMean();
        result.tempMean = tempWindow_.LastMean();
        armedSamples_ = 0;
        result.capture = std::isfinite(result.weight) ? Capture::Checked : Capture::RefusedWeight;
        return;
    }
    if (Full())
    {
        // Not reachable with the buttons off at the limit; a full list still never grows.
        result.capture = Capture::RefusedFull;
        return;
    }
    if (!std::isfinite(result.weight))
    {
        // Such a weight would turn every coefficient into "not a number".
        result.capture = Capture::RefusedWeight;
        return;
    }
    result.strainMean = strainWindow_.LastMean();
    result.tempMean = tempWindow_.LastMean();
    fit_.AddPoint(static_cast<float>(result.strainMean), static_cast<float>(result.tempMean),
                  static_cast<float>(result.weight));
    fit_.Fit();
    fit_.Evaluate();
    armedSamples_ = 0;
    result.capture = Capture::Added;
}

void CaptureSession::OnRequested(std::uint64_t request)
{
    if (request != 0)
        lastRequested_ = request;
}

CaptureSession::Press CaptureSession::PressWeight(int k)
{
    if (k == armed_)
    {
        armed_ = -1;
        armedSamples_ = 0;
        return Press::Disarmed;
    }
    if (k < 0 || k >= kGradLevelCount || (Full() && mode_ == Mode::Calibrate) || armed_ >= 0)
        return Press::Ignored;
    armed_ = k;
    // Readings asked for before the press may show the previous load.
    armedAfter_ = lastRequested_;
    armedSamples_ = 0;
    return Press::Armed;
}

void CaptureSession::SetMode(Mode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    armed_ = -1;
    armedSamples_ = 0;
}

void CaptureSession::ResetPoints()
{
    fit_.Clear();
    fit_.Fit();
    fit_.Evaluate();
}

void CaptureSession::RemovePoints(std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // Indexes refer to the list as it was before the first removal.
    int removed = 0;
    for (int i : indexes)
    {
        if (i < 0)
            continue;
        fit_.RemovePoint(static_cast<unsigned>(i - removed));
        ++removed;
    }
    fit_.Fit();
    fit_.Evaluate();
}

} // namespace dorvane::calib
