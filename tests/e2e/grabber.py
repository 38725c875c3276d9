"""Holds the keyboard grabbed, as a screen locker or a password prompt does, and prints the
keysym name of every key press it receives, one per line. Ends on SIGTERM."""
import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]
x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_int, ctypes.c_ulong]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XLookupString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                              ctypes.POINTER(ctypes.c_ulong), ctypes.c_void_p]
x11.XKeysymToString.restype = ctypes.c_char_p
x11.XKeysymToString.argtypes = [ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

KEY_PRESS = 2
MAP_NOTIFY = 19
KEY_PRESS_MASK = 1 << 0
STRUCTURE_NOTIFY_MASK = 1 << 17
GRAB_MODE_ASYNC = 1
GRAB_SUCCESS = 0

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("grabber: no display")
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 300, 100, 0, 0, 0)
x11.XSelectInput(display, window, KEY_PRESS_MASK | STRUCTURE_NOTIFY_MASK)
x11.XMapRaised(display, window)
event = ctypes.create_string_buffer(192)
while True:
    x11.XNextEvent(display, event)
    if ctypes.c_int.from_buffer(event).value == MAP_NOTIFY:
        break
if x11.XGrabKeyboard(display, window, 1, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, 0) != GRAB_SUCCESS:
    sys.exit("grabber: the keyboard cannot be grabbed")
x11.XSync(display, 0)
print("grabbed", flush=True)
while True:
    x11.XNextEvent(display, event)
    if ctypes.c_int.from_buffer(event).value != KEY_PRESS:
        continue
    keysym = ctypes.c_ulong(0)
    x11.XLookupString(event, None, 0, ctypes.byref(keysym), None)
    name = x11.XKeysymToString(keysym.value)
    print(name.decode() if name else hex(keysym.value), flush=True)
