#pragma once

#include <juce_core/juce_core.h>

/**
    The preset file signature. The first bytes of a file are written as text:
    each byte, taken as a signed 8-bit value widened to a 32-bit int, in
    lower-case hexadecimal without leading zeros or separators (0x3c gives
    "3c", 0x0a gives "a", 0xe2 gives "ffffffe2"). A file passes a test when
    that text contains the test's check text.
*/
namespace PresetSignature
{
/** Only this many bytes from the start of a file are looked at. */
inline constexpr int headBytes = 4096;

/**
    Loading accepts a file whose head holds the settings element's opening,
    "<Quorvelin_SETTINGS", wherever it stands within the head.
*/
inline constexpr const char* loadCheckText = "3c51756f7276656c696e5f53455454494e4753";

/**
    A save is confirmed when the file begins as every preset this product
    writes does: the XML declaration, two line breaks and the settings
    element's opening. It contains the load check text, so a confirmed save
    always loads.
*/
inline constexpr const char* saveCheckText = "3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d38223f3e"
                                             "dada3c51756f7276656c696e5f53455454494e4753";

/** The hexadecimal form of at most headBytes bytes of data. */
juce::String toHex (const void* data, size_t numBytes);

/** Whether the hexadecimal form of the first headBytes of data contains checkText. */
bool passes (const void* data, size_t numBytes, const char* checkText);

/**
    Whether a file exists as a file, is longer than 0 bytes, opens for reading,
    yields at least one byte, and its first headBytes pass the test. Reads no
    more than headBytes.
*/
bool filePasses (const juce::File& file, const char* checkText);
} // namespace PresetSignature
