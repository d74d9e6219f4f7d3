// Rich-text tags: <b>, <color=name>, <color=#RRGGBB[AA]> and their closers.
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "engine/ui/text.h"

namespace sw {
namespace {

struct NamedColor {
    const char* name;
    const char* hex;
};
// Names must be lower case, because ParseColorValue lowers its input before comparing. The array
// size must match the entries: a spare one would hold a null name.
constexpr std::array<NamedColor, 24> kNamedColors = {{
    {"aqua", "#00ffff"},      {"black", "#000000"},   {"blue", "#0000ff"},    {"brown", "#a52a2a"},
    {"cyan", "#00ffff"},      {"darkblue", "#0000a0"}, {"fuchsia", "#ff00ff"}, {"green", "#008000"},
    {"grey", "#808080"},      {"gray", "#808080"},    {"lightblue", "#add8e6"}, {"lime", "#00ff00"},
    {"magenta", "#ff00ff"},   {"maroon", "#800000"},  {"navy", "#000080"},    {"olive", "#808000"},
    {"orange", "#ffa500"},    {"purple", "#800080"},  {"red", "#ff0000"},     {"silver", "#c0c0c0"},
    {"teal", "#008080"},      {"white", "#ffffff"},   {"yellow", "#ffff00"},  {"darkgrey", "#404040"},
}};

// Accepts a value with or without matching quotes, so "red", 'red' and red are equal. Names ignore
// case; a leading # skips the table.
bool ParseColorValue(std::string_view v, Color& out) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') return Color::FromHex(v, out);
    std::string lower(v);
    // tolower is undefined for negative values, hence the step through unsigned char.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const NamedColor& n : kNamedColors)
        if (lower == n.name) return Color::FromHex(n.hex, out);
    return false;
}

// Bold is a nesting depth and colours are a stack, so closing an inner tag brings back the outer
// style.
struct Style {
    int bold = 0;
    std::vector<Color> colors;
};

// Extends the last run when the style has not changed, so "a<b></b>b" yields one run "ab" and
// neighbouring runs differ in style.
void Append(std::vector<TextRun>& runs, const Style& st, std::string_view text) {
    if (text.empty()) return;
    const bool bold = st.bold > 0;
    const bool hasColor = !st.colors.empty();
    const Color color = hasColor ? st.colors.back() : Color();
    if (!runs.empty()) {
        TextRun& last = runs.back();
        if (last.bold == bold && last.hasColor == hasColor && (!hasColor || last.color == color)) {
            last.text.append(text);
            return;
        }
    }
    runs.push_back({std::string(text), bold, hasColor, color});
}

}  // namespace

// Text from plainStart up to the current tag is pending in the current style. For "a<b>c</b>" the
// runs are a plain "a" and a bold "c".
std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    Style st;
    size_t plainStart = 0;
    size_t i = 0;
    auto flush = [&](size_t end) {
        Append(runs, st, text.substr(plainStart, end - plainStart));
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        // With no closing bracket left there can be no more tags; the final flush shows the rest
        // literally.
        if (close == std::string_view::npos) break;
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        bool handled = false;
        if (tag == "b") {
            // Pending text belongs to the old style, so it is flushed before the style changes,
            // here and in the branches below.
            flush(i);
            ++st.bold;
            handled = true;
        } else if (tag == "/b" && st.bold > 0) {
            flush(i);
            --st.bold;
            handled = true;
        } else if (tag.substr(0, 6) == "color=") {
            Color c;
            // A colour that does not parse leaves the tag unhandled, and so visible.
            if (ParseColorValue(tag.substr(6), c)) {
                flush(i);
                st.colors.push_back(c);
                handled = true;
            }
        } else if (tag == "/color" && !st.colors.empty()) {
            flush(i);
            st.colors.pop_back();
            handled = true;
        }
        if (handled) {
            i = close + 1;
            plainStart = i;
        } else {
            // Only one character is passed, since a real tag may start inside: in "<<b>" the first
            // bracket stays text and the bold tag still works.
            ++i;  // not a tag of ours: shown as written
        }
    }
    flush(text.size());
    return runs;
}

}  // namespace sw
