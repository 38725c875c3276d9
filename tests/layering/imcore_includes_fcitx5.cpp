/*
 * Includes Fcitx 5's input context header and declares a single function.
 */
#include <fcitx/inputcontext.h>
int probe();
