"""The records and function types of morlo.h as ctypes declarations.

Layouts are the header's: little-endian, natural alignment, 8-byte pointers.
The tables are arrays of pointers indexed by slot number."""

import ctypes
from ctypes import POINTER, c_char_p, c_int32, c_uint8, c_uint16, c_uint32, c_uint64, c_void_p

from . import _vocabulary as v

u8, u16, u32, i32, u64 = c_uint8, c_uint16, c_uint32, c_int32, c_uint64


class ScanRecord(ctypes.Structure):
    _fields_ = [("entry", u32), ("registerId", u32), ("exitPath", u32), ("endState", u32),
                ("word4", u32), ("word5", u32), ("word6", u32), ("word7", u32),
                ("bitCount", u32), ("word9", u32)]


class FillDescriptor(ctypes.Structure):
    _fields_ = [("segments", u64), ("bitCount", u32), ("fillBit", u8), ("reserved", u8 * 3)]


class DataDescriptor(ctypes.Structure):
    _fields_ = [("segments", u64), ("format", u32), ("reserved", u32),
                ("outBits", POINTER(u32)), ("inBits", POINTER(u32))]


class EndDelayRecord(ctypes.Structure):
    _fields_ = [("reserved0", u8 * 12), ("selectOnce", u8), ("reserved13", u8 * 19), ("selectMany", u8),
                ("reserved33", u8 * 3), ("endOnce", u32), ("endMany", u32), ("reserved44", u8 * 8)]


class RateRecord(ctypes.Structure):
    _fields_ = [("valid", u8), ("reserved", u8 * 3), ("hz", u32)]


PROPERTY_SOURCE_SLOTS = 83
PropertySourceTable = c_void_p * PROPERTY_SOURCE_SLOTS
ScanAdapterTable = c_void_p * v.ADAPTER_SLOTS


class HandleParams(ctypes.Structure):
    _fields_ = [("unused", u32), ("index", u32), ("adapter", c_void_p), ("adapterContext", c_void_p),
                ("propertySource", c_void_p), ("propertyContext", c_void_p)]


class IdentityRecord(ctypes.Structure):
    _fields_ = [("headerFirst", u32), ("headerSecond", u32), ("bufferSize", u64), ("buffer", c_char_p),
                ("texts", c_char_p * v.IDENTITY_TEXTS)]


class InterfaceTable(ctypes.Structure):
    _fields_ = [("slots", c_void_p * v.INTERFACE_SLOTS)]


class MrlsimRecord(ctypes.Structure):
    _fields_ = [("tag", u32), ("value", u32)]


Operation = ctypes.CFUNCTYPE(i32, c_void_p)

# The PropertySource slots the library calls, by slot number.
PROPERTY_SLOTS = {
    8: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u32)),                              # GetRootNode
    9: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u32), POINTER(u8)),                 # GetOwnNode
    12: ctypes.CFUNCTYPE(i32, c_void_p, u32, c_char_p, POINTER(u64), POINTER(u8)),  # FindProperty
    14: ctypes.CFUNCTYPE(i32, c_void_p, u64, POINTER(u64), POINTER(c_char_p)),      # GetText
    16: ctypes.CFUNCTYPE(i32, c_void_p, u64, POINTER(u32)),                         # GetUnsigned
    17: ctypes.CFUNCTYPE(i32, c_void_p, u64, POINTER(i32)),                         # GetSigned
    31: ctypes.CFUNCTYPE(i32, c_void_p, u32, POINTER(u32), POINTER(u8)),            # FindDevice
    81: ctypes.CFUNCTYPE(i32, c_void_p, u64, POINTER(u8)),                          # GetBoolean
    82: ctypes.CFUNCTYPE(i32, c_void_p, u64, POINTER(u8)),                          # GetByte
}

# The ScanAdapter slots, by slot number: the function type of each.
ADAPTER_SLOTS = {
    v.ADAPTER_QUERY_READY: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u8)),
    v.ADAPTER_MAKE_READY: ctypes.CFUNCTYPE(i32, c_void_p, u8, u8, u8),
    v.ADAPTER_GET_END_DELAYS: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(EndDelayRecord)),
    v.ADAPTER_SET_END_DELAYS: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(EndDelayRecord)),
    v.ADAPTER_GET_LINK_DELAY: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u32), POINTER(u32), POINTER(u32)),
    v.ADAPTER_ADJUST_LINK_DELAY: ctypes.CFUNCTYPE(i32, c_void_p, i32),
    v.ADAPTER_SETTLE: ctypes.CFUNCTYPE(i32, c_void_p, u32),
    v.ADAPTER_GET_TAP_STATE: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u32)),
    v.ADAPTER_MOVE_TO: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(ScanRecord), c_void_p, u32),
    v.ADAPTER_SCAN_FILL: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(ScanRecord), POINTER(FillDescriptor)),
    v.ADAPTER_SCAN_OUT: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(ScanRecord), POINTER(DataDescriptor)),
    v.ADAPTER_SCAN_IN_OUT: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(ScanRecord), POINTER(DataDescriptor)),
    v.ADAPTER_QUERY_OPTION: ctypes.CFUNCTYPE(i32, c_void_p, u32, POINTER(u8)),
    v.ADAPTER_SET_OPTION: ctypes.CFUNCTYPE(i32, c_void_p, u32, POINTER(u8), u8),
    v.ADAPTER_POST_VALUE: ctypes.CFUNCTYPE(i32, c_void_p, u32, POINTER(u8), u32),
    v.ADAPTER_RESET_SCAN: ctypes.CFUNCTYPE(i32, c_void_p, u8, u8, u8, u8, u8, u8),
    v.ADAPTER_REPORT_FAILURE: ctypes.CFUNCTYPE(i32, c_void_p, i32),
    v.ADAPTER_SET_CLOCK_RATE: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(RateRecord)),
    v.ADAPTER_QUERY_INFO: ctypes.CFUNCTYPE(i32, c_void_p, u32, POINTER(u8), POINTER(u32)),
    v.ADAPTER_GET_CLOCK_CAPS: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u8), POINTER(u8)),
    v.ADAPTER_PROGRAM_CLOCK: ctypes.CFUNCTYPE(i32, c_void_p, u8, u32, u32),
    v.ADAPTER_MEASURE_CLOCK: ctypes.CFUNCTYPE(i32, c_void_p, POINTER(u32)),
    v.ADAPTER_SET_CLOCK_MODE: ctypes.CFUNCTYPE(i32, c_void_p, u8),
    v.ADAPTER_SYNCHRONIZE: ctypes.CFUNCTYPE(i32, c_void_p, u32, u32),
    v.ADAPTER_DOT7_NOTIFY: ctypes.CFUNCTYPE(i32, c_void_p, u32, u32, u32, u32, POINTER(u16)),
}


def entries(library):
    """Declares the six entries of a loaded library."""
    for name, argument in (("Property", POINTER(POINTER(IdentityRecord))),
                           ("Interface", POINTER(POINTER(InterfaceTable))),
                           ("Handle", POINTER(c_void_p))):
        for verb in ("Create", "Delete"):
            function = getattr(library, "MRL_%s%s" % (verb, name))
            function.restype = i32
            function.argtypes = [argument, POINTER(HandleParams)] if (verb, name) == ("Create", "Handle") \
                else [argument]
