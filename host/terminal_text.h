// Text from outside (a board file's description, keys and values, a --set
// argument) on its way to a terminal: control characters would move the
// cursor, clear the screen, retitle the window or forge lines of a report,
// so they are shown as escapes instead. Printable ASCII and well-formed UTF-8
// pass unchanged; a backslash stays a backslash.
#pragma once

#include <string>
#include <string_view>

namespace morlo::host {

// text with every control character written as an escape: \t, \n and \r by
// name, the other C0 controls and DEL as \xNN, the C1 controls (U+0080 to
// U+009F) as \uNNNN, and each byte that is not part of well-formed UTF-8 as \xNN.
std::string terminalText(std::string_view text);

}  // namespace morlo::host
