#!/usr/bin/env python3
"""Types keys on the X display of $DISPLAY through the XTEST extension at a
fixed rate, for the keeping-up benchmark: each key is pressed and released
at its own time on a fixed schedule (not after the previous one plus a
delay, so the rate holds whatever one request costs). Arguments: the rate in
keys per second, then the keys as X key names, `shift+name` with Shift.
Prints the monotonic times (ms) at which the first and the last key were
pressed, as JSON."""
import ctypes
import json
import sys
import time

x11 = ctypes.CDLL('libX11.so.6')
xtst = ctypes.CDLL('libXtst.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the display')


def keycode(name):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    if code == 0:
        sys.exit('no key for ' + name)
    return code


rate = float(sys.argv[1])
keys = [(keycode(k.split('+')[-1]), k.startswith('shift+')) for k in sys.argv[2:]]
shift = keycode('Shift_L')
period = 1.0 / rate
hold = min(0.012, period / 3)

start = time.monotonic() + 0.05
first = last = None
for n, (code, shifted) in enumerate(keys):
    at = start + n * period
    time.sleep(max(0.0, at - time.monotonic()))
    if shifted:
        xtst.XTestFakeKeyEvent(display, shift, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    x11.XFlush(display)
    pressed = time.monotonic()
    if first is None:
        first = pressed
    last = pressed
    time.sleep(hold)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    if shifted:
        xtst.XTestFakeKeyEvent(display, shift, 0, 0)
    x11.XFlush(display)
x11.XSync(display, 0)
print(json.dumps({'first': first * 1000, 'last': last * 1000}))
