#pragma once
// What a screen reader is told a widget is, where Qt's own answer misleads:
// a plain top-level widget would be a filler rather than the program's
// window, and a flag beside a language name (a second, mouse-only button)
// is a picture that the name's button stands for.
#include <QAccessible>

class QWidget;

namespace tessivor::ui {

// Presents `widget` to the accessibility interface with `role`. Call it
// before anything asks for the widget's accessible interface (in its
// window's constructor): the interface is made once per widget.
void presentAs(QWidget* widget, QAccessible::Role role);

} // namespace tessivor::ui
