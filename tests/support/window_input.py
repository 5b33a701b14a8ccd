"""Window-test helpers for what a script in the page cannot do by itself:
wait for one of its reports while the studio runs, and click as a hand does
(WebKit plays media only after a real user gesture)."""
import ctypes
import time


def wait_for_report(page, name, timeout):
    """The page's report `name` once it has come; fails when the page ends or errs first."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        with page.lock:
            if name in page.results or "__error__" in page.results:
                return page.results.get(name) or {}
        if page.proc.poll() is not None or page.finished.is_set():
            break
        time.sleep(0.1)
    raise AssertionError("no %s report; studio output:\n%s" % (name, page.stdout[-3000:]))


def x_click(x, y):
    """A real pointer click at screen (x, y) through the XTest extension."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("no X display")
    d = ctypes.c_void_p(display)
    try:
        xtst.XTestFakeMotionEvent(d, -1, x, y, 0)
        x11.XFlush(d)
        # the last argument delays the event (ms): a press and release as a hand makes them
        xtst.XTestFakeButtonEvent(d, 1, 1, 30)
        xtst.XTestFakeButtonEvent(d, 1, 0, 80)
        x11.XSync(d, 0)
    finally:
        x11.XCloseDisplay(d)
