// Blocks as the interlock sends them, for the protocol tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41::test {

// Identification block: 'A', 32 characters of banner text, CR LF (35 bytes).
inline std::string Banner(std::string_view text = "LIFESAFE INTERLOCK V2.14 READY  ") {
    return "A" + std::string(text).substr(0, 32) + "\r\n";
}

// Header record: 'C', 16 characters, the 15-character serial number, CR LF (34 bytes).
inline std::string Header(std::string_view serialNo = "AB12CD34EF56GH7",
                          std::string_view text = " INTERLOCK S/N: ") {
    return "C" + std::string(text) + std::string(serialNo) + "\r\n";
}

struct Event {
    std::string_view date = "2025-03-14";
    std::string_view time = "08:15:02";
    std::string_view code = "PT";
    std::string_view reading = "0.0456"; // g/L, "d.dddd"
    char sign = '+';
    std::string_view temperature = "23.5"; // degrees Celsius, "dd.d"
};

// Event record (39 bytes): record text, separator, reading, sign, temperature, trailer.
inline std::string EventRecord(const Event& e) {
    std::string record = "Z";
    record.append(e.date).append(" ").append(e.time).append(" ").append(e.code).append(" ");
    record.append(" ").append(e.reading).append(1, e.sign).append(e.temperature).append("  \n");
    return record;
}

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace pelmar41::test
