#include "tests/history/HistoryFixture.h"

#include <cstdlib>

namespace pelmar41::test {

std::string LogText(const std::string& serialNo, const std::vector<std::string>& recordTimes) {
    std::string text = "A" + std::string("P41 INTERLOCK V1.20 ID0000000001") + "\r\n";
    std::string serial = serialNo;
    serial.resize(15, ' ');
    text += "C INTERLOCK S/N: " + serial + "\r\n";
    for (const std::string& time : recordTimes) {
        text += "Z" + time + " PT  0.0230 +23.5C\r\n";
    }
    return text;
}

DataFolderFixture::DataFolderFixture() {
    char pattern[] = "/tmp/pelmar41-history-XXXXXX";
    m_path = ::mkdtemp(pattern);
}

DataFolderFixture::~DataFolderFixture() {
    std::error_code ignored;
    // Archives are read-only: their folders are not.
    std::filesystem::remove_all(m_path, ignored);
}

std::string DataFolderFixture::Archive(const std::string& serialNo, int minute,
                                       const std::string& text) {
    using namespace std::chrono;
    const sys_seconds start = sys_days(2025y / 11 / 3) + 10h;
    const FileResult written = WriteArchive(m_path, serialNo, text, start + minutes(minute));
    return written.ok ? written.path.lexically_relative(m_path).generic_string()
                      : "not written: " + written.message;
}

std::size_t EventLines(const std::string& text) {
    std::size_t lines = 0;
    for (std::size_t at = text.find("\nZ"); at != std::string::npos;
         at = text.find("\nZ", at + 1)) {
        ++lines;
    }
    return lines;
}

CompareHook RecordingHook::Hook() {
    return [this](std::string_view previous, std::string_view current) {
        calls.emplace_back(EventLines(std::string(previous)), EventLines(std::string(current)));
        ComparisonResult result;
        result.status = "findings";
        result.newRecords = static_cast<std::int32_t>(calls.back().second) -
                            static_cast<std::int32_t>(calls.back().first);
        result.summary = std::to_string(result.newRecords) + " new records";
        return result;
    };
}

} // namespace pelmar41::test
