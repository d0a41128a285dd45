// Internals shared by the modules of the platform library (not exported).
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/win_defs.h"

namespace corvane::win::detail {

// ---- Handle tables ------------------------------------------------------------
// Hands out 16-bit handles from [first, last], never 0 or 0xFFFF, going round
// the range so that a freed handle is not reused at once.
template <class T>
class HandleTable {
 public:
  HandleTable(uint16_t first, uint16_t last) : first_(first), last_(last), next_(first) {}

  uint16_t add(std::unique_ptr<T> object) {
    const uint32_t span = static_cast<uint32_t>(last_ - first_) + 1;
    for (uint32_t tries = 0; tries < span; ++tries) {
      uint16_t h = next_;
      next_ = next_ == last_ ? first_ : static_cast<uint16_t>(next_ + 1);
      if (objects_.find(h) == objects_.end()) {
        objects_.emplace(h, std::move(object));
        return h;
      }
    }
    return 0;
  }
  // Puts an object under a fixed handle (stock objects).
  void put(uint16_t h, std::unique_ptr<T> object) { objects_[h] = std::move(object); }
  T* get(uint16_t h) const {
    auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second.get();
  }
  std::unique_ptr<T> take(uint16_t h) {
    auto it = objects_.find(h);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }
  size_t size() const { return objects_.size(); }
  std::vector<uint16_t> handles() const {
    std::vector<uint16_t> out;
    out.reserve(objects_.size());
    for (const auto& [h, object] : objects_) out.push_back(h);
    return out;
  }
  void clear() { objects_.clear(); }
  template <class F>
  void forEach(F f) const {
    for (const auto& [h, object] : objects_) f(h, object.get());
  }

 private:
  uint16_t first_;
  uint16_t last_;
  uint16_t next_;
  std::map<uint16_t, std::unique_ptr<T>> objects_;
};

// ---- Windows ------------------------------------------------------------------
struct WindowClassRec {
  std::string name;  // as registered
  uint16_t style = 0;
  WndProc proc = nullptr;
  Hinstance instance = 0;
  uint16_t icon = 0;
  Hcursor cursor = 0;
  Hbrush background = 0;
  int wndExtra = 0;
  std::vector<uint8_t> extra;
  bool builtIn = false;  // a predefined class of the layer (controls, dialogs)
};

struct ScrollBarState {
  int min = 0;
  int max = 0;
  int pos = 0;
  bool shown = false;
};

// The predefined control classes.
enum class ControlKind { Button, Edit, Static, ListBox, ComboBox, ScrollBar };

struct ListItem {
  std::string text;  // Windows-1252
  uint32_t data = 0;
  bool selected = false;  // multiple-selection list boxes
};

// What a control holds besides its window record (its text is the window
// text; its style the window style).
struct ControlState {
  explicit ControlState(ControlKind k) : kind(k) {}
  ControlKind kind;
  int check = 0;        // buttons: 0, 1 checked, 2 indeterminate
  bool pushed = false;  // BM_SETSTATE
  int limit = 0;        // edits and combo boxes: the most characters, 0 = no limit
  int selStart = 0;     // edits: the selection, in characters
  int selEnd = 0;
  bool modified = false;
  std::vector<ListItem> items;  // list boxes and combo boxes
  int current = -1;             // the selected (or caret) item, -1 none
  int top = 0;
  ScrollBarState bar;           // scroll bar controls (always shown)
  Hfont font = 0;               // WM_SETFONT; 0 the widgets' own font
  bool dropped = false;         // combo boxes: the list is shown
};

// What the dialog manager keeps for a dialog window.
struct DialogState {
  DlgProc proc = nullptr;
  bool modal = false;
  bool ended = false;
  int result = 0;
  uint16_t defId = 1;     // IDOK until DM_SETDEFID says otherwise
  Hfont font = 0;         // DS_SETFONT: the controls' font
  int filterCode = 0;     // MSGF_ code of its modal loop (dialog or message box)
  Hwnd focusOnActivate = 0;
};

class WindowView;
class ControlView;

struct WindowRec {
  Hwnd hwnd = 0;
  WindowClassRec* cls = nullptr;
  WndProc proc = nullptr;
  Hwnd parent = 0;
  Hwnd owner = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  std::string title;  // Windows-1252
  Hinstance instance = 0;
  uint16_t id = 0;
  Hmenu menu = 0;
  int menuHeight = 0;  // pixels above the client area taken by the menu bar
  // Window rectangle: screen coordinates for top-level windows, the
  // parent's client coordinates for children.
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool enabled = true;
  bool destroying = false;
  ScrollBarState hbar, vbar;
  QRegion update;  // client coordinates
  bool erasePending = false;
  std::vector<uint8_t> extra;
  std::vector<Hwnd> children;      // z-order, top first (the first created first)
  std::unique_ptr<QImage> image;   // top-level windows: the client area's picture
  WindowView* view = nullptr;      // top-level windows shown by Qt
  uint64_t order = 0;              // creation order (WM_PAINT goes to the oldest first)
  std::unique_ptr<ControlState> control;  // the predefined control classes
  ControlView* controlView = nullptr;     // their widget
  std::unique_ptr<DialogState> dialog;    // windows the dialog manager made
  Hfont font = 0;                         // WM_SETFONT of other windows
  Hmenu systemMenu = 0;
  // What the menu bar shows: drawMenuBar rebuilds it only when these differ
  // from the window's menu and the menus' generation.
  Hmenu shownMenu = 0;
  uint64_t shownMenuGeneration = 0;
};

WindowRec* windowRec(Hwnd hwnd);
void forEachWindow(const std::function<void(WindowRec*)>& f);
// hwnd is ancestor or a child window below it.
bool isDescendant(Hwnd ancestor, Hwnd hwnd);
// The top-level window that holds the picture of hwnd.
WindowRec* rootOf(WindowRec* w);
// Client size of a window (the window less scroll bars and menu bar).
int clientWidth(const WindowRec& w);
int clientHeight(const WindowRec& w);
// Offset of hwnd's client area inside its root's image.
QPoint clientOffsetInRoot(const WindowRec& w);
// The part of the root's image a window may draw on: its client area
// within every parent's, less its visible child windows that draw on the
// picture themselves (controls are widgets and take nothing from it).
QRegion drawableInRoot(const WindowRec& w);
// The deepest visible child window (not a control) of `root` at `p`, a
// point of the root's client area, or root itself; `local` receives the
// point in that window's client coordinates. 0 when that window or a
// parent of it is disabled.
Hwnd windowAtPoint(Hwnd root, QPoint p, QPoint* local);
// Makes a top-level window's picture fit its client area, keeping what it shows.
void fitImage(WindowRec& w);
// WM_SIZE with the window's state and client size: sent, or (from a view)
// delivered when the pump next runs.
void sendSize(WindowRec& w, bool fromView = false);
// After a change of the window's size or of its scroll bars: fit the
// picture, invalidate what became visible and send WM_SIZE.
void clientChanged(Hwnd hwnd, int oldW, int oldH, bool fromView = false);
// The window the mouse is over (the cursor is shown there).
void setMouseWindow(Hwnd hwnd);
// Tells the view that part of the root's image changed (image coordinates).
void imageChanged(WindowRec* root, const QRect& area);
// Shows, hides, enables and places the widgets of the controls below w
// after w itself changed.
void syncDescendantControls(WindowRec* w);
// Qt's focus and the layer's.
void syncQtFocus(Hwnd hwnd);

// ---- What the views report --------------------------------------------------------
// Views never call a window procedure: they change records at once and let
// the messages follow when the program's pump runs next (deliverLater), or
// queue input. So no window procedure runs inside a Qt event, and a widget
// is never deleted under its own feet.
void viewResized(Hwnd hwnd, int width, int height);
void viewMoved(Hwnd hwnd, int x, int y);
void viewStateChanged(Hwnd hwnd, bool minimized, bool maximized);
void viewCloseRequested(Hwnd hwnd);
// Qt gave the widget of hwnd the keyboard focus.
void viewFocused(Hwnd hwnd);
// The desktop made a top-level window the active one.
void viewActivated(Hwnd hwnd);
// A menu item was chosen.
void menuChosen(Hwnd hwnd, uint16_t id);
// Input from the view, in client coordinates of hwnd.
void queueMouse(Hwnd hwnd, uint16_t message, int x, int y, uint16_t keyFlags, Point screen);
void queueKey(Hwnd hwnd, uint16_t message, uint16_t vk, uint16_t scan, bool repeat,
              uint32_t chars, uint16_t keyFlags);
void queueScroll(Hwnd hwnd, uint16_t message, uint16_t code, int pos);
// Mouse moved over hwnd: WM_MOUSEMOVE, with the hit test and WM_SETCURSOR
// sent before the program sees it.
void mouseMovedOver(Hwnd hwnd, int x, int y, uint16_t keyFlags, Point screen);
// A message of the user's doing (a control's notification, a menu
// command) queued with the input, so that it keeps its place among it.
void queueInputMessage(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);
// A message sent when the pump next runs, in order with the others.
void deliverLater(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);
// Sends what deliverLater kept and the hit tests of queued mouse moves;
// does nothing inside a Qt pass.
void deliverPending();
// Drops the queued messages and the timers of a window being destroyed.
void dropQueued(Hwnd hwnd);
// Empties the queue and the timers (shutdown).
void clearQueue();
// Whether anything would come out of the queue at `now` (a tick).
bool messageWaiting(uint32_t now);
// Waits in Qt's event loop until a message may have come or a timer is
// due; false when nothing can ever arrive (no Qt and no timer).
bool waitForMessage();
// Destroys all windows (shutdown).
void destroyAllWindows();

// ---- Controls (controls.cpp) -----------------------------------------------------
// The window procedure of a predefined control class, or null.
// The kind of control a predefined class's procedure makes.
std::optional<ControlKind> controlKindOf(WndProc proc);
// A control's notification to its parent: sent while the control's own
// procedure runs (a key it was given), queued as input when Qt reported it.
void notifyParent(Hwnd control, uint16_t code);
// What the user did to a control's widget.
void controlClicked(Hwnd hwnd, bool doubleClick);
void controlEdited(Hwnd hwnd, const std::string& ansi);
void controlSelectionMoved(Hwnd hwnd, int start, int end);
void controlListChanged(Hwnd hwnd, int current, const std::vector<int>& selected);
void controlListActivated(Hwnd hwnd);
void controlDroppedDown(Hwnd hwnd, bool shown);
void controlScrolled(Hwnd hwnd, uint16_t code, int pos);
// The names a list box's LB_DIR (and dlgDirList) shows for a path (a
// folder, a wildcard pattern, or a folder and a pattern) and DDL_
// attributes, sorted as the file system gives them; nullopt when the folder
// cannot be read. `folder` receives the folder listed (UTF-8, absolute),
// `pattern` the pattern its files were matched against ("*" for a folder
// alone); either may be null.
std::optional<std::vector<std::string>> listDirectory(const std::string& pathAnsi, uint16_t attributes,
                                                      std::string* folder, std::string* pattern);
// The window procedure of dialogs.
LResult dialogWndProc(Hwnd hwnd, uint16_t message, WParam wParam, LParam lParam);

// ---- The dialog manager (dialog.cpp) and message boxes ------------------------------
// The class name of dialogs (the empty class name of a template).
inline constexpr const char* kDialogClass = "#32770";
// Registers the predefined classes (controls, dialogs); the window module
// calls it once before the first class is looked up.
void registerBuiltInClasses();
// Adds a predefined class (registerClass refuses them).
void addBuiltInClass(const WndClass& cls);
// The dialog a window belongs to: itself or its nearest dialog parent; 0 none.
Hwnd dialogOf(Hwnd hwnd);
// Makes a dialog from a parsed template: the window, its controls,
// WM_INITDIALOG and the first focus; 0 on failure. `filterCode` is the
// MSGF_ code of its modal loop.
Hwnd makeDialog(Hinstance instance, const DialogTemplate& t, Hwnd owner, DlgProc proc, LParam initParam,
                bool modal, int filterCode);
// Shows a modal dialog, disables its owner, runs the modal loop until the
// dialog ends, destroys it and returns its result.
int runModalDialog(Hwnd dialog);
// The modal loop itself (modal_loop.cpp): every message of the program,
// through the message-filter hooks and the dialog manager, until the
// dialog ends; -1 when nothing can ever arrive.
int runModalLoop(Hwnd dialog);
// Whether a dialog ended (a window that is no dialog counts as ended).
bool dialogEnded(Hwnd dialog, int* result);
// The dialog manager's keys for a message of `dialog`; true when consumed.
bool handleDialogKeys(Hwnd dialog, Msg* msg);
// The MSGF_ code of a dialog's modal loop.
int filterCodeOf(Hwnd dialog);

// ---- Menus (menu.cpp) -----------------------------------------------------------------
struct MenuItemRec {
  uint16_t flags = 0;   // MF_ flags without the command bits (MF_BYPOSITION ...)
  uint16_t id = 0;      // the command, or 0
  Hmenu popup = 0;      // MF_POPUP
  std::string text;     // Windows-1252, '&' before the mnemonic
};
struct MenuRec {
  bool popup = false;
  std::vector<MenuItemRec> items;
};
const MenuRec* menuRec(Hmenu menu);
// Counts every change of every menu.
uint64_t menuGeneration();
// Builds the window's menu bar when the menu changed (always with `force`)
// and lets the client area follow its height; WM_SIZE is sent when that
// changed and `notify` is set.
void showMenuBar(Hwnd hwnd, bool notify);
// The window's system menu grays SC_CLOSE: the close box does nothing.
bool closeBoxDisabled(const WindowRec& w);
void destroyAllMenus();

// ---- Views (the Qt widgets; created only by createView and createControlView) ---------
class WindowView {
 public:
  virtual ~WindowView() = default;
  virtual void syncGeometry() = 0;     // position, size, scroll bars, menu bar
  virtual void syncVisibility() = 0;   // shown, hidden, minimised, maximised
  virtual void syncTitle() = 0;
  virtual void syncScrollBars() = 0;   // ranges and positions
  virtual void syncEnabled() = 0;
  virtual void imageChanged(const QRect& area) = 0;  // repaint (throttled)
  virtual void syncCursor(uint16_t idcCode) = 0;
  virtual void raise() = 0;
  // Builds the menu bar from the window's menu; returns its height (0 when
  // the window has no menu).
  virtual int rebuildMenuBar() = 0;
  // Alt (mnemonic 0: the first item) or Alt and a mnemonic letter.
  virtual void activateMenuBar(uint8_t mnemonic) = 0;
  virtual void takeFocus() = 0;        // Qt's focus to the client area
};

class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual void syncGeometry() = 0;
  virtual void syncShown() = 0;       // shown when the control and every parent are
  virtual void syncEnabled() = 0;     // enabled when the control and every child-window parent are
  virtual void syncText() = 0;
  virtual void syncState() = 0;       // check state, selection, scroll bar, limit, style
  virtual void syncItems() = 0;       // the whole list
  virtual void itemInserted(int index) = 0;
  virtual void itemRemoved(int index) = 0;
  virtual void syncFont(const QFont* font) = 0;  // null: the widgets' own font
  virtual void takeFocus() = 0;
  // Gives the widget a key message the control's procedure received
  // (WM_KEYDOWN, WM_KEYUP, WM_CHAR) as Qt would have given it.
  virtual void replayKey(uint16_t message, WParam wParam, uint16_t keyFlags) = 0;
  virtual void showDropDown(bool show) = 0;
};

// Creates the view of a top-level window; null when no Qt GUI is running.
WindowView* createView(WindowRec* w);
void destroyView(WindowView* view);
// Creates the widget of a control inside its root's view; null without one.
ControlView* createControlView(WindowRec* w);
void destroyControlView(ControlView* view);
// While a control procedure hands a widget a key, widgets are not deleted
// (deleting them waits until the widget has returned).
class WidgetCallGuard {
 public:
  WidgetCallGuard();
  ~WidgetCallGuard();
  WidgetCallGuard(const WidgetCallGuard&) = delete;
  WidgetCallGuard& operator=(const WidgetCallGuard&) = delete;
};
// The frame interval of the display in milliseconds (at least 4).
int frameIntervalMs();
// The height of a menu bar in pixels (the views' measure).
int menuBarHeight();

// ---- Message flag and Qt passes ---------------------------------------------------
void noteQueued();
void clearQueued();
bool qtRunning();
// True while Qt delivers events (a pass of maybeLetQtIn or waitForEvents).
bool inQtPass();
// Lets Qt's events in when the gate interval has passed (or always).
void maybeLetQtIn(bool force);
// Waits in Qt's event loop for at most `ms` (or until an event came).
void waitForEvents(int ms);
uint32_t tickNow();

// ---- Device contexts and fonts ------------------------------------------------------
// A context for the client area of hwnd clipped to `clip` (client
// coordinates) when given.
Hdc createWindowDC(Hwnd hwnd, const QRegion* clip);
// Forgets contexts of a destroyed window.
void dropWindowDCs(Hwnd hwnd);
// Fills a region of the client area with a brush (erasing the background).
void fillClientRegion(Hwnd hwnd, Hdc hdc, const QRegion& region, Hbrush brush);
// The RGB of a brush handle or of a system colour index + 1 (for the class
// background); false for a null brush.
bool brushColorForErase(Hbrush brush, uint32_t* qrgb);
// The Qt font of a font handle as widgets draw it (screen pixels); false
// for a handle that is not a font.
bool widgetFontOf(Hfont font, QFont* out);
void destroyAllGdi();

// ---- DDE with other programs (dde_link.cpp) ----------------------------------------
// Whether calls of other programs wait to be delivered.
bool ddeCallsWaiting();
// Delivers them (outside Qt passes; deliverPending calls it).
void serveDdeCalls();

// ---- Modules and atoms ----------------------------------------------------------------
void clearModules();
void clearAtoms();
void clearClipboard();

}  // namespace corvane::win::detail
