/*
 * Sets up and takes down what one sweep run needs. A session loads the configuration into its
 * property source and creates the interface table; open then creates the handle through the
 * counting tables, and run needs that handle. PreparedRun does this for one case, runs the slots
 * that must come first and sets ready as its last step. The destructor deletes the handle before
 * the interface table.
 */
#include "sweep_session.h"

#include "support/handle_params.h"

namespace morlo::sweep {

// The result is a map, so a name listed twice would leave only one of its texts. The sweep of the
// open takes its call positions from this configuration: a property added or dropped here changes
// which calls it makes fail.
Properties fullConfiguration() {
    return {
        // General.
        {"KOVIT.NOAMBLE", "1"},
        {"KOVIT.NOCHECK", "0"},
        {"KOVIT.OKSTALL", "yes"},
        {"KOVIT.FASTCLK", "1"},
        {"KOVIT.SLOWCLK", "0"},
        {"KOVIT.SLOWFRQ", "30000"},
        {"KOVIT.TDOEDGE", "fall"},
        {"KOVIT.TDIEDGE", "rise"},
        {"KOVIT.LINKDELAY_MODE", "enable"},
        {"KOVIT.LINKDELAY_VALUE", "+2"},
        {"KOVIT.END_DELAY_ONCE", "3"},
        {"KOVIT.END_DELAY_MANY", "default"},
        {"KOVIT.DLYTDI_POD2EMU", "1"},
        {"KOVIT.DLYTDI_TGT2POD", "2"},
        {"KOVIT.DLYTCK_EMU2POD", "3"},
        {"KOVIT.DLYTCK_POD2EMU", "4"},
        {"KOVIT.EXTRARESET_SYSTEM", "1"},
        {"KOVIT.EXTRARESET_JTAG", "0"},
        {"KOVIT.JTAGBOOT_MODE", "enable"},
        {"KOVIT.JTAGBOOT_VALUE", "01"},
        {"KOVIT.POWERBOOT_MODE", "enable"},
        {"KOVIT.POWERBOOT_VALUE", "10"},
        {"KOVIT.EMUOUTPUT_MODE", "disable"},
        {"KOVIT.EMUOUTPUT_VALUE", "hiz"},
        {"KOVIT.LOOPBACK_MODE", "enable"},
        {"KOVIT.LOOPBACK_VALUE", "data"},
        {"KOVIT.BOOT_PINMAP", "TRD01_TRD00"},
        {"KOVIT.JTAG_ISOLATE", "disable"},
        {"KOVIT.RESET_ON_CONNECT", "1"},
        // Pod and communication.
        {"KOVIT.ECOM_DRVR", "comm.dll"},
        {"KOVIT.ECOM_PORT", "2"},
        {"KOVIT.ECOM_SERIAL", "S1"},
        {"KOVIT.ECOM_PORT_LEGACY", "3"},
        {"DALN.POD_DRVR", "probe_epsilon_sim.dll"},
        {"DALN.POD_PORT", "1"},
        {"DALN.POD_SERIAL", "SN42"},
        {"DALN.POD_SUPPLY", "yes"},
        {"DALN.POD_VOLTAGE_SELECTION", "no"},
        {"DALN.POD_VOLTAGE", "3.3"},
        {"KOVIT.UART_BAUD_RATE_THRESHOLD", "115200"},
        {"KOVIT.DUAL_UART_FOR_RADAR", "yes"},
        // Test clock.
        {"KOVIT.TCLK_PROGRAM", "automatic"},
        {"KOVIT.TCLK_BEGINNING", "minimum"},
        {"KOVIT.TCLK_FREQUENCY", "10.375"},
        {"KOVIT.TCLK_ADVANCE", "12"},
        {"KOVIT.TCLK_RETREAT", "8"},
        {"KOVIT.TCLK_TESTMODE", "default"},
        {"KOVIT.TCLK_OVERFLOW", "silent"},
        {"KOVIT.TCLK_REFERENCE", "2.0"},
        {"KOVIT.TCLK_INITIAL", "default"},
        {"KOVIT.TCLK_TERMINAL", "1"},
        {"KOVIT.TCLK_SCAN_BITS", "2048"},
        {"KOVIT.TCLK_PATH_IRSIZE", "measure"},
        {"KOVIT.TCLK_PATH_DRSIZE", "default"},
        // IEEE 1149.7.
        {"DOT7.DTS_USAGE", "enable"},
        {"DOT7.DTS_TYPE", "double_decker"},
        {"DOT7.DTS_FLUSH", "64"},
        {"DOT7.DTS_PROGRAM", "dts_specific"},
        {"DOT7.DTS_FREQUENCY", "12.5MHz"},
        {"DOT7.DTS_LINKDLY", "predict"},
        {"DOT7.DTS_EDGE_IN", "rise"},
        {"DOT7.DTS_EDGE_OUT", "fall"},
        {"DOT7.DTS_END_ONCE", "2"},
        {"DOT7.DTS_END_MANY", "6"},
        {"DOT7.TS_TOPOLOGY", "single"},
        {"DOT7.TS_FLUSH", "2048"},
        {"DOT7.TS_PIN_WIDTH", "all_four"},
        {"DOT7.TS_LINKDLY", "+1"},
        {"DOT7.TS_FORMAT", "oscan1"},
        {"DOT7.TS_CID", "5"},
        {"DOT7.TS_READY", "1"},
        {"DOT7.TS_DELAY", "2"},
        {"DOT7.TS_CLK_WIDTH", "1.0"},
        {"DOT7.TS_EDGE", "rise"},
    };
}

// Members are built in the order the class declares them, so board and properties exist before
// adapter and source ask them for their tables and contexts. The parameters are named differently
// from those members; a parameter called board would hide the member in this list.
SweepSession::SweepSession(const sim::BoardDescription &description, const Properties &configuration)
    : board(description), adapter(board.adapter(), board.context()), source(properties.table(), properties.context()) {
    for (const auto &[name, text] : configuration) properties.set(name, text);
    // The serial-line check finds a device and reads its type.
    properties.deviceFound = true;
    properties.deviceTypeName = "access_port";
    // A fatal assertion cannot be used in a constructor, so a failure is only recorded here and
    // construction goes on.
    EXPECT_EQ(MRL_CreateInterface(&table_), MRL_SUCCESS);
}

// The handle is null when open was never called or failed, and there is then only the table to
// delete. This body runs before the members are destroyed, so the board, the property source and
// both counting wrappers still exist while the handle is deleted.
SweepSession::~SweepSession() {
    if (handle_ != nullptr) {
        EXPECT_EQ(MRL_DeleteHandle(&handle_), MRL_SUCCESS);
    }
    EXPECT_EQ(MRL_DeleteInterface(&table_), MRL_SUCCESS);
}

// The handle gets the counting adapter and the counting source in place of the ones they wrap, so
// the calls it makes through them are counted. What this leaves in handle_ decides what opened
// reports and whether the destructor has a handle to delete.
std::int32_t SweepSession::open() {
    const HandleParams params = test::handleParams(source, adapter.table(), adapter.context());
    return MRL_CreateHandle(&handle_, &params);
}

// A constructor has no result to return, so an early exit leaves ready false and the caller must
// look at it before sweeping. The session is complete by then and is still taken down by its
// destructor.
PreparedRun::PreparedRun(const OperationCase &c) : session(c.board, c.properties) {
    const std::int32_t opened = session.open();
    EXPECT_EQ(opened, MRL_SUCCESS) << c.name << ": the open failed";
    if (opened != MRL_SUCCESS) return;
    // These slots run on the handle the sweep will use, so their effects are in place when it
    // starts. The first failure ends the loop, as later slots build on earlier ones.
    for (int slot : c.before) {
        const std::int32_t result = session.run(slot);
        EXPECT_EQ(result, MRL_SUCCESS) << c.name << ": slot " << slot << " before the sweep failed";
        if (result != MRL_SUCCESS) return;
    }
    ready = true;
}

}  // namespace morlo::sweep
