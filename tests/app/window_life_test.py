"""The studio window as a user meets it every day, in the real program under
Xvfb: the first size fitted to the screen, the top bar at the minimum size in
both languages, quitting with Ctrl+Q (and by a terminating signal) through the
same shutdown as closing the window, and no process left behind.

Each case runs its own X server and keeps it running past the studio's end:
a session bus started on an X display lives as long as that display, so only
a display that stays shows what the studio left behind."""
import ctypes
import os
import signal
import subprocess
import time
import unittest
import uuid

from fennick_test import TempHome
from studio_page import StudioPage

# Reports the top bar's layout once the page has hydrated and its fonts are in.
TOP_BAR = r"""
try { localStorage.setItem('fennick_ai_permissions_accepted', 'true'); } catch (e) {}
on_load(async function () {
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  for (var i = 0; i < 1200 && !document.querySelector('html[data-hydrated] [data-testid=studio-top-nav]'); i++) await sleep(50);
  await document.fonts.ready;
  var bar = document.querySelector('[data-testid=studio-top-nav] > div');
  var box = function (el) { var r = el.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  var labels = Array.prototype.map.call(document.querySelectorAll('[data-tab]'), function (tab) {
    var label = tab.querySelector('span');
    var style = getComputedStyle(label);
    return { text: label.textContent, height: label.getBoundingClientRect().height,
             line: parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5, button: box(tab) };
  });
  // the bar's own pieces (brand, tabs, buttons) and each button of the right-hand group
  var pieces = Array.prototype.map.call(bar.children, box);
  var buttons = Array.prototype.map.call(bar.lastElementChild.children, box);
  report('layout', { size: [innerWidth, innerHeight], bar: box(bar), labels: labels, pieces: pieces,
                     buttons: buttons, overflow: document.documentElement.scrollWidth > innerWidth,
                     lang: document.documentElement.lang });
});
"""


class _X:
    """Real key presses through the X server's test extension."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise AssertionError("cannot open X display " + display)

    def chord(self, *names):
        codes = [self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(n.encode())) for n in names]
        # No window manager: the key goes to the window under the pointer.
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, 200, 200, 0)
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, c, True, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, c, False, 0)
        self.x11.XFlush(self.dpy)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class _Xvfb:
    def __init__(self, width, height):
        self.size = (width, height)

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(30)


def processes_with(marker):
    """The processes whose environment carries `marker` (everything the
    studio started inherits it)."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if marker.encode() not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                found.append(pid + " " + f.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            continue
    return found


def wait_until(condition, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


class WindowLifeTest(unittest.TestCase):
    def run_window(self, screen, lang, quit):
        """Starts the studio on its own X screen, waits for the top bar's
        layout, quits it with `quit(page, display)` and answers the layout, the
        exit status and the processes left behind."""
        marker = "FENNICK_WINDOW_LIFE_RUN=" + uuid.uuid4().hex
        key, value = marker.split("=")
        with _Xvfb(*screen) as x, TempHome() as home, StudioPage(TOP_BAR) as page:
            env = dict(home.env)
            env.update({"DISPLAY": x.display, key: value, "LANG": lang + ".UTF-8", "LANGUAGE": lang[:2]})
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            env.pop("XDG_RUNTIME_DIR", None)
            page.start(env)
            try:
                layout = wait_until(lambda: page.results.get("layout") or page.proc.poll() is not None, 180)
                self.assertIsInstance(layout, dict, "the top bar was never measured; studio output:\n" + page.stdout)
                quit(page, x.display)
                try:
                    status = page.proc.wait(60)
                except subprocess.TimeoutExpired:
                    self.fail("the studio did not end; studio output:\n" + page.stdout)
                wait_until(lambda: not processes_with(marker), 30)
                return layout, status, processes_with(marker)
            finally:
                page.stop()
                for line in processes_with(marker):  # never leave them to the next test
                    os.kill(int(line.split()[0]), signal.SIGKILL)

    def check_top_bar(self, layout, library):
        self.assertEqual(layout["size"], [1024, 680], layout)
        self.assertFalse(layout["overflow"], layout)
        texts = [l["text"] for l in layout["labels"]]
        self.assertEqual(texts[-1], library)
        for label in layout["labels"]:  # one line each
            self.assertLess(label["height"], 1.5 * label["line"], label)
        bar_left, _, bar_right, _ = layout["bar"]
        for group in (layout["pieces"], layout["buttons"], [l["button"] for l in layout["labels"]]):
            for a, b in zip(group, group[1:]):
                self.assertLessEqual(a[2], b[0] + 0.5, "overlap in %s" % layout)
            for left, _, right, _ in group:
                self.assertGreaterEqual(left, bar_left - 0.5)
                self.assertLessEqual(right, bar_right + 0.5)

    def test_ctrl_q_quits_at_the_minimum_size_in_both_languages(self):
        def ctrl_q(page, display):
            keys = _X(display)
            try:
                keys.chord("Control_L", "q")
            finally:
                keys.close()

        for lang, library in (("vi_VN", "Thư viện"), ("en_US", "Library")):
            with self.subTest(lang=lang):
                layout, status, left = self.run_window((1024, 680), lang, ctrl_q)
                self.check_top_bar(layout, library)
                self.assertEqual(status, 0)
                self.assertEqual(left, [], "processes outlived the studio")

    def test_first_size_fits_the_screen_and_a_terminate_signal_quits_cleanly(self):
        def terminate(page, display):
            page.proc.send_signal(signal.SIGTERM)

        layout, status, left = self.run_window((1440, 900), "en_US", terminate)
        width, height = layout["size"]
        self.assertLessEqual(height, 900)
        self.assertEqual(width, 1440)
        self.assertEqual(status, 0)
        self.assertEqual(left, [], "processes outlived the studio")


if __name__ == "__main__":
    unittest.main()
