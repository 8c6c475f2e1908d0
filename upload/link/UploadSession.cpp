#include "upload/link/UploadSession.h"

#include "upload/link/CommPort.h"
#include "upload/link/PortNames.h"
#include "upload/link/PrefetchSource.h"
#include "upload/protocol/BlockFramer.h"
#include "upload/protocol/EventLine.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <system_error>

namespace pelmar41 {
namespace {

std::atomic<bool> g_anyRunning{false};

// The download's text goes to the open log and to whoever watches the session. The upload's own
// text (its archive) is the log's text from where this upload began: the log is held once.
class SessionLogSink final : public ILogSink {
public:
    SessionLogSink(LogDocument& document, IUploadObserver& observer)
        : m_document(document), m_observer(observer) {}

    void AppendText(std::string_view text) override {
        const std::size_t offset = m_document.Text().Append(text);
        if (!m_start) {
            m_start = offset;
        }
        m_observer.OnText(text);
    }
    void SetSerialNo(std::string_view serialNo) override { m_document.SerialNo().Assign(serialNo); }

    TextSnapshot UploadText() const { return m_document.Text().Snapshot(m_start.value_or(0)); }

private:
    LogDocument& m_document;
    IUploadObserver& m_observer;
    std::optional<std::size_t> m_start;
};

// Open failures worth telling the user: the port is missing, is no serial port, or may not be
// opened by this user.
bool IsPortProblem(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTTY:
    case EISDIR:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

std::string PortLabel(std::size_t index, const std::string& device) {
    return ComPortName(index) + " (" + device + ")";
}

} // namespace

std::string UploadOutcome::EndHeadline() const {
    switch (end) {
    case UploadEnd::Silence:
        return "Upload finished (the device went quiet)";
    case UploadEnd::Stopped:
        return "Upload stopped by the user";
    case UploadEnd::PortDead:
        return "Upload ended: the device was unplugged (the port closed)";
    case UploadEnd::Limit:
        return "Upload stopped at its limit of " + std::to_string(maxRecords) +
               " records (the device may hold more)";
    case UploadEnd::NoMemory:
        return "Upload stopped: not enough memory";
    case UploadEnd::NoDevice:
    case UploadEnd::Cancelled:
    case UploadEnd::NoRecord:
        break;
    }
    return {};
}

std::string UploadOutcome::NothingSentText() const {
    const std::string lead = "The device on " + port + " sent its identification block ";
    if (headerReceived) {
        return lead + "and a header record, but no event record";
    }
    return lead + "and then " + (bytes > kIdentificationBlockLength ? "no record" : "nothing");
}

std::string UploadOutcome::PortsTriedText() const {
    std::string text;
    for (std::size_t i = 0; i < portsTried.size(); ++i) {
        text += (i == 0 ? "" : ", ") + portsTried[i];
    }
    return text;
}

std::string UploadOutcome::Message() const {
    std::string text;
    switch (end) {
    case UploadEnd::Cancelled:
        return {};
    case UploadEnd::NoDevice:
        text = portsScanned == 0
                   ? "No serial port found to search for the device."
                   : "No device answered on " + std::to_string(portsScanned) +
                         (portsScanned == 1 ? " port: " : " ports: ") + PortsTriedText() +
                         (accessDenied ? ".\nCheck the cable, and that you may open the ports "
                                         "(below)."
                                       : ".\nCheck the cable and that the interlock is on.");
        break;
    case UploadEnd::NoRecord:
    case UploadEnd::Silence:
    case UploadEnd::Stopped:
    case UploadEnd::PortDead:
    case UploadEnd::Limit:
    case UploadEnd::NoMemory:
        text = recordReceived
                   ? EndHeadline() + ": " + std::to_string(records) + " records received, " +
                         std::to_string(unrecognised) + " not recognised."
               : end == UploadEnd::NoMemory ? EndHeadline() + " (no record had arrived)."
                                            : NothingSentText() + ".";
        if (!recordReceived && end == UploadEnd::PortDead) {
            text += "\nThen the device was unplugged (the port closed).";
        } else if (!recordReceived && end == UploadEnd::Stopped) {
            text += "\nThe upload was stopped by the user.";
        }
        if (droppedBlocks > 0) {
            text += "\n" + std::to_string(droppedBlocks) +
                    (droppedBlocks == 1 ? " damaged block was dropped."
                                        : " damaged blocks were dropped.");
        }
        break;
    }
    for (const std::string& problem : portProblems) {
        text += "\n" + problem;
    }
    if (closeFailed) {
        text += "\nclose comm false!";
    }
    if (archiveAttempted) {
        text += "\n" + archive.message;
    }
    return text;
}

std::string UploadOutcome::StatusText() const {
    switch (end) {
    case UploadEnd::Cancelled:
        return "Search cancelled";
    case UploadEnd::NoDevice:
        return portsScanned == 0 ? "No serial port found to search for the device"
                                 : "No device found on " + PortsTriedText() +
                                       (accessDenied ? ": check the cable and the port access"
                                                     : ": check the cable");
    case UploadEnd::NoRecord:
    case UploadEnd::Silence:
    case UploadEnd::Stopped:
    case UploadEnd::PortDead:
    case UploadEnd::Limit:
    case UploadEnd::NoMemory:
        break;
    }
    if (!recordReceived) {
        return end == UploadEnd::NoMemory ? EndHeadline() : NothingSentText();
    }
    return EndHeadline() + ": " + std::to_string(records) + " records, " +
           std::to_string(unrecognised) + " not recognised";
}

UploadSession::~UploadSession() {
    Stop();
    Wait();
}

bool UploadSession::AnyRunning() {
    return g_anyRunning.load();
}

bool UploadSession::Start(UploadOptions options, IUploadObserver& observer) {
    bool idle = false;
    if (!g_anyRunning.compare_exchange_strong(idle, true)) {
        return false;
    }
    Wait(); // a previous worker of this session has finished its end steps
    m_options = std::move(options);
    if (m_options.ports.size() > kMaxComPorts) {
        m_options.ports.resize(kMaxComPorts);
    }
    m_observer = &observer;
    {
        const std::lock_guard guard(m_lock);
        m_stop = false;
        m_cancelScan = false;
        m_state = UploadState::Scanning;
    }
    m_progress = UploadProgress{};
    m_running = true;
    m_ports.ClearInterrupt();
    try {
        m_thread = std::thread(&UploadSession::UploadThreadProc, this);
    } catch (const std::system_error&) {
        // No thread to be had: the system is out of memory (or of threads). Nothing started.
        {
            const std::lock_guard guard(m_lock);
            m_state = UploadState::Idle;
        }
        m_progress = UploadProgress{};
        m_running = false;
        g_anyRunning = false;
        throw std::bad_alloc();
    }
    return true;
}

void UploadSession::CancelScan() {
    const std::lock_guard guard(m_lock);
    if (m_state == UploadState::Scanning) {
        m_cancelScan = true;
        m_ports.Interrupt();
        m_wake.notify_all();
    }
}

void UploadSession::Stop() {
    const std::lock_guard guard(m_lock);
    if (m_state == UploadState::Scanning || m_state == UploadState::Receiving) {
        m_stop = true;
        m_ports.Interrupt();
        m_wake.notify_all();
    }
}

void UploadSession::Wait() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

bool UploadSession::Pause(std::chrono::milliseconds duration) {
    std::unique_lock guard(m_lock);
    return !m_clock.WaitFor(guard, m_wake, duration, [this] { return m_stop || m_cancelScan; });
}

bool UploadSession::StopRequested() {
    const std::lock_guard guard(m_lock);
    return m_stop;
}

bool UploadSession::ScanCancelled() {
    const std::lock_guard guard(m_lock);
    return m_stop || m_cancelScan;
}

void UploadSession::Report() {
    m_observer->OnProgress(m_progress);
}

void UploadSession::UploadThreadProc() {
    UploadOutcome outcome;
    try {
        std::vector<std::uint8_t> banner(kIdentificationBlockLength);
        if (FindDevice(banner, outcome)) {
            Download(banner, outcome);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory outside the download's loop, which ends by itself and keeps its records.
        outcome.end = UploadEnd::NoMemory;
        m_ports.Close();
    }
    Finish(outcome);
}

// Every pass tries the ports in order; the device is the port whose first byte is 'A'.
bool UploadSession::FindDevice(std::vector<std::uint8_t>& banner, UploadOutcome& outcome) {
    const std::vector<std::string>& ports = m_options.ports;
    outcome.portsScanned = ports.size();
    for (std::size_t i = 0; i < ports.size(); ++i) {
        outcome.portsTried.push_back(PortLabel(i, ports[i]));
        outcome.portResults.push_back({PortLabel(i, ports[i]), ports[i], "not tried", false});
    }
    std::vector<bool> problemReported(ports.size(), false);
    m_progress.state = UploadState::Scanning;
    for (int pass = 1; pass <= m_options.passes && !ScanCancelled(); ++pass) {
        m_progress.pass = pass;
        for (std::size_t i = 0; i < ports.size() && !ScanCancelled(); ++i) {
            m_progress.port = PortLabel(i, ports[i]);
            Report();
            const OpenResult opened = m_ports.Open(ports[i]);
            if (opened.ok) {
                std::fill(banner.begin(), banner.end(), std::uint8_t{0});
                m_ports.Source().ReadTimed(banner.data(), banner.size());
                if (IsIdentificationBlock(banner)) {
                    const std::lock_guard guard(m_lock);
                    if (!m_cancelScan && !m_stop) {
                        m_state = UploadState::Receiving;
                        outcome.port = m_progress.port;
                        return true;
                    }
                }
                m_ports.Close();
                outcome.portResults[i].result = "opened, but no device answered";
                outcome.portResults[i].denied = false;
            } else {
                const bool denied = opened.error == EACCES || opened.error == EPERM;
                outcome.portResults[i].result =
                    "cannot open: " + opened.reason + (denied ? "; " + AccessHint(ports[i]) : "");
                outcome.portResults[i].denied = denied;
            }
            if (!opened.ok && IsPortProblem(opened.error) && !problemReported[i]) {
                problemReported[i] = true;
                std::string problem =
                    "Cannot open " + PortLabel(i, ports[i]) + ": " + opened.reason;
                if (opened.error == EACCES || opened.error == EPERM) {
                    problem += "; " + AccessHint(ports[i]);
                    outcome.accessDenied = true;
                }
                outcome.portProblems.push_back(problem + ".");
            }
            Pause(m_options.scanPause);
        }
    }
    {
        const std::lock_guard guard(m_lock);
        outcome.end = m_cancelScan || m_stop ? UploadEnd::Cancelled : UploadEnd::NoDevice;
    }
    if (outcome.end == UploadEnd::NoDevice) {
        Pause(m_options.afterBanner);
    }
    outcome.closeFailed = !m_ports.Close();
    m_observer->OnSearchEnded(false);
    return false;
}

void UploadSession::Download(const std::vector<std::uint8_t>& banner, UploadOutcome& outcome) {
    // This interlock's log starts here: a log text (and a file saved from it) holds one interlock's
    // log. The earlier upload stays in its archive.
    m_document.Replace({}, {});
    SessionLogSink sink(m_document, *m_observer);
    BlockFramer framer(sink, m_options.units,
                       m_options.reportTables ? EventTally::Keep::Tables
                                              : EventTally::Keep::CountsOnly);
    framer.AppendIdentificationBlock(banner);
    m_observer->OnSearchEnded(true);
    m_progress.state = UploadState::Receiving;
    m_progress.port = outcome.port;
    m_progress.bytes = banner.size();
    Report();

    // The header is taken once the wait after the identification block is over; what the device
    // sends meanwhile goes into the program's own buffer, so a hang-up in the wait loses nothing.
    const auto answered = m_clock.Now(); // the identification block has just arrived
    const auto waitEnd = answered + m_options.afterBanner;
    PrefetchSource line(m_ports.Source());
    line.Fill(m_clock, waitEnd, [this] { return StopRequested(); });
    if (!line.LineDead()) { // a line that hung up has nothing more to give: no need to wait on
        Pause(std::chrono::ceil<std::chrono::milliseconds>(waitEnd - m_clock.Now()));
    }
    auto lastByte = m_clock.Now();
    std::int32_t headersTaken = 0;
    outcome.maxRecords = m_options.maxRecords;
    outcome.end = UploadEnd::Stopped;
    auto lastGather = m_clock.Now();
    while (true) {
        if (StopRequested()) {
            outcome.end = UploadEnd::Stopped;
            break;
        }
        if (m_options.gather.count() > 0 && line.Buffered() < kEventRecordLength) {
            // What arrived is all in the log: the window may show it. The line is then left to
            // fill until the next gather, and what it holds is taken in one read.
            m_observer->OnBatch();
            const auto due = lastGather + m_options.gather;
            if (const auto now = m_clock.Now(); now < due) {
                Pause(std::chrono::ceil<std::chrono::milliseconds>(due - now));
            }
            lastGather = m_clock.Now();
            line.Fill(m_clock, lastGather + std::chrono::milliseconds(1),
                      [this] { return StopRequested(); });
        }
        BlockResult block;
        try {
            block = framer.ReadNextBlock(line);
        } catch (const std::bad_alloc&) {
            // What arrived until now stays; the line is left (its next bytes have no room).
            outcome.end = UploadEnd::NoMemory;
            break;
        }
        const auto now = m_clock.Now();
        if (block.bytesReceived > 0) {
            lastByte = now;
            m_progress.bytes += block.bytesReceived;
        }
        if (block.kind == BlockKind::Header || block.kind == BlockKind::Event) {
            headersTaken += block.kind == BlockKind::Header ? 1 : 0;
            // The figure the agent watches is the one the end message gives: event records.
            m_progress.records = framer.Tally().RecordCount();
            Report();
        } else if (block.kind == BlockKind::Dropped) {
            ++outcome.droppedBlocks;
        }
        if (block.end == ReadEnd::PortDead) {
            outcome.end = UploadEnd::PortDead;
            break;
        }
        // The limit counts event records; a stream of header records is held to it on its own.
        if (framer.Tally().RecordCount() >= m_options.maxRecords ||
            headersTaken > m_options.maxRecords) {
            outcome.end = UploadEnd::Limit;
            break;
        }
        if (!framer.RecordReceived() && now - answered >= m_options.firstRecordWait) {
            outcome.end = UploadEnd::NoRecord;
            break;
        }
        if (framer.RecordReceived() && now - lastByte >= m_options.silence) {
            outcome.end = UploadEnd::Silence;
            break;
        }
    }
    outcome.closeFailed = !m_ports.Close();
    // Only event records make a log worth keeping: a header alone (or blocks that were no record)
    // saves nothing.
    outcome.recordReceived = framer.Tally().RecordCount() > 0;
    outcome.headerReceived = headersTaken > 0;
    outcome.serialNo = framer.SerialNo();
    // The download is over: its tables move to the outcome rather than being copied.
    outcome.tables = std::make_shared<const ReportTables>(framer.TakeTables());
    outcome.records = outcome.tables->recordCount;
    outcome.unrecognised = outcome.tables->uncountedCount;
    outcome.bytes = m_progress.bytes;
    if (outcome.recordReceived && !m_options.archiveFolder.empty()) {
        outcome.archiveAttempted = true;
        const TextSnapshot text = sink.UploadText();
        outcome.archive = WriteArchive(m_options.archiveFolder, framer.SerialNo(), text.Pieces(),
                                       std::chrono::system_clock::now());
    }
}

void UploadSession::Finish(UploadOutcome& outcome) {
    {
        const std::lock_guard guard(m_lock);
        m_state = UploadState::Finished;
    }
    m_ports.ClearInterrupt();
    m_progress.state = UploadState::Finished;
    Report();
    m_running = false;
    g_anyRunning = false;
    m_observer->OnFinished(outcome);
}

} // namespace pelmar41
