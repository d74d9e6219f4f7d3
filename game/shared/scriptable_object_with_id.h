// The base of the authored data assets that need a stable identity (arenas,
// levels, equipment). The id is authored with the asset and is what saved
// progress is keyed by; nothing in the running game generates or rewrites it.
#pragma once

#include <string>

#include "engine/content/data_asset.h"

namespace game {

class IScriptableObjectWithId {
public:
    virtual ~IScriptableObjectWithId() = default;
    virtual const std::string& Id() const = 0;
};

class ScriptableObjectWithId : public sw::DataAsset, public IScriptableObjectWithId {
public:
    const std::string& Id() const override { return id(); }

protected:
    // Setting the id is for derived assets only (the loader sets authored ids).
    void SetId(std::string value) { SetAssetId(std::move(value)); }
};

// A second base of the same shape; no asset of the game derives from it.
class fiScriptableObjectWithId : public sw::DataAsset, public IScriptableObjectWithId {
public:
    const std::string& Id() const override { return id(); }

protected:
    void SetId(std::string value) { SetAssetId(std::move(value)); }
};

}  // namespace game
