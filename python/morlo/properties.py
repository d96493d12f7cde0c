"""A PropertySource served from a dict of property texts, or from a board
file's [properties] table (read with tomllib).

The library's properties sit on their own node below the root; numbers and
truth values are converted the way the tool's board files convert them: C's
automatic base (0x10, 020, 16), and the truth words below or a number that is
true when it is not zero. A value the source cannot convert is refused with
PROPERTY_REFUSED; the library then gives the property's own refusal code."""

import ctypes
import tomllib

from . import _abi
from .adapter import guarded

PROPERTY_REFUSED = -9401  # a text the source cannot read as the number or truth value asked for
NO_DEVICE = -9402         # GetDeviceInfo for a device this source does not have (it has none)

ROOT_NODE, OWN_NODE = 1, 2
TRUE_WORDS = ("true", "yes", "on", "high", "one", "positive", "assert", "truth", "1")
FALSE_WORDS = ("false", "no", "off", "low", "zero", "negative", "negate", "not", "0")


class PropertyRefused(Exception):
    pass


def _text(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, str)):
        return str(value)
    raise TypeError("property values are texts, integers or truth values, not %r" % (value,))


def c_number(text, signed=False):
    """The number of a text in C's automatic base."""
    body = text.strip()
    sign = 1
    if signed and body[:1] in "+-":
        sign = -1 if body[0] == "-" else 1
        body = body[1:]
    try:
        if body[:2].lower() == "0x":
            number = int(body[2:], 16)
        elif len(body) > 1 and body[0] == "0":
            number = int(body[1:], 8)
        else:
            number = int(body, 10)
    except ValueError:
        raise PropertyRefused("not a number: %r" % text) from None
    number *= sign
    low, high = (-2 ** 31, 2 ** 31 - 1) if signed else (0, 2 ** 32 - 1)
    if not low <= number <= high:
        raise PropertyRefused("out of range: %r" % text)
    return number


def truth(text):
    word = text.strip().lower()
    if word in TRUE_WORDS:
        return 1
    if word in FALSE_WORDS:
        return 0
    return 1 if c_number(text) != 0 else 0


def board_properties(path):
    """The [properties] table of a board file as a dict; None when it has none."""
    with open(path, "rb") as file:
        board = tomllib.load(file)
    table = board.get("properties")
    return None if table is None else dict(table)


class PropertySource:
    """The C table over a dict of properties (None: no node of the library),
    with the texts and callbacks it hands out, alive as long as it is."""

    def __init__(self, properties):
        self.exception = None
        self._names = {}
        self._texts = []
        for name, value in (properties or {}).items():
            self._names[name] = len(self._texts) + 1
            self._texts.append(ctypes.create_string_buffer(_text(value).encode()))
        self._present = properties is not None
        self.table = _abi.PropertySourceTable()
        self._callbacks = []
        for slot, body in self._slots().items():
            callback = _abi.PROPERTY_SLOTS[slot](guarded(self._refusing(body), self))
            self._callbacks.append(callback)
            self.table[slot] = ctypes.cast(callback, ctypes.c_void_p)
        device_info = ctypes.CFUNCTYPE(ctypes.c_int32, *([ctypes.c_void_p] * 10))(lambda *_: NO_DEVICE)
        self._callbacks.append(device_info)
        self.table[34] = ctypes.cast(device_info, ctypes.c_void_p)
        self._context = ctypes.c_int(0)  # the library wants a context that is not null

    def pointers(self):
        return ctypes.addressof(self.table), ctypes.addressof(self._context)

    @staticmethod
    def _refusing(body):
        def slot(*arguments):
            try:
                return body(*arguments)
            except PropertyRefused:
                return PROPERTY_REFUSED
        return slot

    def _text_of(self, reference):
        if not 1 <= reference <= len(self._texts):
            raise PropertyRefused("no property %d" % reference)
        return self._texts[reference - 1].value.decode()

    def _slots(self):
        def own(_, node, exists):
            node[0] = OWN_NODE
            exists[0] = 1 if self._present else 0

        def find(_, node, name, reference, found):
            number = self._names.get(name.decode()) if node == OWN_NODE else None
            reference[0] = number or 0
            found[0] = 1 if number else 0

        def text(_, reference, length, pointer):
            buffer = self._texts[reference - 1] if 1 <= reference <= len(self._texts) else None
            if buffer is None:
                raise PropertyRefused("no property %d" % reference)
            length[0] = len(buffer.value)
            # The address of the kept buffer itself, which lives as long as this source.
            ctypes.cast(pointer, ctypes.POINTER(ctypes.c_void_p))[0] = ctypes.addressof(buffer)

        def byte(_, reference, value):
            number = c_number(self._text_of(reference))
            if number > 255:
                raise PropertyRefused("not a byte")
            value[0] = number

        def no_device(_, number, device, not_found):
            not_found[0] = 1

        def root(_, node):
            node[0] = ROOT_NODE

        return {
            8: root,
            9: own,
            12: find,
            14: text,
            16: lambda _, reference, value: value.__setitem__(0, c_number(self._text_of(reference))),
            17: lambda _, reference, value: value.__setitem__(0, c_number(self._text_of(reference), True)),
            31: no_device,
            81: lambda _, reference, value: value.__setitem__(0, truth(self._text_of(reference))),
            82: byte,
        }


