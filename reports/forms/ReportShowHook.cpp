/*
 * Keeps one process-wide report hook. A scoped setter swaps a new hook in and puts the previous
 * one back when it is destroyed, so nested scopes must end in reverse order.
 */
#include "reports/forms/ReportShowHook.h"

#include <utility>

namespace pelmar41 {
namespace {

ReportShowHook& Hook() {
    static ReportShowHook hook;
    return hook;
}

} // namespace

const ReportShowHook& CurrentReportShowHook() {
    return Hook();
}

ScopedReportShowHook::ScopedReportShowHook(ReportShowHook hook)
    : m_previous(std::exchange(Hook(), std::move(hook))) {}

ScopedReportShowHook::~ScopedReportShowHook() {
    Hook() = std::move(m_previous);
}

} // namespace pelmar41
