/*
 * Maps each board command to its fixed words; the return after the switch answers for a value
 * outside the enumerators, reading as "connect".
 */
#include "tools/morlo/facts/run_facts.h"

namespace morlo::tool {

const char *commandName(BoardCommand command) {
    switch (command) {
    case BoardCommand::Connect: return "connect";
    case BoardCommand::Scan: return "scan";
    case BoardCommand::Clock: return "clock";
    case BoardCommand::Dot7Up: return "dot7 up";
    case BoardCommand::Dot7Down: return "dot7 down";
    case BoardCommand::Check: return "check";
    }
    return "connect";
}

}  // namespace morlo::tool
