// Corvane's icon: a blue page with three lines of program text and a green
// run arrow. resources/corvane.svg is the same picture for the desktop.
#pragma once

#include <QIcon>

namespace corvane::qedit {

QIcon applicationIcon();
// The icon drawn at `size` x `size` pixels.
QPixmap applicationPixmap(int size);

}  // namespace corvane::qedit
