// Text from a board file or the command line reaches the terminal escaped:
// no control character of it moves the cursor, clears the screen or forges a
// line of the report.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/board_file.h"
#include "host/terminal_text.h"
#include "tools/morlo/text/text_format.h"

namespace morlo {
namespace {

TEST(TerminalText, ControlCharactersAndBrokenUtf8AreEscaped) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"plain text, 10.375 MHz \\ back", "plain text, 10.375 MHz \\ back"},
        {"\x1b[2J\x1b[31mred\x1b[0m", "\\x1b[2J\\x1b[31mred\\x1b[0m"},
        {"one\ntwo\rthree\tfour", "one\\ntwo\\rthree\\tfour"},
        {std::string("nul\0bell\a del\x7f", 14), "nul\\x00bell\\x07 del\\x7f"},
        {"\xc2\x9b"
         "2J and \xc2\x85",
         "\\u009b2J and \\u0085"},  // C1 controls in UTF-8
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x94\x8c",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x94\x8c"},
        {"\xff\xfe", "\\xff\\xfe"},                                                            // no UTF-8 at all
        {"\xc0\x9b \xe0\x80\x80 \xed\xa0\x80", "\\xc0\\x9b \\xe0\\x80\\x80 \\xed\\xa0\\x80"},  // overlong, surrogate
        {"cut \xe2\x82", "cut \\xe2\\x82"},                                                    // a sequence cut short
    };
    for (const Case &c : cases) EXPECT_EQ(host::terminalText(c.text), c.shown) << c.shown;
}

// A board file's description with escape sequences is read as written (the
// JSON report carries it as it is) and printed escaped in the text report.
TEST(TerminalText, ABoardDescriptionIsPrintedEscaped) {
    host::BoardFile board;
    std::string error;
    ASSERT_TRUE(host::parseBoardFile("description = \"\\u001b]0;title\\u0007\\u001b[2J\\nVerdict: sound\"\n",
                                     "boards/x.toml", &board, &error))
        << error;
    EXPECT_EQ(board.description, "\x1b]0;title\x07\x1b[2J\nVerdict: sound");
    std::ostringstream out;
    tool::row(out, "description", board.description);
    EXPECT_EQ(out.str(), "  description                 \\x1b]0;title\\x07\\x1b[2J\\nVerdict: sound\n");
}

}  // namespace
}  // namespace morlo
