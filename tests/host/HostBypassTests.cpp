// The host's own bypass control (the framework's bypass parameter after the
// product's 14) against the product's "Bypass", through the built module.

#include "HostTestSupport.h"
#include "support/TestHelpers.h"

using namespace host_tests;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int productBypass = 10;
constexpr int hostBypass = 14;

/** Quiet, different sines on the two channels: a click stands out on them. */
juce::AudioBuffer<float> quietTones (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    input.copyFrom (0, 0, testing_support::makeSine (1, numSamples, 220.0, rate, 0.05f), 0, 0, numSamples);
    input.copyFrom (1, 0, testing_support::makeSine (1, numSamples, 330.0, rate, 0.03f), 0, 0, numSamples);
    return input;
}

/** Channel c above 8 kHz, through an eighth-order high-pass of the framework. */
std::vector<float> highBand (const juce::AudioBuffer<float>& buffer, int c)
{
    std::vector<float> band (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    for (int stage = 0; stage < 4; ++stage)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 8000.0));
        filter.processSamples (band.data(), static_cast<int> (band.size()));
    }
    return band;
}

double energy (const std::vector<float>& band, int start, int count)
{
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += static_cast<double> (band[static_cast<size_t> (i)]) * static_cast<double> (band[static_cast<size_t> (i)]);
    return sum;
}

double peakDecibels (const std::vector<float>& band, int start, int count)
{
    float peak = 0.0f;
    for (int i = start; i < start + count; ++i)
        peak = juce::jmax (peak, std::abs (band[static_cast<size_t> (i)]));
    return 20.0 * std::log10 (juce::jmax (static_cast<double> (peak), 1.0e-12));
}

/** Switches `parameter` on before block `onBlock` and off again before block `offBlock`. */
juce::AudioBuffer<float> renderWithSwitch (int parameter, const juce::AudioBuffer<float>& input, int onBlock, int offBlock)
{
    auto host = loadPlugin (rate, block);
    if (host == nullptr)
        return {};
    host->prepare (rate, block);
    return host->render (input, block,
                         [&] (int index, int)
                         {
                             if (index == onBlock)
                                 host->setParameter (parameter, 1.0f);
                             else if (index == offBlock)
                                 host->setParameter (parameter, 0.0f);
                         });
}
} // namespace

TEST (HostBypass, FadesLikeTheProductBypassThenPassesTheInputUntouched)
{
    const auto input = quietTones (static_cast<int> (rate * 2));
    const int onBlock = 150, offBlock = 270; // 0.8 s and 1.44 s
    const int on = onBlock * block, off = offBlock * block;
    const int around = static_cast<int> (rate * 0.05);

    const auto viaProduct = renderWithSwitch (productBypass, input, onBlock, offBlock);
    const auto viaHost = renderWithSwitch (hostBypass, input, onBlock, offBlock);
    ASSERT_EQ (viaHost.getNumChannels(), 2);
    ASSERT_EQ (viaProduct.getNumChannels(), 2);

    for (int c = 0; c < 2; ++c)
    {
        const auto productBand = highBand (viaProduct, c);
        const auto hostBand = highBand (viaHost, c);

        for (const int at : {on, off})
        {
            const double product = energy (productBand, at - around, 2 * around);
            const double host = energy (hostBand, at - around, 2 * around);
            EXPECT_LE (host, product * 1.05 + 1.0e-12)
                << "channel " << c << (at == on ? ", switching on" : ", switching off") << ": high band peaks at "
                << peakDecibels (hostBand, at - around, 2 * around)
                << " dBFS (the product's own Bypass: " << peakDecibels (productBand, at - around, 2 * around) << " dBFS)";
        }

        // Once the 20 ms crossfade is over (and the block it ends in), the input passes bit for bit.
        const int settled = on + static_cast<int> (rate * 0.02) + 2 * block;
        for (int i = settled; i < off; ++i)
        {
            ASSERT_EQ (viaHost.getSample (c, i), input.getSample (c, i)) << "channel " << c << ", sample " << i;
        }

        // And the processed sound returns afterwards, as it does after the product's own Bypass.
        const int back = off + static_cast<int> (rate * 0.1);
        EXPECT_NEAR (testing_support::rms (viaHost, c, back, around), testing_support::rms (viaProduct, c, back, around),
                     0.01 * testing_support::rms (viaProduct, c, back, around))
            << "channel " << c;
    }
}
