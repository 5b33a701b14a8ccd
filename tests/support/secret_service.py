"""A private Secret Service for tests: its own D-Bus session bus and a
gnome-keyring-daemon with an unlocked login keyring under a temporary home.
Nothing of the machine's own session is touched.

    with SecretService() as ss:
        env = ss.env   # DBUS_SESSION_BUS_ADDRESS, HOME, XDG_* for the program
"""
import os
import signal
import subprocess
import tempfile
import time


class SecretService:
    def __init__(self, home=None):
        self._own = None if home else tempfile.TemporaryDirectory(prefix="fennick-secrets-")
        self.home = home or self._own.name
        self.bus = None
        self.keyring = None

    def __enter__(self):
        runtime = os.path.join(self.home, ".run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        sock = os.path.join(runtime, "bus")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + sock],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not os.path.exists(sock):
            if self.bus.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the private D-Bus session did not start")
            time.sleep(0.05)
        self.env = {
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + sock,
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
        }
        full = dict(os.environ)
        full.update(self.env)
        # --unlock reads the login keyring's password from standard input and creates it unlocked
        self.keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                        env=full, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.keyring.stdin.write(b"fennick-test\n")
        self.keyring.stdin.close()
        # ready once the daemon owns its name on the bus
        while True:
            probe = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                    "string:org.freedesktop.secrets"], env=full, capture_output=True)
            if b"boolean true" in probe.stdout:
                break
            if self.keyring.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("gnome-keyring-daemon did not take the Secret Service name")
            time.sleep(0.1)
        return self

    def __exit__(self, *exc):
        for p in (self.keyring, self.bus):
            if p and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
        if self._own:
            self._own.cleanup()
