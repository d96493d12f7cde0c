"""The library loaded by path, its handles, and what an operation gives back."""

import ctypes
import dataclasses
import os

from . import _abi, records
from . import _vocabulary as v
from .adapter import AdapterTable, ScanAdapter
from .properties import PropertySource, board_properties

try:
    from . import _install
except ImportError:  # a source tree without a build
    _install = None

# Operation names: "connect_scan_path" for slot 2 and so on.
OPERATIONS = {name[len("SLOT_"):].lower(): value for name, value in vars(v).items() if name.startswith("SLOT_")}


def meaning(code):
    """The library's words for a result code, or None for a code it never produces."""
    return v.MEANINGS.get(code)


class MorloError(Exception):
    def __init__(self, code, what):
        super().__init__("%s: code %d (%s)" % (what, code, meaning(code) or "not a code of the library"))
        self.code = code


@dataclasses.dataclass
class Result:
    """What one operation gave: its code and meaning, the clock test records
    it posted, and the exception a Python slot raised (None if none did)."""
    operation: str
    code: int
    meaning: str
    records: list
    exception: BaseException = None

    @property
    def ok(self):
        return self.code == 0


def default_library_path():
    """The library installed beside this module, else the dynamic linker's."""
    if _install is not None:
        path = os.path.normpath(os.path.join(os.path.dirname(__file__), _install.LIBRARY))
        if os.path.exists(path):
            return path
    return "libpxkmorlo.so.1"


class Library:
    """The library loaded from path (None: default_library_path())."""

    def __init__(self, path=None):
        self.path = path or default_library_path()
        self._dll = ctypes.CDLL(self.path)
        _abi.entries(self._dll)
        table = ctypes.POINTER(_abi.InterfaceTable)()
        self._check(self._dll.MRL_CreateInterface(ctypes.byref(table)), "MRL_CreateInterface")
        self._table = table

    def _check(self, code, what):
        if code != 0:
            raise MorloError(code, what)

    def identity(self):
        """The 23 texts of the identity record."""
        record = ctypes.POINTER(_abi.IdentityRecord)()
        self._check(self._dll.MRL_CreateProperty(ctypes.byref(record)), "MRL_CreateProperty")
        try:
            return [(text or b"").decode() for text in record.contents.texts]
        finally:
            self._dll.MRL_DeleteProperty(ctypes.byref(record))

    def operation(self, slot):
        return _abi.Operation(self._table.contents.slots[slot])

    def open(self, adapter=None, properties=None, board_file=None, index=1):
        """A Handle on adapter (a ScanAdapter, a Simulator or None) with the
        properties of a dict, or of a board file's [properties] table."""
        if board_file is not None:
            properties = board_properties(board_file)
        return Handle(self, adapter, PropertySource(properties), index)

    def close(self):
        if self._table:
            self._dll.MRL_DeleteInterface(ctypes.byref(self._table))
            self._table = None


class Handle:
    """An open handle. It holds its library, the adapter and property tables
    and every callback they point at until it is closed."""

    def __init__(self, library, adapter, source, index):
        self.library = library
        self.adapter = adapter
        self._source = source
        self._adapter_table = AdapterTable(adapter) if isinstance(adapter, ScanAdapter) else adapter
        params = _abi.HandleParams()
        params.index = index
        if self._adapter_table is not None:
            params.adapter, params.adapterContext = self._adapter_table.pointers()
        params.propertySource, params.propertyContext = source.pointers()
        self._handle = ctypes.c_void_p()
        code = library._dll.MRL_CreateHandle(ctypes.byref(self._handle), ctypes.byref(params))
        if code != 0:
            error = MorloError(code, "MRL_CreateHandle")
            error.exception = source.exception
            raise error

    def run(self, operation):
        """Runs an operation, by name ("connect_scan_path") or slot number."""
        slot = OPERATIONS[operation] if isinstance(operation, str) else operation
        if not self._handle:
            raise ValueError("the handle is closed")
        keeper = self.adapter if self.adapter is not None else None
        before = len(self._words())
        if keeper is not None:
            keeper.exception = None
        code = self.library.operation(slot)(self._handle)
        words = self._words()[before:]
        name = next((n for n, s in OPERATIONS.items() if s == slot), str(slot))
        return Result(name, code, meaning(code), records.decode_words(words),
                      keeper.exception if keeper is not None else None)

    def _words(self):
        return self.adapter.words if self.adapter is not None else []

    def close(self):
        if self._handle:
            code = self.library._dll.MRL_DeleteHandle(ctypes.byref(self._handle))
            self._handle = None
            return code
        return 0

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def __del__(self):
        self.close()
