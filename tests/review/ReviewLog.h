// Small logs for the review tests: log text lines as the program writes them.
#pragma once

#include "review/model/ReviewModel.h"
#include "upload/protocol/LogTextReader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41::test {

inline const std::string kBannerLine = "ALIFESAFE INTERLOCK V2.14 READY  ";
inline const std::string kHeaderLine = "C INTERLOCK S/N: AB12CD34EF56GH7";

// "Z2025-03-14 08:15:02 PT 0.023mg/L +23.5C"
inline std::string EventLine(std::string_view dateTime, std::string_view code,
                             std::string_view data = "0.023mg/L +23.5C") {
    // Builds a record from "Z", the date and time, the code and the data, with single spaces
    // between them. The data defaults to a reading and a temperature, so codes whose reading does
    // not matter can leave it out.
    return "Z" + std::string(dateTime) + " " + std::string(code) + " " + std::string(data);
}

// The lines joined with CR LF, after a banner and a header (lines 1 and 2).
inline std::string LogText(const std::vector<std::string>& events) {
    // Every line ends in CR LF, the last one too. With no events the text holds just the banner
    // and the header.
    std::string text = kBannerLine + "\r\n" + kHeaderLine + "\r\n";
    for (const std::string& line : events) {
        text += line + "\r\n";
    }
    return text;
}

inline review::ReviewModel ReviewOf(std::string_view text, review::ReviewSettings settings = {}) {
    LogTextContents contents = ReadLogText(text);
    settings.lineOffset = contents.uploadFirstLine - 1;
    // BuildReview gets the tables as shared, read-only ReportTables.
    return review::BuildReview(std::make_shared<const ReportTables>(std::move(contents.tables)),
                               settings);
}

// Three months (February empty); 2025-01-06 is a Monday, 2025-01-10 a Friday.
inline std::string MixedLog() {
    return LogText({
        EventLine("2025-01-06 22:10:00", "TF", "0.120mg/L +21.0C"), // line 3
        EventLine("2025-01-06 22:30:00", "RF", "0.090mg/L +21.0C"), // 4
        EventLine("2025-01-06 22:40:00", "PR", "0.000mg/L +21.0C"), // 5
        EventLine("2025-01-10 23:05:00", "TF", "0.200mg/L -02.5C"), // 6
        EventLine("2025-01-10 23:10:00", "RR", "0.000mg/L -02.5C"), // 7
        EventLine("2025-03-01 07:00:00", "PT", "0.010mg/L +15.0C"), // 8
        EventLine("2025-03-01 07:05:00", "NP"),                     // 9
        EventLine("2025-03-01 07:06:00", "RH"),                     // 10
        EventLine("2025-03-01 07:07:00", "BP"),                     // 11
        EventLine("2025-03-01 07:08:00", "LO"),                     // 12
        EventLine("2025-03-01 07:09:00", "BV"),                     // 13
        EventLine("2025-03-01 07:10:00", "OR"),                     // 14
        EventLine("2025-03-01 07:11:00", "XX", "0,5mg/L \"odd\""),  // 15
    });
}

} // namespace pelmar41::test
