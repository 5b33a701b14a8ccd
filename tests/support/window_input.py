"""Window-test helpers for what a script in the page cannot do by itself:
wait for one of its reports while the studio runs, and click as a hand does
(WebKit plays media only after a real user gesture)."""
import contextlib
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


@contextlib.contextmanager
def _pointer():
    """The X display with the XTest extension, for faking the pointer; closed after."""
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("no X display")
    d = ctypes.c_void_p(display)
    try:
        yield x11, xtst, d
    finally:
        x11.XCloseDisplay(d)


def x_click(x, y):
    """A real pointer click at screen (x, y) through the XTest extension."""
    with _pointer() as (x11, xtst, d):
        xtst.XTestFakeMotionEvent(d, -1, x, y, 0)
        x11.XFlush(d)
        # the last argument delays the event (ms): a press and release as a hand makes them
        xtst.XTestFakeButtonEvent(d, 1, 1, 30)
        xtst.XTestFakeButtonEvent(d, 1, 0, 80)
        x11.XSync(d, 0)


def click_where_asked(page, name, timeout):
    """Clicks at the screen point (x, y) of the page's report `name` once it
    has come; a report without one (the page erred first) is left to the
    caller's check of the results."""
    at = wait_for_report(page, name, timeout)
    if "x" in at:
        x_click(int(round(at["x"])), int(round(at["y"])))


def x_drag(points, step_px=6, pause=0.015):
    """A real pointer drag through the XTest extension: pressed at the first
    point, moved in small steps through the others, released at the last."""
    with _pointer() as (x11, xtst, d):
        def motion(x, y):
            xtst.XTestFakeMotionEvent(d, -1, int(round(x)), int(round(y)), 0)
            x11.XSync(d, 0)
            time.sleep(pause)
        x, y = points[0]
        motion(x, y)
        motion(x, y)
        xtst.XTestFakeButtonEvent(d, 1, 1, 0)
        x11.XSync(d, 0)
        time.sleep(0.1)
        for nx, ny in points[1:]:
            n = max(1, int(max(abs(nx - x), abs(ny - y)) // step_px))
            for k in range(1, n + 1):
                motion(x + (nx - x) * k / n, y + (ny - y) * k / n)
            x, y = nx, ny
        # held still a moment, as a hand stops before letting go
        motion(x, y)
        time.sleep(0.1)
        xtst.XTestFakeButtonEvent(d, 1, 0, 0)
        x11.XSync(d, 0)


def x_type(text, pause=0.02, then=None):
    """Types `text` as a keyboard does through the XTest extension, `pause`
    seconds between keys (Shift held for the characters that need it), then
    presses the key named `then` (an X key name such as "Tab") if given."""
    x11_names = {"@": "at", ".": "period", "-": "minus", "_": "underscore", " ": "space"}
    with _pointer() as (x11, xtst, d):
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        shift = x11.XKeysymToKeycode(d, x11.XStringToKeysym(b"Shift_L"))

        def key(name):
            sym = x11.XStringToKeysym(name.encode())
            code = x11.XKeysymToKeycode(d, ctypes.c_ulong(sym))
            if not code:
                raise AssertionError("no key for %r" % name)
            shifted = x11.XKeycodeToKeysym(d, code, 0) != sym
            if shifted:
                xtst.XTestFakeKeyEvent(d, shift, 1, 0)
            xtst.XTestFakeKeyEvent(d, code, 1, 0)
            xtst.XTestFakeKeyEvent(d, code, 0, 0)
            if shifted:
                xtst.XTestFakeKeyEvent(d, shift, 0, 0)
            x11.XSync(d, 0)
            time.sleep(pause)

        for ch in text:
            key(x11_names.get(ch, ch))
        if then:
            key(then)
