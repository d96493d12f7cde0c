"""A ScanAdapter written in Python: one method per slot.

Subclass ScanAdapter and write the methods your scan controller needs; the
defaults describe a controller that is always ready and synchronised, keeps
its end delays, programs its clock without measuring it (kind 2, no extra path
bits) and takes the clock test records on channel 2 into `words`. The TAP and
scan methods have no default.

A method answers by returning (what it returns is described with each one)
or by raising: AdapterFailure(code) gives the library that code; any other
exception gives PYTHON_SLOT_FAILED and is kept in `exception` for the caller.
Nothing a method does can crash the process."""

import ctypes
import dataclasses

from . import _abi
from . import _vocabulary as v

# The code a slot returns when its Python method raised something else than
# AdapterFailure (docs/integration.md lists it among the result codes).
PYTHON_SLOT_FAILED = -9400


class AdapterFailure(Exception):
    """Raised in a slot method: the slot returns `code` to the library."""

    def __init__(self, code, text=None):
        super().__init__(text or "adapter failure %d" % code)
        self.code = code


@dataclasses.dataclass(frozen=True)
class Scan:
    """A move or scan request (ScanRecord): register 0 for a move, else
    REGISTER_INSTRUCTION or REGISTER_DATA; entry, exit_path and end_state are
    the ENTRY_, EXIT_ and TAP_ codes of docs/caller-contract.md."""
    entry: int
    register: int
    exit_path: int
    end_state: int
    bit_count: int


class ScanAdapter:
    controller_kind = 2
    extra_path_bits = 0

    def __init__(self):
        self.words = []  # the words posted on the record channel, in order
        self.end_delays = (0, 0)
        self.clock_setting = v.NO_CLOCK_SETTING
        self.clock_hz = 0
        self.exception = None

    # ---- readiness and recovery
    def query_ready(self):
        """True when the controller is ready."""
        return True

    def make_ready(self, a, b, c):
        pass

    def synchronize(self, a, b):
        pass

    def reset_scan(self, flags):
        """flags: the six flag bytes as a tuple."""

    # ---- end delays, link delay, settling
    def get_end_delays(self):
        """(end delay once, end delay many)."""
        return self.end_delays

    def set_end_delays(self, once, many):
        self.end_delays = (once, many)

    def get_link_delay(self):
        """(minimum, maximum, current)."""
        raise NotImplementedError("this adapter has no link delay")

    def adjust_link_delay(self, change):
        raise NotImplementedError("this adapter has no link delay")

    def settle(self, units):
        pass

    # ---- the TAP and scans
    def get_tap_state(self):
        """The TAP state code (TAP_)."""
        raise NotImplementedError("get_tap_state")

    def move_to(self, scan):
        raise NotImplementedError("move_to")

    def scan_fill(self, scan, bit_count, fill_bit):
        """Shift bit_count copies of fill_bit."""
        raise NotImplementedError("scan_fill")

    def scan_out(self, scan, bits):
        """Shift scan.bit_count bits out: bit i of the int bits first to last."""
        raise NotImplementedError("scan_out")

    def scan_in_out(self, scan, bits):
        """As scan_out; returns the captured bits as an int (bit i seen while bit i was shifted)."""
        raise NotImplementedError("scan_in_out")

    # ---- the record channel
    def query_option(self, channel):
        """True when the channel takes the option."""
        return channel == v.RECORD_CHANNEL

    def set_option(self, channel, value):
        return channel == v.RECORD_CHANNEL

    def post_value(self, channel, value):
        """True when the word was taken."""
        if channel != v.RECORD_CHANNEL:
            return False
        self.words.append(value)
        return True

    # ---- the clock and facts
    def report_failure(self, code):
        """The code the failed IEEE 1149.7 operation returns."""
        return code

    def set_clock_rate(self, hz):
        self.clock_hz = hz

    def query_info(self, selector):
        """The value for an INFO_ selector."""
        if selector == v.INFO_CONTROLLER_KIND:
            return self.controller_kind
        if selector == v.INFO_EXTRA_PATH_BITS:
            return self.extra_path_bits
        raise AdapterFailure(v.BAD_ARGUMENT, "unknown selector %d" % selector)

    def get_clock_caps(self):
        """(can program, can measure)."""
        return True, False

    def program_clock(self, program, setting):
        self.clock_setting = setting

    def measure_clock(self):
        """The measured clock in Hz."""
        raise NotImplementedError("measure_clock")

    def set_clock_mode(self, mode):
        pass

    def dot7_notify(self, code, word):
        raise NotImplementedError("dot7_notify")


def _words_to_int(pointer, bit_count, single):
    words = 1 if single else (bit_count + 31) // 32
    value = 0
    for i in range(words):
        value |= pointer[i] << (32 * i)
    return value & ((1 << bit_count) - 1)


def _scan(record):
    r = record.contents
    return Scan(r.entry, r.registerId, r.exitPath, r.endState, r.bitCount)


def _table_slots(adapter):
    """The C-callable body of each slot: Python arguments in, out values written."""
    a = adapter

    def scan_bits(record, data):
        return _words_to_int(data.contents.outBits, record.contents.bitCount, data.contents.format == v.DATA_SINGLE_WORD)

    def scan_in_out(_, record, data):
        captured = a.scan_in_out(_scan(record), scan_bits(record, data))
        for i in range((record.contents.bitCount + 31) // 32):
            data.contents.inBits[i] = (captured >> (32 * i)) & 0xFFFFFFFF

    def out(pointer, value):
        pointer[0] = int(value)

    def accepted(pointer, ok):
        pointer[0] = 1 if ok else 0

    def end_delays(_, record):
        record.contents.endOnce, record.contents.endMany = a.get_end_delays()

    def link_delay(_, minimum, maximum, current):
        minimum[0], maximum[0], current[0] = a.get_link_delay()

    def clock_caps(_, program, measure):
        can_program, can_measure = a.get_clock_caps()
        out(program, bool(can_program))
        out(measure, bool(can_measure))

    def info(_, selector, flag, value):
        out(value, a.query_info(selector))
        out(flag, 1)

    def notify(_, a0, b, code, d, word):
        answer = a.dot7_notify(code, word[0])
        if answer is not None:
            word[0] = answer

    return {
        v.ADAPTER_QUERY_READY: lambda _, ready: out(ready, bool(a.query_ready())),
        v.ADAPTER_MAKE_READY: lambda _, x, y, z: a.make_ready(x, y, z),
        v.ADAPTER_GET_END_DELAYS: end_delays,
        v.ADAPTER_SET_END_DELAYS: lambda _, r: a.set_end_delays(r.contents.endOnce, r.contents.endMany),
        v.ADAPTER_GET_LINK_DELAY: link_delay,
        v.ADAPTER_ADJUST_LINK_DELAY: lambda _, change: a.adjust_link_delay(change),
        v.ADAPTER_SETTLE: lambda _, units: a.settle(units),
        v.ADAPTER_GET_TAP_STATE: lambda _, state: out(state, a.get_tap_state()),
        v.ADAPTER_MOVE_TO: lambda _, record, unused, one: a.move_to(_scan(record)),
        v.ADAPTER_SCAN_FILL: lambda _, record, fill: a.scan_fill(_scan(record), fill.contents.bitCount,
                                                                 fill.contents.fillBit),
        v.ADAPTER_SCAN_OUT: lambda _, record, data: a.scan_out(_scan(record), scan_bits(record, data)),
        v.ADAPTER_SCAN_IN_OUT: scan_in_out,
        v.ADAPTER_QUERY_OPTION: lambda _, channel, ok: accepted(ok, a.query_option(channel)),
        v.ADAPTER_SET_OPTION: lambda _, channel, ok, value: accepted(ok, a.set_option(channel, value)),
        v.ADAPTER_POST_VALUE: lambda _, channel, ok, value: accepted(ok, a.post_value(channel, value)),
        v.ADAPTER_RESET_SCAN: lambda _, *flags: a.reset_scan(tuple(flags)),
        v.ADAPTER_REPORT_FAILURE: lambda _, code: a.report_failure(code),
        v.ADAPTER_SET_CLOCK_RATE: lambda _, rate: a.set_clock_rate(rate.contents.hz),
        v.ADAPTER_QUERY_INFO: info,
        v.ADAPTER_GET_CLOCK_CAPS: clock_caps,
        v.ADAPTER_PROGRAM_CLOCK: lambda _, one, program, setting: a.program_clock(program, setting),
        v.ADAPTER_MEASURE_CLOCK: lambda _, hz: out(hz, a.measure_clock()),
        v.ADAPTER_SET_CLOCK_MODE: lambda _, mode: a.set_clock_mode(mode),
        v.ADAPTER_SYNCHRONIZE: lambda _, x, y: a.synchronize(x, y),
        v.ADAPTER_DOT7_NOTIFY: notify,
    }


def guarded(body, keeper, returns_code=False):
    """Runs body; an exception becomes a failure code and is kept on keeper."""
    def slot(*arguments):
        try:
            answer = body(*arguments)
            return int(answer) if returns_code else 0
        except AdapterFailure as failure:
            return failure.code
        except BaseException as error:  # noqa: B902 - nothing may cross into C
            keeper.exception = error
            return PYTHON_SLOT_FAILED
    return slot


class AdapterTable:
    """The C table of a Python adapter, with every callback it points at: keep
    it alive as long as a handle uses it (Handle does)."""

    def __init__(self, adapter):
        self.adapter = adapter
        self.table = _abi.ScanAdapterTable()
        self._callbacks = []
        for slot, body in _table_slots(adapter).items():
            callback = _abi.ADAPTER_SLOTS[slot](guarded(body, adapter, slot == v.ADAPTER_REPORT_FAILURE))
            self._callbacks.append(callback)
            self.table[slot] = ctypes.cast(callback, ctypes.c_void_p)

    def pointers(self):
        return ctypes.addressof(self.table), None
