/*
 * Maps the FTDI result codes to readable sentences through one constant table and a lookup shared
 * with the simulated board.
 */
#include "ftdi/ftdi_result.h"

#include "sim/code_meanings.h"

namespace morlo::ftdi {
namespace {

// Each row names its code, so a text cannot slip to a neighbouring code when rows are added. A new
// code in the header needs a row here to get a meaning.
constexpr sim::CodeMeaning Meanings[] = {
    {FtdiNoDevice, "no FTDI probe with the IDs, serial and index asked for is attached"},
    {FtdiPermissionDenied, "the FTDI probe may not be opened by this user (a udev rule or group is missing)"},
    {FtdiBusy, "another program or driver holds the FTDI probe's interface"},
    {FtdiUnplugged, "the FTDI probe went away during the run"},
    {FtdiBadReply, "the FTDI probe's reply does not match the commands sent"},
    {FtdiTimedOut, "the FTDI probe moved no byte within the progress timeout"},
    {FtdiInterrupted, "the run was interrupted while the FTDI probe worked"},
    {FtdiDeadlinePassed, "the run's deadline passed while the FTDI probe worked"},
    {FtdiUsbFailed, "a USB transfer or the set-up of the FTDI probe failed"},
    {FtdiNotAvailable, "the FTDI probe cannot do what was asked, or this build has no FTDI wire"},
};

}  // namespace

const char *ftdiResultMeaning(int32_t code) { return sim::meaningIn(Meanings, code); }

}  // namespace morlo::ftdi
