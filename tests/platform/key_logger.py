#!/usr/bin/python3
"""A window that takes the keyboard focus and prints each key event it receives:
   "press|release KEYSYM STATE" (STATE: the core modifier mask, in hex).
   key_logger.py [INSTANCE CLASS]   sets WM_CLASS, as a terminal emulator's window has it.
   key_logger.py --grab             also grabs the keyboard, as a screen locker does.
Prints "ready" once the focus (or the grab) is its own."""
import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                              ctypes.c_ulong]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XLookupString.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong),
                              ctypes.c_void_p]
x11.XKeysymToString.restype = ctypes.c_char_p
x11.XKeysymToString.argtypes = [ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]


x11.XSetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ClassHint)]

KEY_PRESS, KEY_RELEASE, MAP_NOTIFY = 2, 3, 19
MASKS = (1 << 0) | (1 << 1) | (1 << 17)  # KeyPress, KeyRelease, StructureNotify
STATE_OFFSET = 80  # XKeyEvent.state on LP64

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("key_logger: no display")
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0)
grab = sys.argv[1:] == ["--grab"]
if len(sys.argv) == 3:
    hint = ClassHint(sys.argv[1].encode(), sys.argv[2].encode())
    x11.XSetClassHint(display, window, ctypes.byref(hint))
x11.XSelectInput(display, window, MASKS)
x11.XMapRaised(display, window)
event = ctypes.create_string_buffer(192)
while True:
    x11.XNextEvent(display, event)
    if ctypes.c_int.from_buffer(event).value == MAP_NOTIFY:
        break
x11.XSetInputFocus(display, window, 1, 0)
if grab and x11.XGrabKeyboard(display, window, 1, 1, 1, 0) != 0:
    sys.exit("key_logger: the keyboard cannot be grabbed")
x11.XSync(display, 0)
print("ready", flush=True)
while True:
    x11.XNextEvent(display, event)
    kind = ctypes.c_int.from_buffer(event).value
    if kind not in (KEY_PRESS, KEY_RELEASE):
        continue
    keysym = ctypes.c_ulong(0)
    state = ctypes.c_uint.from_buffer(event, STATE_OFFSET).value
    # The keysym without the modifiers, as shortcuts are matched.
    ctypes.c_uint.from_buffer(event, STATE_OFFSET).value = 0
    x11.XLookupString(event, None, 0, ctypes.byref(keysym), None)
    name = x11.XKeysymToString(keysym.value)
    print("press" if kind == KEY_PRESS else "release", name.decode() if name else hex(keysym.value),
          hex(state), flush=True)
