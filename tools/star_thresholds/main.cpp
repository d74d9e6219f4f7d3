/*
 * Hands the command-line arguments to the tool and returns its result as exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/star_thresholds/star_threshold_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunStarThresholdTool(args, std::cout, std::cerr);
}
