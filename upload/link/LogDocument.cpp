/*
 * Implements the shared log text and the document that groups it with its serial number and tables
 * behind one mutex, which both SharedText members hold by reference. Public SharedText methods
 * each take that lock; AssignLocked is for LogDocument, which already holds it, so text and serial
 * number change in one step. Every assignment raises a generation counter that ReadNew compares
 * with a reader's mark to tell an append from a replacement. Table sets are swapped in under the
 * lock, and the old set is destroyed after the lock is released.
 */
#include "upload/link/LogDocument.h"

namespace pelmar41 {

// The offset is read under the same lock as the append, so no other append can come between them
// and the offset is where this text really begins.
std::size_t SharedText::Append(std::string_view text) {
    const std::lock_guard guard(m_lock);
    const std::size_t offset = m_text.Size();
    m_text.Append(text);
    return offset;
}

// The generation is raised even when the new text is as long as the old, so a reader's earlier
// mark never passes for a position in the new text.
void SharedText::AssignLocked(std::string_view text) {
    m_text.Clear();
    m_text.Append(text);
    ++m_generation;
}

void SharedText::Assign(std::string_view text) {
    const std::lock_guard guard(m_lock);
    AssignLocked(text);
}

// Goes through Snapshot, so the lock is held only while the chunks are captured, not while the
// string is built.
std::string SharedText::Copy() const {
    return Snapshot().ToString();
}

std::size_t SharedText::Size() const {
    const std::lock_guard guard(m_lock);
    return m_text.Size();
}

SharedText::ReadMark SharedText::Mark() const {
    const std::lock_guard guard(m_lock);
    return {m_generation, m_text.Size()};
}

bool SharedText::ReadNew(ReadMark& mark, std::string& out) const {
    TextSnapshot part;
    bool replaced = false;
    {
        const std::lock_guard guard(m_lock);
        // A new generation means a new text; a mark past the end also counts as one (mark.size
        // 500, text now 200 bytes). Either way the reader gets the whole text from offset 0.
        replaced = mark.generation != m_generation || mark.size > m_text.Size();
        part = m_text.Snapshot(replaced ? 0 : mark.size);
        // The mark moves to the end seen under the lock, so bytes appended while the copy below
        // runs are read on the next call.
        mark = {m_generation, m_text.Size()};
    }
    // The bytes are copied outside the lock: the snapshot's chunks do not change.
    for (const std::string_view piece : part.Pieces()) {
        out.append(piece);
    }
    return replaced;
}

TextSnapshot SharedText::Snapshot(std::size_t offset) const {
    const std::lock_guard guard(m_lock);
    return m_text.Snapshot(offset);
}

void LogDocument::Replace(std::string_view text, std::string_view serialNo) {
    Open(text, serialNo, {});
}

void LogDocument::Open(std::string_view text, std::string_view serialNo, LogTables tables) {
    // A LogTables without tables is reset to its defaults, so firstLine and serialNo never
    // describe tables that are absent.
    if (!tables.tables) {
        tables = LogTables{};
    }
    {
        const std::lock_guard guard(m_lock);
        m_text.AssignLocked(text);
        m_serialNo.AssignLocked(serialNo);
        // After the swap, tables holds the old set, which is destroyed when the function returns,
        // after the guard's scope has closed.
        std::swap(m_tables, tables);
    }
    // The tables replaced are let go outside the lock (a long log's take a while).
}

LogDocument::TextAndSerialNo LogDocument::TakeText() const {
    Whole whole = Take();
    return {std::move(whole.text), std::move(whole.serialNo)};
}

LogDocument::Whole LogDocument::Take() const {
    const std::lock_guard guard(m_lock);
    std::string serialNo;
    // The serial number is read through its inner text because SharedText's own methods would lock
    // m_lock again, which this thread already holds.
    m_serialNo.m_text.AppendTo(serialNo);
    // Snapshot, serial number and tables (sharing the table pointer) are taken under one lock, so
    // all three come from the same log.
    return {m_text.m_text.Snapshot(), std::move(serialNo), m_tables};
}

void LogDocument::SetTables(std::shared_ptr<const ReportTables> tables, std::int32_t firstLine,
                            std::string serialNo) {
    LogTables replaced{std::move(tables), firstLine, std::move(serialNo)};
    if (!replaced.tables) {
        replaced = LogTables{};
    }
    const std::lock_guard guard(m_lock);
    std::swap(m_tables, replaced);
    // The tables replaced are let go outside the lock (a long log's take a while).
}

LogTables LogDocument::Tables() const {
    const std::lock_guard guard(m_lock);
    return m_tables;
}

LogDocument& LogDocument::Process() {
    // A function-local static: built once, on the first call, even when threads reach it together.
    static LogDocument document;
    return document;
}

} // namespace pelmar41
