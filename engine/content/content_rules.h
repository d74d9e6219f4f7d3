// Authoring rules the validator checks after everything loaded. The engine
// brings the generic kinds of rule; game code says where they apply and may
// add checks of its own:
//
//   auto& rules = sw::ContentRules::Global();
//   rules.ReserveIds("a fixed key of the preference store", {"playerCoins", "tutorial"});
//   rules.RequireAscending("LevelAsset", "_starThresholds", 3);
//   rules.Add("levels differ from equipment keys", [](const sw::ContentDb& c, sw::ContentReport& r) { ... });
//
// Checks report through the ContentReport, naming file and JSON pointer like
// the loader does (ContentDb::OriginOf gives where an asset or component was
// written).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/content_db.h"

namespace sw {

class ContentRules {
public:
    using Check = std::function<void(const ContentDb& content, ContentReport& report)>;
    using FileCheck = std::function<void(const Json& doc, const std::string& file, ContentReport& report)>;
    using Counter = std::function<size_t(const ContentDb& content)>;
    // One extra figure of the validator's summary line: "20 campaign levels".
    struct Count {
        std::string one, many;  // "campaign level", "campaign levels"
        size_t value = 0;
    };

    // The rules `steelwind --validate` applies.
    static ContentRules& Global();

    // Adds a check; adding a name again replaces the earlier check, so
    // registering twice is harmless.
    void Add(std::string name, Check check);
    // Checks a JSON file that is no template, scene or asset, by its path
    // below the content folder ("physics.json").
    void AddFileCheck(std::string relPath, FileCheck check);
    // Adds a figure to the summary line, after the scenes, in the order added;
    // adding the same names again replaces the earlier counter.
    void AddCount(std::string one, std::string many, Counter counter);
    // The added figures over the loaded content; a counter that throws counts 0
    // and reports an error.
    std::vector<Count> Counts(const ContentDb& content, ContentReport& report) const;

    // Asset ids may not be any of `ids`; `reason` ends the message
    // ("the id "tutorial" is <reason>").
    void ReserveIds(std::string reason, std::vector<std::string> ids);
    // On assets of the type, the list field holds numbers in strictly
    // ascending order, at least `minEntries` of them.
    void RequireAscending(std::string assetType, std::string field, size_t minEntries = 0);
    // On assets or authored components of the type, the reference field is set.
    void RequireReference(std::string typeName, std::string field);
    // On assets of the type, for each value of `groupField`, the values of
    // `tierField` that are 0 or more are exactly 0, 1, ... n (no gap, no repeat).
    void RequireTierLadder(std::string assetType, std::string tierField, std::string groupField);

    void Run(const ContentDb& content, ContentReport& report) const;
    void Clear();
    size_t CheckCount() const { return checks_.size() + fileChecks_.size(); }
    size_t CounterCount() const { return counters_.size(); }

private:
    std::vector<std::pair<std::string, Check>> checks_;
    std::vector<std::pair<std::string, FileCheck>> fileChecks_;
    struct NamedCounter {
        std::string one, many;
        Counter counter;
    };
    std::vector<NamedCounter> counters_;
};

}  // namespace sw
