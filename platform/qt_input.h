// What the Qt views share: keys from Qt events to key messages and back,
// and the retiring of widgets. Not exported; only the view files use it.
#pragma once

#include <QKeyEvent>
#include <QWidget>
#include <cstdint>

#include "platform/internal.h"

namespace corvane::win::detail {

// A key press or release as the queue takes it.
struct KeyInput {
  uint16_t message = 0;  // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP
  uint16_t vk = 0;
  uint16_t scan = 0;
  bool repeat = false;
  uint32_t chars = 0;  // as Msg::chars
  uint16_t flags = 0;  // MK_ flags and alt (0x8000)
};
// False for a key the layer has no virtual key for (and that types nothing).
bool keyInputOf(const QKeyEvent& e, bool down, KeyInput* out);
// Queues a key event for hwnd (or the focus window below it).
void queueQtKey(Hwnd hwnd, const QKeyEvent& e, bool down);
// The Qt key of a virtual key (0 when there is none).
int qtKeyOf(uint16_t vk);
Qt::KeyboardModifiers modifiersOf(uint16_t keyFlags);
uint16_t keyFlagsOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
// True while a control's widget is handed a key: an event the widget does
// not take must not travel on to the client area as new input.
bool replayingKey();
void setReplayingKey(bool on);
// The widget of a top-level view that hosts its controls (its client area).
QWidget* hostWidgetOf(WindowView* view);
// Deletes a widget now, or as soon as no control procedure is inside one
// (WidgetCallGuard).
void retireWidget(QWidget* widget);

}  // namespace corvane::win::detail
