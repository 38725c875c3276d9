/*
 * Includes an engine header, followed by nothing but a function declaration.
 */
#include "engine/MatchEngine.h"
int probe();
