"""The clock test records a connect posts, decoded into Python objects.

Every number and name comes from morlo/clock_records.h through the generated
vocabulary: steps, outcomes and value indexes are named by the header's
constants in lower case ("climb_first", "ir_constant", "ir_length")."""

import dataclasses
import math

from . import _vocabulary as v


def _names(prefix):
    return {value: name[len(prefix):].lower() for name, value in vars(v).items()
            if name.startswith(prefix) and isinstance(value, int)}


STEPS = _names("STEP_")
STATUSES = _names("STATUS_")
OUTCOMES = _names("OUTCOME_")
VALUES = {index: name for index, name in _names("VALUE_").items()}
KINDS = {v.RECORD_KIND_VALUE: "value", v.RECORD_KIND_STATUS: "status", v.RECORD_KIND_SCAN_TEST: "scan_test"}


def setting_mhz(setting):
    """The frequency of a clock setting in MHz: 2^e * (1 + m/64); None for no setting."""
    if setting == v.NO_CLOCK_SETTING:
        return None
    exponent = (setting >> 8) & 0xFF
    exponent = exponent - 0x100 if exponent >= 0x80 else exponent
    return math.ldexp(1.0 + (setting & 0xFF) / v.CLOCK_FRACTIONS, exponent)


@dataclasses.dataclass(frozen=True)
class Record:
    """One tag/value pair. kind is "value", "status", "scan_test" or "unknown";
    name is the value's name (value records) and step the step's (the others);
    outcome the outcome's name; for status and scan-test records the value is
    a clock setting, whose frequency mhz gives."""
    tag: int
    value: int
    kind: str
    name: str = None
    step: str = None
    outcome: str = None
    repeat: int = None

    @property
    def mhz(self):
        return setting_mhz(self.value) if self.kind in ("status", "scan_test") else None

    @property
    def passed(self):
        return self.outcome in ("passed",)


def decode(tag, value):
    kind = KINDS.get(tag & 0xF, "unknown")
    step = tag & 0xF000
    outcome = (tag >> v.RECORD_OUTCOME_SHIFT) & 0xF
    if kind == "value":
        index = (tag >> v.RECORD_INDEX_SHIFT) & 0xF
        if tag == (index << v.RECORD_INDEX_SHIFT | v.RECORD_KIND_VALUE) and index in VALUES:
            return Record(tag, value, kind, name=VALUES[index])
    elif kind == "status" and step in STEPS and outcome in STATUSES and tag >> v.RECORD_REPEAT_SHIFT == 0:
        return Record(tag, value, kind, step=STEPS[step], outcome=STATUSES[outcome])
    elif kind == "scan_test" and step in STEPS and (tag & 0xF00) == 0:
        name = OUTCOMES.get(outcome) or ("scan_error_%d" % (350 + outcome - v.OUTCOME_SCAN_ERROR_350)
                                         if v.OUTCOME_SCAN_ERROR_350 <= outcome <= v.OUTCOME_SCAN_ERROR_353 else None)
        if name is not None:
            return Record(tag, value, kind, step=STEPS[step], outcome=name, repeat=tag >> v.RECORD_REPEAT_SHIFT)
    return Record(tag, value, "unknown")


def decode_words(words):
    """Records from the words posted on the record channel: tag, value, tag, ..."""
    return [decode(words[i], words[i + 1]) for i in range(0, len(words) - 1, 2)]
