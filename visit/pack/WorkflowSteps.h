// A piece of work as an ordered list of named steps, run one after the other on whatever thread
// the caller runs it (the window: a worker thread; the command line: its own). Each step is said
// before it runs ("3 of 12: making the cover sheet"); its count is the list's length. A step that
// draws with Qt's graphics (charts, the PDF painter) asks to run on the application's thread and is
// handed there by the caller's hook.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelmar41 {

// One step as it is said: its number from 1, how many there are and what it does.
struct VisitStep {
    int number = 0;
    int count = 0;
    std::string text;
};
using VisitProgress = std::function<void(const VisitStep&)>;

enum class StepThread : std::uint8_t {
    Any,         // plain C++, any thread
    Application, // Qt's graphics classes: the application's thread only
};

struct WorkflowStep {
    std::string text;
    StepThread thread = StepThread::Any;
    std::function<std::string()> run; // "" when done, else what failed
};

// What the caller hands to the steps.
struct StepHooks {
    // Called before each step on the thread that runs the steps; the steps wait for it, so a
    // stop asked for in it is taken before the step runs.
    VisitProgress progress;
    // Runs an Application step and returns when it is done; unset: the step runs where the others
    // do (the caller is the application's thread).
    std::function<void(const std::function<void()>&)> onApplicationThread;
};

enum class StepsEnd : std::uint8_t { Done, Stopped, Failed };

struct [[nodiscard]] StepsResult {
    StepsEnd end = StepsEnd::Done;
    std::string error; // what failed (Failed), or what the stopped step said (Stopped)
};

// Runs the steps in order until one fails or `stop` is set (read before each step, and after a
// step that failed: a step that fails because it was stopped is a stop, not a failure).
StepsResult RunSteps(const std::vector<WorkflowStep>& steps, const StepHooks& hooks,
                     const std::atomic<bool>& stop);

} // namespace pelmar41
