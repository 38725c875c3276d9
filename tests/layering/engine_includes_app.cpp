/*
 * Includes an app header; the one function here is only declared.
 */
#include "app/AppController.h"
int probe();
