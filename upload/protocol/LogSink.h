// Where the download puts its text: the session keeps the log text (g_strLogText) and the serial
// number (g_strSerialNo); tests and tools collect them in a string.
#pragma once

#include <string>
#include <string_view>

namespace pelmar41 {

class ILogSink {
public:
    virtual ~ILogSink() = default;

    // Text to append to the log, one call per block (the banner, a header line, an event line).
    virtual void AppendText(std::string_view text) = 0;

    // The serial number of a header record just received.
    virtual void SetSerialNo(std::string_view serialNo) = 0;
};

// Collects the text and the last serial number in strings.
class StringLogSink final : public ILogSink {
public:
    void AppendText(std::string_view text) override { m_text.append(text); }
    void SetSerialNo(std::string_view serialNo) override { m_serialNo.assign(serialNo); }

    const std::string& Text() const { return m_text; }
    const std::string& SerialNo() const { return m_serialNo; }

private:
    std::string m_text;
    std::string m_serialNo;
};

} // namespace pelmar41
