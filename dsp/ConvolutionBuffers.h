#pragma once

#include <cstddef>
#include <new>

namespace korvex
{
/**
    A zero-initialised array of T with 16-byte alignment, for vector code.

    Resizing obtains new memory only when the size changes and always leaves
    every element at zero. When memory cannot be obtained the buffer ends up
    empty (size 0) and `resize` returns false: a failed allocation is never
    recorded as the requested size.
*/
template <typename T>
class Buffer
{
public:
    static constexpr std::size_t alignment = 16;

    Buffer() = default;
    virtual ~Buffer() { release(); }

    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;

    /** Sizes the buffer to n zeroed elements; false (and empty) when the memory cannot be had. */
    bool resize (std::size_t n) noexcept
    {
        if (n != count)
        {
            release();

            if (n == 0)
                return true;

            if (n > static_cast<std::size_t> (-1) / sizeof (T))
                return false;

            elements = static_cast<T*> (::operator new (n * sizeof (T), std::align_val_t{alignment}, std::nothrow));

            if (elements == nullptr)
                return false;

            count = n;
        }

        clear();
        return true;
    }

    void clear() noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            elements[i] = T();
    }

    void swap (Buffer& other) noexcept
    {
        T* const otherElements = other.elements;
        const std::size_t otherCount = other.count;
        other.elements = elements;
        other.count = count;
        elements = otherElements;
        count = otherCount;
    }

    T* data() noexcept { return elements; }
    const T* data() const noexcept { return elements; }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }

    T& operator[] (std::size_t i) noexcept { return elements[i]; }
    const T& operator[] (std::size_t i) const noexcept { return elements[i]; }

private:
    void release() noexcept
    {
        if (elements != nullptr)
            ::operator delete (elements, std::align_val_t{alignment});

        elements = nullptr;
        count = 0;
    }

    T* elements = nullptr;
    std::size_t count = 0;
};

/** Multiply-accumulate of split-complex arrays, four lanes at a time:
    acc += a * b for i < n (n >= 0). */
void complexMultiplyAccumulate4 (float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                                 const float* bIm, int n) noexcept;

/** result[i] = a[i] + b[i] for i < n, four lanes at a time; nothing when a or b is null. result may be a or b. */
void addVectors (float* result, const float* a, const float* b, int n) noexcept;
} // namespace korvex

/** A split-complex spectrum: the real and the imaginary parts in two aligned arrays. */
class SplitComplexBuffer
{
public:
    SplitComplexBuffer() = default;
    explicit SplitComplexBuffer (std::size_t n) noexcept { resize (n); }

    /** Sizes both arrays to n zeroed values; false (and empty) when the memory cannot be had. */
    bool resize (std::size_t n) noexcept;
    void clear() noexcept;

    std::size_t size = 0;
    korvex::Buffer<float> re;
    korvex::Buffer<float> im;
};

namespace korvex
{
/** acc += a * b over acc.size values. */
void complexMultiplyAccumulate (SplitComplexBuffer& acc, const SplitComplexBuffer& a, const SplitComplexBuffer& b) noexcept;
} // namespace korvex
