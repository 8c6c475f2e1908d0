// A workflow's steps: said in order with their count, a stop taken before the next step (and a
// step that fails because of it counted as stopped), a failure ending the run with its message,
// and the steps that must run on the application's thread handed to the caller's hook.
#include "visit/pack/WorkflowSteps.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace pelmar41 {
namespace {

struct Case {
    const char* name;
    int stopAt;   // the step (from 1) whose progress asks for a stop; 0: none
    int failAt;   // the step that fails; 0: none
    StepsEnd end; // how the run ends
    int ran;      // how many steps ran
    std::string error;
};

class WorkflowStepsTest : public testing::TestWithParam<Case> {};

TEST_P(WorkflowStepsTest, RunsTheStepsInOrderUntilAStopOrAFailure) {
    const Case& c = GetParam();
    std::atomic<bool> stop = false;
    std::vector<int> ran;
    std::vector<WorkflowStep> steps;
    for (int i = 1; i <= 4; ++i) {
        steps.push_back({"step " + std::to_string(i), StepThread::Any, [&, i]() -> std::string {
                             ran.push_back(i);
                             return i == c.failAt ? "step " + std::to_string(i) + " failed" : "";
                         }});
    }
    std::vector<std::string> said;
    const StepsResult result =
        RunSteps(steps,
                 StepHooks{[&](const VisitStep& step) {
                               said.push_back(std::to_string(step.number) + "/" +
                                              std::to_string(step.count) + " " + step.text);
                               stop = step.number == c.stopAt;
                           },
                           {}},
                 stop);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.error, c.error);
    ASSERT_EQ(static_cast<int>(ran.size()), c.ran);
    for (int i = 0; i < c.ran; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i + 1);
    }
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "1/4 step 1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkflowStepsTest,
    testing::Values(Case{"AllDone", 0, 0, StepsEnd::Done, 4, ""},
                    Case{"StopAtTheFirst", 1, 0, StepsEnd::Stopped, 0, ""},
                    Case{"StopAtTheLast", 4, 0, StepsEnd::Stopped, 3, ""},
                    Case{"FailureEndsTheRun", 0, 2, StepsEnd::Failed, 2, "step 2 failed"}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A step that fails while a stop is asked for (a conversion ended by Cancel) is a stop.
TEST(WorkflowStepsStopTest, AStepEndedByTheStopIsAStop) {
    std::atomic<bool> stop = false;
    const std::vector<WorkflowStep> steps = {{"converting", StepThread::Any, [&] {
                                                  stop = true; // Cancel while it runs
                                                  return std::string("ended");
                                              }}};
    const StepsResult result = RunSteps(steps, {}, stop);
    EXPECT_EQ(result.end, StepsEnd::Stopped);
}

// Application steps go through the hook; the others run on the thread that runs the steps.
TEST(WorkflowStepsThreadTest, ApplicationStepsAreHandedToTheHook) {
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> where(2);
    const std::vector<WorkflowStep> steps = {{"plain", StepThread::Any,
                                              [&] {
                                                  where[0] = std::this_thread::get_id();
                                                  return std::string();
                                              }},
                                             {"chart", StepThread::Application, [&] {
                                                  where[1] = std::this_thread::get_id();
                                                  return std::string();
                                              }}};
    std::atomic<bool> stop = false;
    int handed = 0;
    std::thread worker([&] {
        StepHooks hooks;
        hooks.onApplicationThread = [&](const std::function<void()>& work) {
            ++handed;
            // A thread of its own stands for the application's: the worker waits for it.
            std::thread(work).join();
        };
        EXPECT_EQ(RunSteps(steps, hooks, stop).end, StepsEnd::Done);
    });
    worker.join();
    EXPECT_EQ(handed, 1);
    EXPECT_NE(where[0], caller);
    EXPECT_NE(where[1], where[0]);
}

} // namespace
} // namespace pelmar41
