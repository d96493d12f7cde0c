/*
 * Finds the known name a mistyped word most likely stands for: editDistance scores each candidate,
 * and the lowest score wins if editsAllowed permits it for the word's length. didYouMean turns the
 * result of nearestName into a message suffix. An empty string means "no match" in both, so a
 * caller can append the hint without testing it.
 */
#include "host/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace morlo::host {
namespace {

bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Optimal string alignment distance: Levenshtein plus the swap of two
// neighbouring characters, the commonest slip ("ir_lenght").
std::size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; row 0 and
    // column 0 are therefore pure insertions and deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = sameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "lenght" against "length" costs 1 here, where two replacements would cost 2.
            if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

std::size_t editsAllowed(std::size_t length) { return length <= 4 ? 1 : length <= 8 ? 2 : 3; }

}  // namespace

std::string nearestName(std::string_view word, const std::vector<std::string_view> &candidates) {
    // Names far longer than any candidate are not misspellings of one.
    constexpr std::size_t LongestWord = 256;
    if (word.empty() || word.size() > LongestWord) return "";
    std::string_view best;
    // Starting one above the allowance lets the strict comparison accept permitted distances only:
    // a five-letter word starts at 3, so 2 still passes. On a tie the earlier candidate stays.
    std::size_t bestDistance = editsAllowed(word.size()) + 1;
    for (std::string_view candidate : candidates) {
        const std::size_t distance = editDistance(word, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

std::string didYouMean(std::string_view word, const std::vector<std::string_view> &candidates) {
    const std::string nearest = nearestName(word, candidates);
    return nearest.empty() ? "" : "; did you mean '" + nearest + "'?";
}

}  // namespace morlo::host
