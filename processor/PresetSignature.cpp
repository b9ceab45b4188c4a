#include "processor/PresetSignature.h"

namespace PresetSignature
{
juce::String toHex (const void* data, size_t numBytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto count = juce::jmin (numBytes, static_cast<size_t> (headBytes));
    const auto* bytes = static_cast<const unsigned char*> (data);

    // At most eight digits per byte.
    juce::HeapBlock<char> text (count * 8 + 1);
    size_t length = 0;

    for (size_t i = 0; i < count; ++i)
    {
        // A byte taken as signed and widened: values from 0x80 up become ffffff80 and up.
        auto value = static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (bytes[i])));
        char reversed[8];
        int n = 0;

        do
        {
            reversed[n++] = digits[value & 0xfu];
            value >>= 4;
        } while (value != 0);

        while (n > 0)
            text[length++] = reversed[--n];
    }

    return juce::String (text.get(), length);
}

bool passes (const void* data, size_t numBytes, const char* checkText)
{
    return numBytes > 0 && toHex (data, numBytes).contains (checkText);
}

bool filePasses (const juce::File& file, const char* checkText)
{
    // The size is checked before opening: a named pipe reports 0 and would block the open.
    if (!file.existsAsFile() || file.getSize() <= 0)
        return false;

    juce::FileInputStream stream (file);
    if (!stream.openedOk())
        return false;

    char head[headBytes];
    const int numRead = stream.read (head, headBytes);
    return numRead > 0 && passes (head, static_cast<size_t> (numRead), checkText);
}
} // namespace PresetSignature
