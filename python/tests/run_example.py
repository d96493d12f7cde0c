"""The Python-adapter example against `morlo serve`: the server serves the
board's simulated chain on a free loopback port, the example connects the
library through its Python adapter and prints the code and the chain.
    run_example.py TOOL BOARD EXAMPLE"""
import re
import subprocess
import sys

tool, board, example = sys.argv[1:4]
server = subprocess.Popen([tool, "serve", board, "--port", "0", "--once"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
try:
    first = server.stdout.readline()
    listening = re.match(r"morlo serve: listening on 127\.0\.0\.1:(\d+) ", first)
    if not listening:
        sys.exit("morlo serve did not say where it listens: %r" % first)
    run = subprocess.run([sys.executable, example, "127.0.0.1:" + listening.group(1), board], capture_output=True,
                         text=True, timeout=60)
    print(run.stdout + run.stderr)
    expected = [r"^connect: code 0 \(success\)$",
                r"^chain: 3 devices \(bypass, 0x0682E02F, 0x4BA00477\); instruction path 17 bits$"]
    missing = [pattern for pattern in expected if not re.search(pattern, run.stdout, re.M)]
    if run.returncode != 0 or missing:
        sys.exit("the example ended with %d; missing: %s" % (run.returncode, missing))
finally:
    server.kill()
    server.wait(timeout=10)
