/*
 * Remembers each comparison by the SHA-256 of its two texts, so that a later request for the same
 * bytes gets the same shared result. Source wraps Compare as a CompareTexts.
 */
#include "history/catalogue/ComparisonOnce.h"

#include "history/catalogue/ArchiveFacts.h"

namespace pelmar41 {

std::shared_ptr<const ComparedUploads> ComparisonOnce::Compare(std::string_view previousText,
                                                               std::string_view currentText) {
    // Hashing runs before the lock is taken. The lock then covers both the lookup and the
    // comparison, so two threads asking for one pair get one result.
    std::pair<std::string, std::string> key{Sha256Hex(previousText), Sha256Hex(currentText)};
    const std::lock_guard lock(m_mutex);
    if (const auto made = m_made.find(key); made != m_made.end()) {
        return made->second;
    }
    auto compared = CompareUploadTexts(previousText, currentText);
    m_made.emplace(std::move(key), compared);
    return compared;
}

CompareTexts ComparisonOnce::Source() {
    return [this](std::string_view previousText, std::string_view currentText) {
        return Compare(previousText, currentText);
    };
}

} // namespace pelmar41
