/*
 * Includes a platform/sim header beside the declaration of a single function.
 */
#include "platform/sim/SimMainQueue.h"
int probe();
