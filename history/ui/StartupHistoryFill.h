// The window's start: the archives of the data folder that the history lacks (a data folder met
// for the first time, uploads that could not be recorded) are recorded, with a progress dialog.
#pragma once

#include <QString>
#include <cstddef>
#include <filesystem>

class QWidget;

namespace pelmar41 {

struct StartupFill {
    std::size_t recorded = 0;
    bool stopped = false; // cancelled: the rest is recorded the next time
    QString problem;      // the history could not be opened or written ("" when it could)
};

// Records what the history of dataFolder lacks. Returns at once when the folder has no archive
// or the history has them all; otherwise a cancellable progress dialog over parent shows the
// recording.
StartupFill FillHistoryAtStart(QWidget* parent, const std::filesystem::path& dataFolder);

} // namespace pelmar41
