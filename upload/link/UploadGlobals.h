// The process-wide upload strings. The log text and the serial number are written by the upload
// worker and read by the user-interface thread (view, save), so they sit behind one lock; the
// unit strings are written by the Upload command before its worker starts.
//
// The log text holds one interlock's log: an upload starts a new one when the identification block
// arrives, and opening a saved log replaces it.
#pragma once

#include "upload/link/ChunkedText.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace pelmar41 {

// A text shared between threads; every access takes the lock of the upload strings. It is kept in
// chunks (ChunkedText): a long log is held once, and saving it copies nothing.
class SharedText {
public:
    // Appends; returns the offset at which text starts.
    std::size_t Append(std::string_view text);
    void Assign(std::string_view text);
    std::string Copy() const;
    std::size_t Size() const;
    bool Empty() const { return Size() == 0; }

    // How far a reader (the view) has read the text: which text (every replacement is a new one)
    // and up to where.
    struct ReadMark {
        std::uint64_t generation = 0;
        std::size_t size = 0;
    };
    // The present end of the text.
    ReadMark Mark() const;
    // Appends to out what the reader has not seen yet and moves the mark to the end. When the text
    // was replaced since the mark, out gets the new text from its beginning and the result is true:
    // the reader must drop what it showed.
    bool ReadNew(ReadMark& mark, std::string& out) const;
    // The text from offset on as it is now, without copying it.
    TextSnapshot Snapshot(std::size_t offset = 0) const;

private:
    friend struct LogSnapshot;
    friend struct LogTextSnapshot;
    ChunkedText m_text;
    std::uint64_t m_generation = 0;
};

// The log text (of the last upload or opened log) and the serial number of its last header.
extern SharedText g_strLogText;
extern SharedText g_strSerialNo;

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
    // Replaces both at once: a log opened from a file, or an empty one when an upload starts its
    // new log.
    static void Replace(std::string_view text, std::string_view serialNo);
};

} // namespace pelmar41
