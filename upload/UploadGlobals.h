// The process-wide upload strings. The log text and the serial number are written by the upload
// worker and read by the user-interface thread (view, save), so they sit behind one lock; the
// unit strings are written by the Upload command before its worker starts.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace pelmar41 {

// A string shared between threads; every access takes the lock of the upload strings.
class SharedText {
public:
    void Append(std::string_view text);
    void Assign(std::string_view text);
    std::string Copy() const;
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }
    // Appends to out the text from offset on; returns the size of the text.
    std::size_t CopyFrom(std::size_t offset, std::string& out) const;

private:
    friend struct LogSnapshot;
    std::string m_text;
};

// The log text (never cleared; a second upload appends) and the serial number of the last header.
extern SharedText g_strLogText;
extern SharedText g_strSerialNo;

// Display units chosen in the settings dialog: "%", "g/L", "mg/L", "mg/100mL"; "C", "F".
extern std::string g_strShowUnit;
extern std::string g_strTempUnit;

// Log text and serial number read together, under one lock.
struct LogSnapshot {
    std::string text;
    std::string serialNo;
    static LogSnapshot Take();
    // Replaces both at once (a log opened from a file).
    static void Replace(std::string_view text, std::string_view serialNo);
};

} // namespace pelmar41
