// Problems found in content: each names the file, the place in it (a JSON
// pointer, or a line and column for text that is not JSON) and what was
// expected. Every problem is logged as one error line when it is reported:
//   content/levels/arena1_3.json: /objects/4/components/0/_speed: expected a number, got "fast"
#pragma once

#include <string>
#include <vector>

namespace sw {

struct ContentIssue {
    std::string file;     // as the loader was given it: "content/levels/arena1_3.json"
    std::string where;    // "/objects/4/components/0/_speed", "line 3, column 7" or empty
    std::string message;  // "expected a number, got \"fast\""
    // "file: where: message" (without "where: " when there is no place).
    std::string Text() const;
};

class ContentReport {
public:
    // Logs the line as an error and keeps it.
    void Error(std::string file, std::string where, std::string message);
    const std::vector<ContentIssue>& errors() const { return errors_; }
    size_t ErrorCount() const { return errors_.size(); }
    bool ok() const { return errors_.empty(); }
    void Clear() { errors_.clear(); }

private:
    std::vector<ContentIssue> errors_;
};

}  // namespace sw
