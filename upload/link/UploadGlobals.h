// The process-wide upload strings. The log text and the serial number are those of the open log
// (LogDocument::Process()): g_strLogText and g_strSerialNo are its two texts by their long-standing
// names, written by the upload worker and read by the user-interface thread (view, save) under the
// document's lock. The unit strings are written by the Upload command before its worker starts.
#pragma once

#include "upload/link/LogDocument.h"

#include <string>
#include <string_view>

namespace pelmar41 {

// The log text (of the last upload or opened log) and the serial number of its last header.
extern SharedText& g_strLogText;
extern SharedText& g_strSerialNo;

// Display units chosen in the settings dialog: "%", "g/L", "mg/L", "mg/100mL"; "C", "F".
extern std::string g_strShowUnit;
extern std::string g_strTempUnit;

// Log text (shared, not copied) and serial number read together, under one lock.
struct LogTextSnapshot {
    TextSnapshot text;
    std::string serialNo;
    static LogTextSnapshot Take();
};

// Log text (copied) and serial number read together, under one lock.
struct LogSnapshot {
    std::string text;
    std::string serialNo;
    static LogSnapshot Take();
    // Replaces both at once (LogDocument::Replace of the open log).
    static void Replace(std::string_view text, std::string_view serialNo);
};

} // namespace pelmar41
