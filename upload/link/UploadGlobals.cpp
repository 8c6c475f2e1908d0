#include "upload/link/UploadGlobals.h"

namespace pelmar41 {
namespace {

std::mutex& TextLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

SharedText g_strLogText;
SharedText g_strSerialNo;
std::string g_strShowUnit;
std::string g_strTempUnit;

std::size_t SharedText::Append(std::string_view text) {
    const std::lock_guard guard(TextLock());
    const std::size_t offset = m_text.Size();
    m_text.Append(text);
    return offset;
}

void SharedText::Assign(std::string_view text) {
    const std::lock_guard guard(TextLock());
    m_text.Clear();
    m_text.Append(text);
    ++m_generation;
}

std::string SharedText::Copy() const {
    return Snapshot().ToString();
}

std::size_t SharedText::Size() const {
    const std::lock_guard guard(TextLock());
    return m_text.Size();
}

SharedText::ReadMark SharedText::Mark() const {
    const std::lock_guard guard(TextLock());
    return {m_generation, m_text.Size()};
}

bool SharedText::ReadNew(ReadMark& mark, std::string& out) const {
    TextSnapshot part;
    bool replaced = false;
    {
        const std::lock_guard guard(TextLock());
        replaced = mark.generation != m_generation || mark.size > m_text.Size();
        part = m_text.Snapshot(replaced ? 0 : mark.size);
        mark = {m_generation, m_text.Size()};
    }
    // The bytes are copied outside the lock: the snapshot's chunks do not change.
    for (const std::string_view piece : part.Pieces()) {
        out.append(piece);
    }
    return replaced;
}

TextSnapshot SharedText::Snapshot(std::size_t offset) const {
    const std::lock_guard guard(TextLock());
    return m_text.Snapshot(offset);
}

LogTextSnapshot LogTextSnapshot::Take() {
    const std::lock_guard guard(TextLock());
    std::string serialNo;
    g_strSerialNo.m_text.AppendTo(serialNo);
    return {g_strLogText.m_text.Snapshot(), std::move(serialNo)};
}

LogSnapshot LogSnapshot::Take() {
    const LogTextSnapshot log = LogTextSnapshot::Take();
    return {log.text.ToString(), log.serialNo};
}

void LogSnapshot::Replace(std::string_view text, std::string_view serialNo) {
    const std::lock_guard guard(TextLock());
    g_strLogText.m_text.Clear();
    g_strLogText.m_text.Append(text);
    ++g_strLogText.m_generation;
    g_strSerialNo.m_text.Clear();
    g_strSerialNo.m_text.Append(serialNo);
    ++g_strSerialNo.m_generation;
}

} // namespace pelmar41
