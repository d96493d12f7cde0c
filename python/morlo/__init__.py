"""Python binding of the scan morlo library (libpxkmorlo), plain ctypes over
its six entries.

    import morlo
    library = morlo.Library()                      # or Library("/path/libpxkmorlo.so.1")
    with library.open(MyAdapter(), board_file="board.toml") as handle:
        result = handle.run("connect_scan_path")
        print(result.code, result.meaning, result.records)

A ScanAdapter subclass puts the library in front of a probe of your own;
Simulator is the simulated board of a board file (libmorlosim)."""

from . import _vocabulary as vocabulary
from .adapter import PYTHON_SLOT_FAILED, AdapterFailure, Scan, ScanAdapter
from .library import OPERATIONS, Handle, Library, MorloError, Result, meaning
from .properties import NO_DEVICE, PROPERTY_REFUSED, PropertySource, board_properties
from .records import Record, decode, decode_words, setting_mhz
from .simulator import Simulator

__version__ = vocabulary.VERSION
__all__ = ["vocabulary", "PYTHON_SLOT_FAILED", "AdapterFailure", "Scan", "ScanAdapter", "OPERATIONS", "Handle",
           "Library", "MorloError", "Result", "meaning", "NO_DEVICE", "PROPERTY_REFUSED", "PropertySource",
           "board_properties", "Record", "decode", "decode_words", "setting_mhz", "Simulator"]
