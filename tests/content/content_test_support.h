// A test world with content loaded from text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/content/content_test_types.h"
#include "tests/support/test_world.h"

namespace sw::content_test {

class ContentTest : public testing::TestWorld {
protected:
    ContentTest() { RegisterTypes(); }

    ContentDb& db() {
        if (!db_) db_ = std::make_unique<ContentDb>(world());
        return *db_;
    }
    // Adds files (path, text) and builds them.
    void Load(std::initializer_list<std::pair<const char*, std::string>> files) {
        for (const auto& [path, text] : files) db().AddFile(path, text);
        db().Build();
    }
    std::vector<std::string> Errors() const { return log.Texts(LogLevel::Error); }

    template <class T>
    T* Find(const GameObject* root, const char* path) const {
        Transform* t = root->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }

    std::unique_ptr<ContentDb> db_;  // dies before the world
};

}  // namespace sw::content_test
