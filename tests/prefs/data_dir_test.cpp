/*
 * Checks how the default data folder is chosen from XDG_DATA_HOME and HOME. An absolute XDG path
 * wins; an unset, empty or relative one falls back to .local/share under HOME. Each case sets both
 * variables through scoped guards, which put the former values back before the next case runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/prefs/prefs.h"

namespace sw {
namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, because the setenv or unsetenv below can invalidate the pointer getenv
        // returned. An empty optional means the variable was unset, which is not the same as set
        // to "".
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDir, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/pat", "/data/xdg/steelwind"},
        {nullptr, "/home/pat", "/home/pat/.local/share/steelwind"},
        {"", "/home/pat", "/home/pat/.local/share/steelwind"},
        {"relative/xdg", "/home/pat", "/home/pat/.local/share/steelwind"},  // not absolute: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DefaultDataDir(), std::filesystem::path(c.expected));
    }
}

}  // namespace
}  // namespace sw
