// Turning property value texts into stored values: keyword matching, the
// abbreviation test, truth words, test-clock frequencies, dotted addresses,
// the file-name part of a path and the hash of a serial number. Each reports
// only success or failure; the option blocks choose the result code.
//
// Texts come with their length (the characters before the NUL) where the
// parser takes one, and nothing past that length is ever read; the parsers
// without a length read up to the NUL. Case-insensitive means both
// characters are taken to upper case with the plain ASCII rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/clock_setting.h"
#include "base/keyword_list.h"

namespace morlo {

// The index of the first keyword of which the text is a prefix (the text may
// abbreviate it); an empty text or one longer than a keyword never matches it.
bool MatchKeywordPrefix(const char *text, std::size_t length, const KeywordList &list, std::size_t *index);

// The index of the first keyword that equals the whole text.
bool MatchKeywordExact(const char *text, const KeywordList &list, std::size_t *index);

// True when the text is a non-empty prefix of the word.
bool IsAbbreviationOf(const char *word, const char *text, std::size_t length);

// A truth word ("yes", "low", ...) or a number in automatic-base form:
// nonzero is 1, zero is 0. False when the text is neither.
bool ParseTruthWord(const char *text, std::uint8_t *truth);

// A test-clock frequency in MHz, optionally with the unit "MHz", "kHz" or
// "Hz". The output is NoClockSetting first and on failure.
bool ParseFrequencyText(const char *text, std::size_t length, ClockSetting *setting);

// A dotted network address "a.b.c.d", packed with a in the top byte; each
// group is read in automatic base (a leading 0 makes it octal).
bool ParseDottedAddress(const char *text, std::size_t length, std::uint32_t *address);

// The part of the path after its last backslash, else after its last "/",
// else after its last ":", else the whole path (a pointer into the same text).
const char *FileNamePart(const char *path);

// The exclusive-or Bernstein hash of a text: from 5381, hash = hash * 33 ^
// byte for each byte taken as a signed 8-bit value widened to 32 bits.
constexpr std::uint32_t HashSeed = 5381;
std::uint32_t HashSerial(const char *text);

// The same hash continued over `length` more bytes, so that the hash of a
// concatenation is the hash of its parts in turn.
std::uint32_t HashSerialContinue(std::uint32_t hash, const char *text, std::size_t length);

}  // namespace morlo
