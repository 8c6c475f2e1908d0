/*
 * Binds the log globals to the process-wide log document's two texts; both snapshots read text and
 * serial number through one TakeText call, and LogSnapshot then copies the shared text into a
 * string.
 */
#include "upload/link/UploadGlobals.h"

namespace pelmar41 {

SharedText& g_strLogText = LogDocument::Process().Text();
SharedText& g_strSerialNo = LogDocument::Process().SerialNo();
std::string g_strShowUnit;
std::string g_strTempUnit;

LogTextSnapshot LogTextSnapshot::Take() {
    LogDocument::TextAndSerialNo log = LogDocument::Process().TakeText();
    return {std::move(log.text), std::move(log.serialNo)};
}

LogSnapshot LogSnapshot::Take() {
    const LogTextSnapshot log = LogTextSnapshot::Take();
    return {log.text.ToString(), log.serialNo};
}

void LogSnapshot::Replace(std::string_view text, std::string_view serialNo) {
    LogDocument::Process().Replace(text, serialNo);
}

} // namespace pelmar41
