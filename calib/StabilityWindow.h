#pragma once

#include <array>

namespace dorvane::calib
{

// The latest live readings of one raw code and whether they have settled enough to be
// captured as a calibration point. The arrays have fixed addresses: the live charts draw
// straight from them.
class StabilityWindow
{
public:
    static constexpr int kCapacity = 15;    // samples kept (and plotted)
    static constexpr int kTestSamples = 10; // newest samples that each test looks at
    static constexpr int kHoldOffTests = 8; // quiet tests needed after a disturbance
    using Samples = std::array<double, kCapacity>;
    using Series = std::array<double, kTestSamples>;

    // Appends x; once full, the oldest sample drops out.
    void AddSample(double x);
    // Tests the newest ten samples against a band of +-sigmaMult standard errors of their
    // mean; returns whether the stable flag changed. Fewer than ten samples: no change.
    bool TestStability(float sigmaMult);

    const Samples& SamplesOldestFirst() const { return samples_; }
    int SampleCount() const { return count_; }
    const Series& MeanSeries() const { return meanSeries_; }
    const Series& UpperSeries() const { return upperSeries_; }
    const Series& LowerSeries() const { return lowerSeries_; }
    double LastMean() const { return lastMean_; }
    // The standard deviation of the samples the last test looked at (n - 1 in the divisor).
    double LastStdDev() const { return lastStdDev_; }
    bool IsStable() const { return stable_; }

private:
    Samples samples_{};
    int count_ = 0;
    Series meanSeries_{};
    Series upperSeries_{};
    Series lowerSeries_{};
    double lastMean_ = 0;
    double lastStdDev_ = 0;
    bool stable_ = true;
    int holdOff_ = 0;
};

} // namespace dorvane::calib
