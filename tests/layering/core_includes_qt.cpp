/*
 * Pulls in QObject from Qt and otherwise only declares a function.
 */
#include <QtCore/QObject>
int probe();
