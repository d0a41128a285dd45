// The dialog builder inside the library: the dialog table, the dialog
// blocks, the item kinds and the template they are written into.
//
// A program builds a dialog one item at a time into a block of the table
// and then runs it. The block keeps everything of its dialog: the template
// under construction, the items' identifiers, kinds and text limits, the
// scroll state and the window once the dialog runs. Blocks of nested
// dialogs (a dialog's command handler builds and runs another) are
// independent: each dialog window is mapped to its own block.
//
// The current block is the one every item operation (QSETDLGITEM,
// QGETDLGITEM, QSETFOCUS, QSETDLGTITLE) works on: the block last begun,
// the block whose command is being handled while its owner handles it,
// and, when an inner dialog's run ends, again the block that was current
// before the inner one was begun.
//
// Life of a block: begun (kind 0 or 30) -> items added -> run (kind 100):
// the modal loop runs until the dialog ends, then the block is freed.
// KILLDIALOG ends every running dialog (its block is freed when its run
// returns; its later commands are dropped) and frees the blocks begun but
// never run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_defs.h"

namespace qwin {

inline constexpr int kDialogSlots = 6;
inline constexpr int kDialogItems = 100;

// QMAKEDIALOG's commands (the low byte of its type); every other value is
// an item kind.
enum DialogCommand : int {
  kBeginDialog = 0,
  kBeginFramedDialog = 30,
  kRunDialog = 100,
};

// Header styles of the two kinds of dialog.
inline constexpr uint32_t kDialogStyle = corvane::win::WS_POPUP | corvane::win::WS_VISIBLE |
                                         corvane::win::WS_CAPTION | corvane::win::WS_SYSMENU;
inline constexpr uint32_t kFramedDialogStyle =
    corvane::win::WS_POPUP | corvane::win::WS_VISIBLE | corvane::win::WS_DLGFRAME;

// An item kind: its template class code (0x80 button ... 0x85 combo box)
// and its style, which is ORed with WS_CHILD | WS_VISIBLE.
struct ItemKind {
  uint8_t classCode;
  uint32_t style;
};
// Kinds 1-26 as the table gives them; any other kind is a left-aligned
// static text.
ItemKind itemKind(int kind);

// The item kinds whose id becomes the focus item when the block has none.
bool takesFocus(int kind);

struct DialogItem {
  int16_t id = 0;
  int16_t kind = 0;
  int16_t limit = 0;  // EM_LIMITTEXT at start; 0 = none
};

struct DialogBlock {
  uint32_t serial = 0;          // tells blocks apart after a slot is reused
  corvane::win::Hwnd owner = 0;   // receives the commands
  corvane::win::Hwnd window = 0;  // the dialog's window while it runs
  bool open = false;              // begun and not yet run: items may be added
  bool running = false;
  bool ended = false;             // its end was asked for: no more commands
  bool killed = false;            // ended by KILLDIALOG
  int16_t focusItem = 0;          // 0 = none
  // QINPUT's dialog.
  bool inputMode = false;
  char* inputBuffer = nullptr;
  int inputSize = 0;              // bytes read from the edit field, NUL included
  bool inputConfirmed = false;
  std::vector<DialogItem> items;
  int contentHeight = 0;          // dialog units; pixels once the dialog runs
  bool scrolling = false;
  // The template: written while the block is open, read when it runs. No
  // header (a memory failure) means no template: the run fails at once.
  std::vector<uint8_t> tmpl;
  bool hasTemplate = false;
  // Where the dialog goes on screen: the template's position in the
  // owner's client area (dialog units).
  int x = 0, y = 0;
  int scrollPos = 0;              // pixels
  int pageHeight = 0;             // the client height in pixels
  uint32_t previous = 0;          // serial of the block current before this one was begun
};

struct DialogTable {
  std::array<std::unique_ptr<DialogBlock>, kDialogSlots> blocks;
  int current = -1;               // slot of the current block, -1 = none
  int starting = -1;              // slot whose dialog is being made (before WM_INITDIALOG)
  uint32_t nextSerial = 1;
  std::vector<int> running;       // blocks of the running dialogs, the innermost last
  std::vector<corvane::win::Hwnd> modalWindows;  // running dialog windows, the innermost last
  corvane::win::Hhook hook = 0;   // MSGFILTER while a dialog runs
  int hookUsers = 0;
};

DialogTable& dialogTable();
// Frees every block (the library's unload); ends nothing.
void resetDialogs();

// The window a modal dialog of this library is owned by on screen: the
// innermost dialog of the library that is running, so that it is disabled
// while the new one runs, else `owner`.
corvane::win::Hwnd modalOwner(corvane::win::Hwnd owner);
// The file dialog's window joins the stack of running dialogs while it runs.
void pushModalWindow(corvane::win::Hwnd hwnd);
void popModalWindow(corvane::win::Hwnd hwnd);

// The operations of the exports.
int16_t makeDialog(corvane::win::Hwnd owner, int16_t x, int16_t y, int16_t width, int16_t height,
                   int16_t id, int16_t type, const char* text);
corvane::win::LResult dynamicDialogProc(corvane::win::Hwnd hwnd, uint16_t message,
                                        corvane::win::WParam wParam, corvane::win::LParam lParam);
corvane::win::LResult inputDialogProc(corvane::win::Hwnd hwnd, uint16_t message,
                                      corvane::win::WParam wParam, corvane::win::LParam lParam);
int16_t killDialog();
void setDialogTitle(const char* text);
int16_t setDialogItem(int16_t id, int16_t first, int16_t last, int16_t flags, const char* text);
int16_t getDialogItem(int16_t id, char* buffer, int16_t size);
int16_t enableDialogItem(corvane::win::Hwnd dialog, int16_t id, int16_t enable);
int16_t setDialogFocus(int16_t id);
int16_t inputDialog(corvane::win::Hwnd owner, const char* prompt, char* buffer, int16_t size,
                    int16_t length, int16_t x, int16_t y);
corvane::win::LResult messageFilter(int code, corvane::win::WParam wParam, corvane::win::LParam lParam);

}  // namespace qwin
