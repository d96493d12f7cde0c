"""A ScanAdapter in Python in front of a remote_bitbang server (`morlo serve`): the library
connects through it, then it reads the chain's IDCODEs.  rbb_adapter.py HOST:PORT [BOARD_FILE]"""
import socket
import sys

import morlo
from morlo import vocabulary as v

TLR, RTI, PDR, PIR = v.TAP_TEST_LOGIC_RESET, v.TAP_RUN_TEST_IDLE, v.TAP_PAUSE_DR, v.TAP_PAUSE_IR


class Bitbang(morlo.ScanAdapter):
    def __init__(self, host, port):
        super().__init__()
        self.link, self.out, self.state = socket.create_connection((host, port), timeout=10), bytearray(), None
        self.walk([1] * 5, TLR)

    def bit(self, tms, tdi=0, read=False):  # one TCK; TDO is read before the rising edge
        self.out += b"%d%s%d" % (tms * 2 + tdi, b"R" if read else b"", 4 + tms * 2 + tdi)

    def walk(self, tms, state):
        self.out += b"".join(b"%d%d" % (t * 2, 4 + t * 2) for t in tms)
        self.state = state

    def select(self, exit1=None):  # TMS to Select-DR-Scan, from the state or an Exit1
        return [1, 1] if exit1 else {TLR: [0, 1], RTI: [1]}.get(self.state, [1, 1, 1])

    def route(self, end, via_update_dr, exit1=None):  # TMS to end; exit1: the Pause of the Exit1 we are in
        here = exit1 or self.state
        if via_update_dr:
            return ([] if exit1 else [1]) + [1, 1, 0, 1, 0]
        if end == TLR or end == here:
            return [1] * 5 if end == TLR else [0] * bool(exit1)
        if end == RTI:
            return [1, 0] if exit1 else {TLR: [0]}.get(here, [1, 1, 0])
        return self.select(exit1) + [1] * (end == PIR) + [0, 1, 0]

    def move_to(self, scan):
        self.walk(self.route(scan.end_state, scan.exit_path == v.EXIT_VIA_UPDATE_DR), scan.end_state)
        self.flush()

    def shift(self, scan, count, bits, read):
        pause = PIR if scan.register == v.REGISTER_INSTRUCTION else PDR
        entry = [1, 0] if self.state == pause else self.select() + [1] * (pause == PIR) + [0, 0]
        self.walk([1, 1, 1, 0, 0] if scan.entry == v.ENTRY_VIA_UPDATE_DR else entry, None)
        for i in range(count):
            self.bit(int(i == count - 1), (bits >> i) & 1, read)
        self.walk(self.route(scan.end_state, scan.exit_path == v.EXIT_VIA_UPDATE_DR, pause), scan.end_state)
        return sum(1 << i for i, c in enumerate(self.flush()) if c == ord("1"))

    def flush(self):
        reads, sent, self.out, got = self.out.count(b"R"), bytes(self.out), bytearray(), b""
        self.link.sendall(sent)
        while len(got) < reads:
            got += self.link.recv(reads - len(got)) or sys.exit("the server closed the connection")
        return got

    # The slots the library calls beyond the base class's defaults.
    def get_tap_state(self): return self.state
    def scan_fill(self, scan, count, fill_bit): self.shift(scan, count, -fill_bit & ((1 << count) - 1), False)
    def scan_out(self, scan, bits): self.shift(scan, scan.bit_count, bits, False)
    def scan_in_out(self, scan, bits): return self.shift(scan, scan.bit_count, bits, True)


host, port = sys.argv[1].rsplit(":", 1)
adapter = Bitbang(host, int(port))
board = dict(board_file=sys.argv[2]) if len(sys.argv) > 2 else dict(properties={"KOVIT.ECOM_DRVR": "rbb"})
with morlo.Library().open(adapter, **board) as handle:
    result = handle.run("connect_scan_path")
found = {r.name: r.value for r in result.records if r.kind == "value"}
print("connect: code %d (%s)" % (result.code, result.meaning))
adapter.move_to(morlo.Scan(0, 0, v.EXIT_SHORTEST, TLR, 0))  # each device's IDCODE, or BYPASS
bits, devices, at = adapter.shift(morlo.Scan(1, v.REGISTER_DATA, 1, RTI, 256), 256, (1 << 256) - 1, True), [], 0
while at < 224 and bits >> at != (1 << (256 - at)) - 1:
    devices.append("0x%08X" % (bits >> at & 0xFFFFFFFF) if bits >> at & 1 else "bypass")
    at += 32 if bits >> at & 1 else 1
print("chain: %d devices (%s); instruction path %s bits" % (len(devices), ", ".join(devices), found.get("ir_length")))
sys.exit(0 if result.ok else 1)
