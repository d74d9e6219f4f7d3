/*
 * Each problem becomes one "file: where: message" line that is logged at once, then kept as an
 * issue until the report is cleared.
 */
#include "engine/content/content_report.h"

#include "engine/core/log.h"

namespace sw {

std::string ContentIssue::Text() const {
    std::string s = file;
    if (!where.empty()) s += ": " + where;
    s += ": " + message;
    return s;
}

void ContentReport::Error(std::string file, std::string where, std::string message) {
    ContentIssue issue{std::move(file), std::move(where), std::move(message)};
    Log::Error(issue.Text());
    errors_.push_back(std::move(issue));
}

}  // namespace sw
