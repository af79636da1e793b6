// Creation and destruction of the program's windows, in their fixed order.
#pragma once
#include <QList>

class QWidget;

// Constructs every window once, in the program's order, and sets its global; then runs the
// creation handlers in the same order, so a handler may reach any window object.
void CreateForms();

// Closes every serial port and unbinds its handlers, then deletes the windows, last first.
void DestroyForms();

// The windows that exist, in the order of creation.
QList<QWidget *> FormsInOrder();
