"""The Python binding against the built library: loading by path, handles
from a dict and from a board file, operations with their codes, meanings and
decoded records, a ScanAdapter written in Python, failures in Python slots,
and the life of the callback tables. Paths come from the environment
(MORLO_LIBRARY, MORLO_SIMBOARD, MORLO_SOURCE_DIR); CTest sets them."""

import gc
import os
import unittest

import morlo
from morlo import vocabulary as v

LIBRARY = os.environ["MORLO_LIBRARY"]
SIMBOARD = os.environ["MORLO_SIMBOARD"]
BOARDS = os.path.join(os.environ["MORLO_SOURCE_DIR"], "boards")
DRIVER = {"KOVIT.ECOM_DRVR": "python.out"}


class Chain(morlo.ScanAdapter):
    """Two devices without IDCODE in memory: instruction registers of 4 and 5
    bits (capture 01 each), the data path two BYPASS bits."""
    capture = {v.REGISTER_INSTRUCTION: [1, 0, 0, 0, 1, 0, 0, 0, 0][::-1], v.REGISTER_DATA: [0, 0]}

    def __init__(self):
        super().__init__()
        self.state = v.TAP_TEST_LOGIC_RESET
        self.paths = {r: list(bits) for r, bits in self.capture.items()}

    def pause_of(self, register):
        return v.TAP_PAUSE_IR if register == v.REGISTER_INSTRUCTION else v.TAP_PAUSE_DR

    def register_at(self):
        return {v.TAP_PAUSE_IR: v.REGISTER_INSTRUCTION, v.TAP_PAUSE_DR: v.REGISTER_DATA}.get(self.state)

    def leave(self, register, scan):
        if scan.exit_path == v.EXIT_VIA_UPDATE_DR:
            self.paths[v.REGISTER_DATA] = list(self.capture[v.REGISTER_DATA])
            self.state = v.TAP_PAUSE_DR
            return
        target = {v.TAP_PAUSE_IR: v.REGISTER_INSTRUCTION, v.TAP_PAUSE_DR: v.REGISTER_DATA}.get(scan.end_state)
        if target is not None and target != register:
            self.paths[target] = list(self.capture[target])
        self.state = scan.end_state

    def get_tap_state(self):
        return self.state

    def move_to(self, scan):
        self.leave(self.register_at(), scan)

    def shift(self, scan, count, bits):
        path = self.paths[scan.register]
        if scan.entry == v.ENTRY_VIA_UPDATE_DR or self.state != self.pause_of(scan.register):
            path[:] = self.capture[scan.register]
        captured = 0
        for i in range(count):
            captured |= path[-1] << i
            path[:] = [(bits >> i) & 1] + path[:-1]
        self.leave(scan.register, scan)
        return captured

    def scan_fill(self, scan, count, fill_bit):
        self.shift(scan, count, -fill_bit & ((1 << count) - 1))

    def scan_out(self, scan, bits):
        self.shift(scan, scan.bit_count, bits)

    def scan_in_out(self, scan, bits):
        return self.shift(scan, scan.bit_count, bits)


class Broken(Chain):
    def program_clock(self, program, setting):
        raise RuntimeError("the probe went away")

    def scan_in_out(self, scan, bits):
        raise RuntimeError("the probe went away")


class Refusing(Chain):
    def program_clock(self, program, setting):
        raise morlo.AdapterFailure(-9001, "the probe refused the clock")


def lengths(result):
    return {r.name: r.value for r in result.records if r.kind == "value" and r.name.endswith("_length")}


class LibraryTest(unittest.TestCase):
    def setUp(self):
        self.library = morlo.Library(LIBRARY)

    def tearDown(self):
        self.library.close()

    def test_identity_has_the_header_version(self):
        texts = self.library.identity()
        self.assertEqual(len(texts), v.IDENTITY_TEXTS)
        self.assertEqual(".".join(texts[4:8]), morlo.__version__)  # the product version's four parts

    def test_python_adapter_connects_and_its_records_decode(self):
        adapter = Chain()
        with self.library.open(adapter, properties=DRIVER) as handle:
            result = handle.run("connect_scan_path")
        self.assertEqual((result.code, result.meaning, result.exception), (0, "success", None))
        self.assertEqual(lengths(result), {"ir_length": 9, "dr_length": 2})
        tries = [r for r in result.records if r.kind == "scan_test"]
        self.assertTrue(tries and all(r.outcome == "passed" and r.mhz > 0 for r in tries), tries)
        self.assertEqual([r for r in result.records if r.kind == "unknown"], [])
        self.assertEqual(adapter.clock_setting, tries[-1].value)  # the last passing try stays in force

    def test_board_file_with_the_simulated_board(self):
        board = os.path.join(BOARDS, "default.toml")
        simulator = morlo.Simulator(board, SIMBOARD)
        try:
            with self.library.open(simulator, board_file=board) as handle:
                result = handle.run(v.SLOT_CONNECT_SCAN_PATH)
            self.assertEqual(result.code, 0)
            self.assertEqual(lengths(result)["ir_length"], 17)
            first = result.records[0]
            self.assertEqual((first.kind, first.step, first.outcome), ("status", "calibration_within", "passed"))
        finally:
            simulator.close()

    def test_exceptions_in_slots_become_failure_codes(self):
        specific = {"KOVIT.TCLK_PROGRAM": "specific", **DRIVER}
        cases = [  # adapter, operation, the code (None: any failure), the exception kept
            (Broken, "program_clock_frequency", morlo.PYTHON_SLOT_FAILED, RuntimeError),
            (Refusing, "program_clock_frequency", -9001, type(None)),
            (Broken, "connect_scan_path", None, RuntimeError),  # a scan fails mid-connect
        ]
        for adapter_class, operation, code, kept in cases:
            with self.subTest(adapter=adapter_class.__name__, operation=operation):
                with self.library.open(adapter_class(), properties=specific) as handle:
                    result = handle.run(operation)
                    self.assertEqual(handle.run("accept_handle").code, 0)  # the handle still works
                if code is None:
                    self.assertLess(result.code, 0)
                else:
                    self.assertEqual(result.code, code)
                self.assertIsInstance(result.exception, kept)

    def test_refused_configurations_name_the_library_code(self):
        cases = [
            ({"KOVIT.TCLK_PROGRAM": "sideways", **DRIVER}, 1, v.MEANINGS[-300]),
            ({}, 1, v.MEANINGS[-164]),   # no driver: no controller to attach
            (DRIVER, 24, v.MEANINGS[v.BAD_ARGUMENT]),  # index above 23
        ]
        for properties, index, text in cases:
            with self.subTest(properties=properties, index=index):
                with self.assertRaises(morlo.MorloError) as raised:
                    self.library.open(Chain(), properties=properties, index=index)
                self.assertEqual(morlo.meaning(raised.exception.code), text)

    def test_tables_live_as_long_as_the_handle(self):
        handle = self.library.open(Chain(), properties=dict(DRIVER))
        gc.collect()  # nothing but the handle holds the adapter, its table and the property source
        self.assertEqual(handle.run("connect_scan_path").code, 0)
        self.assertEqual(handle.run("accept_handle").code, 0)
        self.assertEqual(handle.close(), 0)
        with self.assertRaises(ValueError):
            handle.run("accept_handle")

    def test_numbers_and_truths_as_the_board_files_read_them(self):
        cases = [("0x10", 16), ("020", 16), ("16", 16), (" 7 ", 7)]
        for text, number in cases:
            self.assertEqual(morlo.properties.c_number(text), number, text)
        for text in ("", "x", "4294967296", "-1"):
            with self.assertRaises(morlo.properties.PropertyRefused, msg=text):
                morlo.properties.c_number(text)
        self.assertEqual([morlo.properties.truth(t) for t in ("Yes", "off", "2", "0x0")], [1, 0, 1, 0])


class RecordTest(unittest.TestCase):
    def test_tags_decode_by_the_header_vocabulary(self):
        cases = [
            (0x43800E, 0x0313, ("scan_test", "climb_first", "passed", 4)),
            (0x18B00E, 0xFF00, ("scan_test", "bisect_later", "scan_error_352", 1)),
            (0x21006, 0xFF00, ("status", "calibration_off", "bad", None)),
            (0x701, 17, ("value", None, None, None)),
            (0x7701, 17, ("unknown", None, None, None)),
        ]
        for tag, value, (kind, step, outcome, repeat) in cases:
            record = morlo.decode(tag, value)
            self.assertEqual((record.kind, record.step, record.outcome, record.repeat), (kind, step, outcome, repeat),
                             hex(tag))
        self.assertEqual(morlo.decode(0x701, 17).name, "ir_length")
        self.assertEqual(morlo.setting_mhz(0x0313), 10.375)
        self.assertEqual(morlo.setting_mhz(0xFF00), 0.5)
        self.assertIsNone(morlo.setting_mhz(v.NO_CLOCK_SETTING))


if __name__ == "__main__":
    unittest.main()
