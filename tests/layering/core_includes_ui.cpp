/*
 * Includes a ui header and declares one function without defining it.
 */
#include "ui/EditorView.h"
int probe();
