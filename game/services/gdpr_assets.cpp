/*
 * Binds a consent partner's fields to the content keys that fill them.
 */
#include "game/services/gdpr_assets.h"

namespace game {

void GDPRNameAndLinkAsset::Reflect(sw::Reflector& r) {
    r("Name", Name);
    r("VisualLink", VisualLink);
    r("Link", Link);
    r("iOS", iOS);
    r("Android", Android);
}

}  // namespace game
