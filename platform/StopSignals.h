// Ctrl+C, a termination request or a closed terminal (SIGINT, SIGTERM, SIGHUP), taken by a
// command that then stops cleanly instead of being ended by them.
#pragma once

#include <chrono>
#include <memory>

namespace pelmar41 {

// While it lives (or until Release), the stop signals are held back from this thread and from the
// threads it starts, and are taken only by Wait: one thread waits for them, none is interrupted.
class StopSignalWait {
public:
    StopSignalWait();
    ~StopSignalWait();
    StopSignalWait(const StopSignalWait&) = delete;
    StopSignalWait& operator=(const StopSignalWait&) = delete;

    // Waits up to `most` for a stop signal; true when one came (it is taken).
    [[nodiscard]] bool Wait(std::chrono::milliseconds most) const;
    // Gives the signals back to the thread as they were before.
    void Release();

private:
    struct Masks;
    std::unique_ptr<Masks> m_masks;
};

} // namespace pelmar41
