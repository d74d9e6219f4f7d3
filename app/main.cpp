// steelwind: the game's executable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/core.h"

namespace {
void Usage() {
    std::fprintf(stderr,
                 "usage: steelwind [--headless] [--seconds S] [--seed N] [--verbose]\n");
}
}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    double seconds = -1.0;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "steelwind: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--headless") headless = true;
        else if (a == "--seconds") seconds = std::atof(next());
        else if (a == "--seed") seed = std::strtoull(next(), nullptr, 10);
        else if (a == "--verbose") sw::Log::SetVerbose(true);
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else {
            std::fprintf(stderr, "steelwind: unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    sw::Random::InitState(seed);
    sw::World world;
    if (headless) {
        world.StepSeconds(seconds < 0 ? 1.0 : seconds);
        std::printf("steelwind: ran %d frames headless\n", sw::Time.frameCount);
        return 0;
    }
    std::fprintf(stderr, "steelwind: windowed mode arrives with the platform layer; use --headless\n");
    return 2;
}
