/*
 * Runs a step list in order, saying each step through the progress hook and handing Application
 * steps to onApplicationThread when it is set, ending at the first error or once the stop flag is
 * set.
 */
#include "visit/pack/WorkflowSteps.h"

namespace pelmar41 {

StepsResult RunSteps(const std::vector<WorkflowStep>& steps, const StepHooks& hooks,
                     const std::atomic<bool>& stop) {
    const int count = static_cast<int>(steps.size());
    for (int index = 0; index < count; ++index) {
        const WorkflowStep& step = steps[static_cast<std::size_t>(index)];
        if (stop.load()) {
            return {StepsEnd::Stopped, {}};
        }
        if (hooks.progress) {
            hooks.progress({index + 1, count, step.text});
        }
        // Read again after the progress hook, so a stop asked for while the step was being said is
        // taken before the step runs.
        if (stop.load()) {
            return {StepsEnd::Stopped, {}};
        }
        std::string error;
        if (step.thread == StepThread::Application && hooks.onApplicationThread) {
            hooks.onApplicationThread([&] { error = step.run(); });
        } else {
            error = step.run();
        }
        if (!error.empty()) {
            // A step that fails while stop is set counts as a stop, and its words are kept.
            return {stop.load() ? StepsEnd::Stopped : StepsEnd::Failed, std::move(error)};
        }
    }
    return {};
}

} // namespace pelmar41
