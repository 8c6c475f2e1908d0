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

void SharedText::Append(std::string_view text) {
    const std::lock_guard guard(TextLock());
    m_text.append(text);
}

void SharedText::Assign(std::string_view text) {
    const std::lock_guard guard(TextLock());
    m_text.assign(text);
    ++m_generation;
}

std::string SharedText::Copy() const {
    const std::lock_guard guard(TextLock());
    return m_text;
}

std::size_t SharedText::Size() const {
    const std::lock_guard guard(TextLock());
    return m_text.size();
}

SharedText::ReadMark SharedText::Mark() const {
    const std::lock_guard guard(TextLock());
    return {m_generation, m_text.size()};
}

bool SharedText::ReadNew(ReadMark& mark, std::string& out) const {
    const std::lock_guard guard(TextLock());
    const bool replaced = mark.generation != m_generation || mark.size > m_text.size();
    const std::size_t from = replaced ? 0 : mark.size;
    out.append(m_text, from);
    mark = {m_generation, m_text.size()};
    return replaced;
}

LogSnapshot LogSnapshot::Take() {
    const std::lock_guard guard(TextLock());
    return {g_strLogText.m_text, g_strSerialNo.m_text};
}

void LogSnapshot::Replace(std::string_view text, std::string_view serialNo) {
    const std::lock_guard guard(TextLock());
    g_strLogText.m_text.assign(text);
    ++g_strLogText.m_generation;
    g_strSerialNo.m_text.assign(serialNo);
    ++g_strSerialNo.m_generation;
}

} // namespace pelmar41
