// The open log, held once: its text, the serial number of its last header, and the report tables
// (with the event records the review reads) of its last upload, all behind one lock. The upload
// worker writes the text and the serial number through its sink; the view, the reports, the
// review and the file commands read them on the user-interface thread.
//
// The text holds one interlock's log: an upload starts a new one when the identification block
// arrives, and opening a saved log replaces it.
#pragma once

#include "upload/link/ChunkedText.h"
#include "upload/protocol/ReportTables.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace pelmar41 {

// A text of the document, shared between threads; every access takes the document's lock. It is
// kept in chunks (ChunkedText): a long log is held once, and saving it copies nothing.
class SharedText {
public:
    explicit SharedText(std::mutex& lock) : m_lock(lock) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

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
    friend class LogDocument;
    // With the document's lock held.
    void AssignLocked(std::string_view text);

    std::mutex& m_lock;
    ChunkedText m_text;
    std::uint64_t m_generation = 0;
};

// The tables of the log's last upload, and where and whose they are.
struct LogTables {
    std::shared_ptr<const ReportTables> tables; // null before any upload or opened log
    std::int32_t firstLine = 1;                 // the line of the text where that upload begins
    std::string serialNo;                       // of the interlock whose log they come from
};

class LogDocument {
public:
    LogDocument() = default;
    LogDocument(const LogDocument&) = delete;
    LogDocument& operator=(const LogDocument&) = delete;

    SharedText& Text() { return m_text; }
    SharedText& SerialNo() { return m_serialNo; }
    const SharedText& Text() const { return m_text; }
    const SharedText& SerialNo() const { return m_serialNo; }

    // Starts a new log in one step: its text and serial number replace the old ones and the old
    // tables go with them, so that no reader sees the new text beside the tables of another log.
    // An upload starts its log so (empty) when the identification block arrives.
    void Replace(std::string_view text, std::string_view serialNo);

    // A whole log at once (a log opened from a file): text, serial number and tables together.
    void Open(std::string_view text, std::string_view serialNo, LogTables tables);

    // No log: empty text and serial number, no tables.
    void Reset() { Replace({}, {}); }

    // The text (shared, not copied) and the serial number, read together.
    struct TextAndSerialNo {
        TextSnapshot text;
        std::string serialNo;
    };
    TextAndSerialNo TakeText() const;

    // The whole open log read in one step: its text, serial number and tables belong together.
    struct Whole {
        TextSnapshot text;
        std::string serialNo;
        LogTables tables;
    };
    Whole Take() const;

    // The tables of the log as it stands (null takes them away), and what they belong to: an
    // upload's, when it ends.
    void SetTables(std::shared_ptr<const ReportTables> tables, std::int32_t firstLine,
                   std::string serialNo);
    LogTables Tables() const;

    // The log this process has open: the one the window shows, the upload fills and the file
    // commands save.
    static LogDocument& Process();

private:
    mutable std::mutex m_lock;
    SharedText m_text{m_lock};
    SharedText m_serialNo{m_lock};
    LogTables m_tables;
};

} // namespace pelmar41
