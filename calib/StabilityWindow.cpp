#include "calib/StabilityWindow.h"

#include <algorithm>
#include <cmath>

namespace dorvane::calib
{

void StabilityWindow::AddSample(double x)
{
    if (count_ < kCapacity)
    {
        samples_[static_cast<std::size_t>(count_++)] = x;
        return;
    }
    std::shift_left(samples_.begin(), samples_.end(), 1);
    samples_.back() = x;
}

bool StabilityWindow::TestStability(float sigmaMult)
{
    if (count_ < kTestSamples)
        return false;

    const double* newest = samples_.data() + (count_ - kTestSamples);
    double sum = 0;
    for (int i = 0; i < kTestSamples; ++i)
        sum += newest[i];
    const double mean = sum / kTestSamples;
    double ss = 0;
    for (int i = 0; i < kTestSamples; ++i)
        ss += (newest[i] - mean) * (newest[i] - mean);
    // Squared standard error of the mean of ten samples: ss / (10 * 9).
    const double e = std::sqrt(ss / 90.0);
    const double upper = mean + e * static_cast<double>(sigmaMult);
    const double lower = mean - e * static_cast<double>(sigmaMult);

    // Written as "not inside" so that a NaN or infinite reading (a gauge reporting an invalid
    // value) counts as a disturbance instead of slipping through every comparison.
    bool disturbed = false;
    for (int i = 0; i < kTestSamples; ++i)
        if (!(newest[i] <= upper && newest[i] >= lower))
            disturbed = true;
    if (disturbed)
        holdOff_ = kHoldOffTests;
    else if (holdOff_ > 0)
        --holdOff_;

    const bool wasStable = stable_;
    stable_ = holdOff_ == 0;
    lastMean_ = mean;
    lastStdDev_ = std::sqrt(ss / (kTestSamples - 1));
    meanSeries_.fill(mean);
    upperSeries_.fill(upper);
    lowerSeries_.fill(lower);
    return stable_ != wasStable;
}

} // namespace dorvane::calib
