// One upload from the interlock, run on a worker thread: the port scan, the download, and the end
// steps (close the port, write the archive, hand over the report tables, tell the user). The view
// and `pelmar41 upload` both drive this class; they differ only in how they show what it reports.
#pragma once

#include "upload/link/LogDocument.h"
#include "upload/link/LogFiles.h"
#include "upload/link/SessionClock.h"
#include "upload/protocol/ReportTables.h"
#include "upload/protocol/Units.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelmar41 {

// The most event records one upload takes: twenty times a very large device memory. The window
// takes it from the setting Upload/MaxRecords, `pelmar41 upload` from
// --max-records.
inline constexpr std::int32_t kDefaultMaxRecords = 2'000'000;

struct UploadOptions {
    std::vector<std::string> ports; // devices scanned as COM1, COM2, ... (at most 31)
    DisplayUnits units;             // reading unit and temperature scale of the log lines
    int passes = 50;
    std::chrono::milliseconds scanPause{10};          // after every port that is not the device
    std::chrono::milliseconds afterBanner{1000};      // before the first read of the download
    std::chrono::milliseconds silence{3000};          // the line silent this long ends the download
    std::chrono::milliseconds firstRecordWait{10000}; // no record this long after the banner: end
    std::filesystem::path archiveFolder;              // empty: no archive is written
    std::int32_t maxRecords = kDefaultMaxRecords;     // this many records end the download
    bool reportTables = true; // false: only the counts (for a caller that builds no report)
    // While records arrive, the line is read this often, taking what it holds at once, instead of
    // waking for every few bytes (a real line brings a record every 3.4 ms at 115200 baud). Each
    // take ends a batch (IUploadObserver::OnBatch). Zero reads each record as it comes.
    std::chrono::milliseconds gather{0};
};

// The gather of the window and the command line: well under the 100 ms in which a line must show.
inline constexpr std::chrono::milliseconds kLineGather{80};

enum class UploadState { Idle, Scanning, Receiving, Finished };

struct UploadProgress {
    UploadState state = UploadState::Idle;
    std::string port; // "COM3 (/dev/ttyUSB0)": tried or receiving
    int pass = 0;
    std::int32_t records = 0; // event records received
    std::size_t bytes = 0;    // bytes received since the device answered
};

enum class UploadEnd {
    NoDevice,  // the scan found nothing
    Cancelled, // the user cancelled the scan
    Silence,   // the line fell silent after the records
    NoRecord,  // the device answered but sent no record
    Stopped,   // the user stopped the download
    PortDead,  // hang-up or port error
    Limit,     // the record limit was reached
    NoMemory,  // memory ran out: what arrived until then is kept
};

// One port of a search that found no device, and why it gave nothing.
struct PortTried {
    std::string label;   // "COM1 (/dev/ttyUSB0)"
    std::string device;  // "/dev/ttyUSB0"
    std::string result;  // "no device answered", "cannot open: permission denied; ..."
    bool denied = false; // this user may not open it
};

struct UploadOutcome {
    UploadEnd end = UploadEnd::NoDevice;
    std::string port;                      // where the device answered
    std::size_t portsScanned = 0;          // how many ports each pass tried
    std::vector<std::string> portsTried;   // those ports, "COM1 (/dev/ttyUSB0)", ...
    std::vector<std::string> portProblems; // ports missing, no serial port, or not allowed
    bool accessDenied = false;             // of those: a port this user may not open
    std::vector<PortTried> portResults;    // each port scanned, with its last pass's result
    std::int32_t records = 0;              // event records received
    std::int32_t unrecognised = 0;         // of those: unknown code or impossible date
    std::int32_t droppedBlocks = 0;        // blocks that were no record
    bool recordReceived = false;           // an event record arrived: only then is a log saved
    bool headerReceived = false;           // a header record arrived (its serial number)
    std::int32_t maxRecords = 0;           // the limit of this upload
    std::size_t bytes = 0;                 // from the identification block on
    std::string serialNo;
    bool closeFailed = false; // "close comm false!"
    bool archiveAttempted = false;
    FileResult archive;
    // The tables of this upload (shared, never copied: a long log makes them large).
    std::shared_ptr<const ReportTables> tables = std::make_shared<const ReportTables>();

    bool DeviceFound() const { return end != UploadEnd::NoDevice && end != UploadEnd::Cancelled; }
    // The end message for the user (empty for a cancelled scan).
    std::string Message() const;
    // The same in one short line, for the status line; says how the upload or search ended.
    std::string StatusText() const;
    // How a download ended, e.g. "Upload stopped by the user" (empty when there was none).
    std::string EndHeadline() const;
    // "COM1 (/dev/ttyUSB0), COM2 (/dev/ttyS0)".
    std::string PortsTriedText() const;
    // For a device that sent no event record: "The device on COM1 (...) sent its identification
    // block and then nothing" (or "no record" when blocks came that were none, or "and a header
    // record, but no event record").
    std::string NothingSentText() const;
};

// What a session reports; every call comes from the worker thread.
class IUploadObserver {
public:
    virtual ~IUploadObserver() = default;
    virtual void OnProgress(const UploadProgress& /*progress*/) {}
    // Text just appended to the log's text.
    virtual void OnText(std::string_view /*text*/) {}
    // Everything the line held is in the log's text: a good moment to show it (see
    // UploadOptions::gather).
    virtual void OnBatch() {}
    // The scan is over (found or not): the search dialog may close.
    virtual void OnSearchEnded(bool /*found*/) {}
    // The end steps are done; the session is no longer running.
    virtual void OnFinished(const UploadOutcome& /*outcome*/) {}
};

class UploadSession {
public:
    // The session opens its ports through `ports`, reads the time from `clock` and writes the log
    // into `document` (the process's open log unless another is given); all three outlive it.
    UploadSession(IPortOpener& ports, IClock& clock, LogDocument& document = LogDocument::Process())
        : m_ports(ports), m_clock(clock), m_document(document) {}
    ~UploadSession();
    UploadSession(const UploadSession&) = delete;
    UploadSession& operator=(const UploadSession&) = delete;

    // Starts the worker. False when an upload is already running in this process: two workers
    // would share one port and one log.
    bool Start(UploadOptions options, IUploadObserver& observer);

    // Ends the scan if it is still scanning (no effect once the device has answered).
    void CancelScan();
    // Ends the scan or the download; the end steps still run.
    void Stop();
    // Waits for the worker to end.
    void Wait();
    bool Running() const { return m_running.load(); }

    // True while any session of the process runs.
    static bool AnyRunning();

private:
    void UploadThreadProc();
    bool FindDevice(std::vector<std::uint8_t>& banner, UploadOutcome& outcome);
    void Download(const std::vector<std::uint8_t>& banner, UploadOutcome& outcome);
    void Finish(UploadOutcome& outcome);
    // Waits, ending early on a stop or cancel; true when the wait ran out normally.
    bool Pause(std::chrono::milliseconds duration);
    bool StopRequested();
    bool ScanCancelled();
    void Report();

    IPortOpener& m_ports;
    IClock& m_clock;
    LogDocument& m_document;
    UploadOptions m_options;
    IUploadObserver* m_observer = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_running{false};

    std::mutex m_lock; // guards the flags and the state below
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_cancelScan = false;
    UploadState m_state = UploadState::Idle;

    UploadProgress m_progress; // worker only
};

} // namespace pelmar41
