// The comparisons of one piece of work (a service visit) made once: asked again for the same two
// log texts (the same bytes), it hands back the comparison it made, so that the upload's
// recording, the review and the visit's pack all show one comparison computed once.
#pragma once

#include "history/compare/ComparedUploads.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace pelmar41 {

class ComparisonOnce {
public:
    // Thread-safe: the pack asks from its worker thread.
    [[nodiscard]] std::shared_ptr<const ComparedUploads> Compare(std::string_view previousText,
                                                                 std::string_view currentText);
    // A CompareTexts over this object (which must outlive it).
    [[nodiscard]] CompareTexts Source();

private:
    std::mutex m_mutex;
    // By the SHA-256 of the previous and the current text.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const ComparedUploads>> m_made;
};

} // namespace pelmar41
