"""A virtual X display of a test's own: Debian's Xvfb on a display number that no other server holds, with one screen
of 24-bit colour, living as long as the `with` block. Nothing is installed and no server stays behind.

    with VirtualDisplay() as display:
        subprocess.run(["xdotool", ...], env=display.environment())
"""

import os
import select
import subprocess
import time

XVFB = "/usr/bin/Xvfb"
PATIENCE = 30  # seconds for Xvfb to take clients: a loaded machine starts it slowly


class VirtualDisplay:
    def __init__(self, width=1600, height=900):
        self.width, self.height = width, height
        self.name, self.process = None, None

    def __enter__(self):
        # Xvfb takes the first free number itself and writes it to the descriptor named, once it takes clients.
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                [XVFB, "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
                 "-nolisten", "tcp"], pass_fds=[write_end], stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            number = b""
            deadline = time.monotonic() + PATIENCE
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    self.__exit__()
                    raise SystemExit("display: Xvfb named no display")
                number += chunk
        finally:
            os.close(read_end)
        self.name = ":" + number.decode().strip()
        return self

    def __exit__(self, *error):
        if self.process:
            self.process.terminate()
            self.process.wait()
            self.process = None

    def environment(self):
        """This process's environment with DISPLAY naming this display."""
        return dict(os.environ, DISPLAY=self.name)
