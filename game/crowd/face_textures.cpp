/*
 * Draws small pixel faces in code and caches them by mood and skin colour. Frames looks up the set
 * and, on the first request, has Draw paint each frame from the Look of that mood. Frame 0 has
 * closed eyes and the others have open ones. The cache owns the textures, and callers receive
 * plain pointers that they must not delete.
 */
#include "game/crowd/face_textures.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace game {

namespace {

constexpr int N = FaceTextures::kSize;

struct Look {
    float mouthCurve;  // > 0 smiles, < 0 frowns
    float browTilt;    // > 0 inner ends down (cross), < 0 raised
    bool mouthOpen;
    sw::Color tint;    // mixed into the skin
    float tintAmount;
};

// A tintAmount of 0 leaves the skin as it is, so the white tint in those rows has no effect.
Look LookOf(Mood m) {
    switch (m) {
        case Mood::happy: return {0.6f, -0.3f, false, {1, 1, 1, 1}, 0.0f};
        case Mood::veryHappy: return {1.0f, -0.5f, true, {1, 0.8f, 0.8f, 1}, 0.15f};
        case Mood::annoyed: return {-0.2f, 0.4f, false, {1, 1, 1, 1}, 0.0f};
        case Mood::angry: return {-0.6f, 0.8f, false, {0.9f, 0.3f, 0.2f, 1}, 0.2f};
        case Mood::furious: return {-1.0f, 1.0f, true, {0.9f, 0.1f, 0.05f, 1}, 0.45f};
        case Mood::normal:
        case Mood::none:
        default: return {0.1f, 0.0f, false, {1, 1, 1, 1}, 0.0f};
    }
}

// Drops pixels outside the texture, so the drawing loops need no bounds checks of their own.
void Dot(sw::Texture& t, int x, int y, const sw::Color& c) {
    if (x >= 0 && y >= 0 && x < N && y < N) t.SetPixel(x, y, c);
}

std::unique_ptr<sw::Texture> Draw(Mood mood, const sw::Color& skin, int frame) {
    const Look look = LookOf(mood);
    auto t = std::make_unique<sw::Texture>(N, N, std::string("face_") + MoodName(mood) + "_" + std::to_string(frame));
    t->filter = sw::Texture::Filter::Point;
    const sw::Color face = sw::Color::Lerp(skin, look.tint, look.tintAmount);
    const sw::Color ink{0.12f, 0.08f, 0.07f, 1.0f};
    const sw::Color mouthInside{0.45f, 0.08f, 0.08f, 1.0f};
    t->Fill(face);
    // Eyes (row 0 is the bottom): open dots or closed lines; frame 2 glances aside.
    const int eyeY = 20;
    const int glance = frame == 2 ? 1 : 0;
    for (int side : {-1, 1}) {
        const int cx = N / 2 + side * 7;
        if (frame == 0) {
            for (int dx = -2; dx <= 2; ++dx) Dot(*t, cx + dx, eyeY, ink);
        } else {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) Dot(*t, cx + dx + glance, eyeY + dy, sw::Color::white());
            Dot(*t, cx + glance, eyeY, ink);
        }
        // Brows: tilted towards the nose when cross.
        for (int dx = -3; dx <= 3; ++dx) {
            // For the left eye side is -1, so dx = 3 gives +1; for the right eye dx = -3 does.
            const float inner = static_cast<float>(-side * dx) / 3.0f;  // +1 at the nose end
            // Furious has a tilt of 1, and 1.5 rounds to 2: the brow runs from y 22 at the nose to
            // y 26 outside.
            const int y = eyeY + 4 - static_cast<int>(std::lround(look.browTilt * inner * 1.5f));
            Dot(*t, cx + dx, y, ink);
        }
    }
    // Mouth: a parabola, curving up for smiles; frame 2 opens a little wider.
    const int mouthY = 9;
    const int half = 6;
    for (int dx = -half; dx <= half; ++dx) {
        const float u = static_cast<float>(dx) / static_cast<float>(half);
        // Smiles lift the corners, frowns drop them.
        const float amp = frame == 2 ? 3.5f : 3.0f;
        // For happy the corners rise by 0.6 * 3 = 1.8, rounded to 2, so they sit at y 11 with the
        // centre at 9.
        const int y = mouthY + static_cast<int>(std::lround(look.mouthCurve * u * u * amp));
        Dot(*t, N / 2 + dx, y, ink);
        if (look.mouthOpen)
            for (int k = 1; k <= (frame == 2 ? 3 : 2); ++k) Dot(*t, N / 2 + dx, y + (look.mouthCurve >= 0 ? k : -k), mouthInside);
    }
    t->Apply();
    return t;
}

}  // namespace

const std::vector<const sw::Texture*>& FaceTextures::Frames(Mood mood, const sw::Color& skin) {
    // Lets none and normal share one cache entry.
    if (mood == Mood::none) mood = Mood::normal;
    using Key = std::tuple<int, int, int, int>;
    struct Set {
        // Keeps the textures alive for the raw pointers in frames. Growing this vector moves the
        // unique_ptrs, not the textures.
        std::vector<std::unique_ptr<sw::Texture>> owned;
        std::vector<const sw::Texture*> frames;
    };
    // Map nodes stay in place when others are added, so references returned earlier remain valid.
    static std::map<Key, Set> cache;
    // Rounds a channel to a whole step, so nearly equal skins share a set: 0.93 becomes 237.
    const auto q = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    Set& set = cache[Key{static_cast<int>(mood), q(skin.r), q(skin.g), q(skin.b)}];
    if (set.frames.empty()) {
        for (int f = 0; f < kFramesPerMood; ++f) {
            set.owned.push_back(Draw(mood, skin, f));
            set.frames.push_back(set.owned.back().get());
        }
    }
    return set.frames;
}

}  // namespace game
