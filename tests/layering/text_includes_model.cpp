/*
 * Includes a model header and adds just one function declaration.
 */
#include "model/Snippet.h"
int probe();
