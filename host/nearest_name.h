// The nearest known name to a misspelt one, for "did you mean" hints on
// commands, board-file keys and property names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morlo::host {

// The candidate closest to `word` in edits (insert, delete, replace, swap two
// neighbours; letters compared ignoring case), when it is close enough to be a
// slip of the keyboard rather than another word: at most one edit for words
// of up to four characters, two up to eight, three beyond. Empty when none is.
std::string nearestName(std::string_view word, const std::vector<std::string_view> &candidates);

// "; did you mean 'NAME'?" with the nearest candidate, or "" when there is none.
std::string didYouMean(std::string_view word, const std::vector<std::string_view> &candidates);

}  // namespace morlo::host
