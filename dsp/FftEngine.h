#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace korvex::details
{
/** What a real-to-complex transform offers the convolvers. */
class AudioFFTImpl
{
public:
    AudioFFTImpl() = default;
    virtual ~AudioFFTImpl() = default;

    AudioFFTImpl (const AudioFFTImpl&) = delete;
    AudioFFTImpl& operator= (const AudioFFTImpl&) = delete;

    virtual void init (std::size_t size) = 0;
    virtual void fft (const float* data, float* re, float* im) = 0;
    virtual void ifft (float* data, const float* re, const float* im) = 0;
};

/**
    Ooura's radix-4 real DFT in double precision, over a work buffer of its
    own (so one object serves one thread at a time).

    Tables: the bit-reversal work area holds the complex table's length, the
    real table's length and then the bit-reversal indices; the twiddle table
    holds the complex transform's cos/sin table followed by the real
    post-processing table.
*/
class OouraFFT final : public AudioFFTImpl
{
public:
    OouraFFT() = default;

    void init (std::size_t newSize) override;
    void fft (const float* data, float* re, float* im) override;
    void ifft (float* data, const float* re, const float* im) override;

private:
    std::size_t size = 0;
    std::vector<int> ip;
    std::vector<double> w;
    std::vector<double> buffer;
    std::vector<int> reversal; // where the bit reversal puts each complex value (for the vector form)
};
} // namespace korvex::details

/**
    Forward and inverse real FFT of a power-of-two size (at least 2).

    Spectra are split: re and im each hold size / 2 + 1 floats, bin 0 being DC
    and bin size / 2 Nyquist. The forward transform is the unnormalised DFT
    X[k] = sum x[j] e^(-2 pi i jk / N); the inverse carries the whole 1 / N.
    Nothing here allocates after `init`.
*/
class FftEngine
{
public:
    FftEngine();
    ~FftEngine();

    FftEngine (const FftEngine&) = delete;
    FftEngine& operator= (const FftEngine&) = delete;

    void init (std::size_t size) { impl->init (size); }
    void fft (const float* data, float* re, float* im) { impl->fft (data, re, im); }
    void ifft (float* data, const float* re, const float* im) { impl->ifft (data, re, im); }

    static std::size_t complexSize (std::size_t size) noexcept { return size / 2 + 1; }

private:
    std::unique_ptr<korvex::details::AudioFFTImpl> impl;
};
