// The consent dialog's partner lists: each partner is a name, the link shown
// to the player and the privacy-policy address that is opened; a list is an
// ordered set of partners (the ad networks, the analytics services).
//
//   {"kind": "asset", "type": "GDPRNameAndLinkAsset", "id": "partner_ads",
//    "Name": "...", "VisualLink": "example.org/privacy", "Link": "https://example.org/privacy"}
//   {"kind": "asset", "type": "GDPRAsset", "id": "gdpr_ad_networks", "NameAndLinks": ["partner_ads"]}
#pragma once

#include <string>
#include <vector>

#include "engine/content/data_asset.h"

namespace game {

class GDPRNameAndLinkAsset : public sw::DataAsset {
public:
    std::string Name;
    std::string VisualLink;  // shown to the player
    std::string Link;        // opened in the browser
    bool iOS = true;         // not read on this platform
    bool Android = true;     // the entry is listed only when set

    bool IsAvailable() const { return Android; }
    void Reflect(sw::Reflector& r) override;
};

class GDPRAsset : public sw::DataAsset {
public:
    std::vector<const GDPRNameAndLinkAsset*> NameAndLinks;
    void Reflect(sw::Reflector& r) override { r("NameAndLinks", NameAndLinks); }
};

}  // namespace game
