"""The simulated board of morlosim (the development package's libmorlosim):
a board file's scan controller and target as the adapter of a Handle."""

import ctypes
import os

from . import _abi


class Simulator:
    """The simulated board of a board file, from libmorlosim at path (None:
    beside the library, else the dynamic linker's)."""

    exception = None

    def __init__(self, board_file, path=None, library=None):
        if path is None:
            folder = os.path.dirname(library.path) if library is not None else ""
            path = os.path.join(folder, "libmorlosim.so.1") if folder else "libmorlosim.so.1"
        self._dll = ctypes.CDLL(path)
        self._board = ctypes.c_void_p()
        message = ctypes.create_string_buffer(512)
        code = self._dll.MRLSIM_OpenBoardFile(os.fsencode(board_file), ctypes.byref(self._board), message,
                                              ctypes.c_size_t(len(message)))
        if code != 0:
            raise ValueError(message.value.decode() or "board file %s: code %d" % (board_file, code))
        self._table, self._context = ctypes.c_void_p(), ctypes.c_void_p()
        self._dll.MRLSIM_GetScanAdapter(self._board, ctypes.byref(self._table), ctypes.byref(self._context))

    def pointers(self):
        return self._table.value, self._context.value

    @property
    def words(self):
        """The words posted so far: tag, value, tag, ..."""
        count = ctypes.c_size_t()
        self._dll.MRLSIM_GetRecords(self._board, None, ctypes.c_size_t(0), ctypes.byref(count))
        array = (_abi.MrlsimRecord * count.value)()
        self._dll.MRLSIM_GetRecords(self._board, array, ctypes.c_size_t(count.value), ctypes.byref(count))
        return [word for record in array for word in (record.tag, record.value)]

    def close(self):
        """Close only after every handle on the board is closed."""
        if self._board:
            self._dll.MRLSIM_CloseBoard(ctypes.byref(self._board))
            self._board = ctypes.c_void_p()
