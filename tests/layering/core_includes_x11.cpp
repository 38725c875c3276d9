/*
 * Includes the Xlib header and declares one function without defining it.
 */
#include <X11/Xlib.h>
int probe();
