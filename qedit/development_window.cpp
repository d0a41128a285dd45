/*
 * Runs the editor's window: it holds the program text, sends commands to the shell, and shows what
 * comes back. A compile begins with a command; the shell fetches the text through sourceText and
 * returns its findings through showErrors, which may go on to start the run. Reports live in
 * rows_, with rowRepeats_ parallel to it, and showRows rebuilds the list and the marks from them.
 * A traced line waits in an event loop inside traceLine until an action, a stop or a closing
 * window answers it. The bytes last read or written serve to notice outside changes.
 */
#include "qedit/development_window.h"

#include "qedit/qsci.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/charset.h"
#include "qedit/app_icon.h"
#include "qedit/basic_lexer.h"
#include "qedit/dialogs.h"
#include "qedit/editor_settings.h"
#include "qedit/find_bar.h"

namespace corvane::qedit {
namespace {

// Under this role a list item carries its index into rows_. Items without it cannot be jumped to.
constexpr int kRowRole = Qt::UserRole;
constexpr int kStatusTimeout = 6000;
constexpr int kMaxRunRows = 100;        // distinct reports of one run in the list
constexpr int kOutputLines = 10000;     // lines the output pane keeps
constexpr int kLineNumberMargin = 0;
constexpr int kMarkerMargin = 1;

enum Column { kSeverityColumn, kLineColumn, kColumnColumn, kNumberColumn, kDescriptionColumn };

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The small picture before each row: a yellow triangle for a warning, a red
// disc for an error, a dark red one for a fatal error.
QIcon severityIcon(int severity) {
  if (severity <= 0) return QIcon();
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (severity == 1) {
    QPainterPath triangle;
    triangle.moveTo(8, 1.5);
    triangle.lineTo(15, 14.5);
    triangle.lineTo(1, 14.5);
    triangle.closeSubpath();
    p.setBrush(QColor(0xE8, 0xA3, 0x17));
    p.drawPath(triangle);
    p.setBrush(QColor(0x30, 0x20, 0x00));
    p.drawRect(QRectF(7.2, 5.5, 1.6, 5));
    p.drawRect(QRectF(7.2, 11.5, 1.6, 1.6));
  } else {
    p.setBrush(severity >= 3 ? QColor(0x8B, 0x00, 0x00) : QColor(0xD3, 0x2F, 0x2F));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  }
  return QIcon(pixmap);
}

bool isNameChar(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// The characters to underline for an error at `column` of `line`: the name
// or number there with its suffix, the whole string constant, a two-
// character operator, or one character. At or after the line's end, its
// last character.
std::pair<int, int> tokenAt(const QString& line, int column) {
  // Returns start and length, both in characters. In PRINT LEFT$(A) with column 6 the end moves
  // over LEFT to 10 and takes the $ to 11, giving {6, 5}. A column in the middle of a name
  // underlines from there on, not from the name's start.
  const int n = static_cast<int>(line.size());
  if (n == 0) return {0, 0};
  if (column < 0) column = 0;
  if (column >= n) return {n - 1, 1};
  int end = column + 1;
  QChar c = line[column];
  // A plus or minus belongs to the number only directly after E or D, which is why the loop looks
  // back one character: 1E+5 is taken whole, while in 1+5 it stops at the plus.
  if (c.isDigit()) {
    // A number: digits, point, exponent letter and sign, L and !.
    while (end < n && (isNameChar(line[end]) || line[end] == QLatin1Char('.') || line[end] == QLatin1Char('!') ||
                       ((line[end] == QLatin1Char('+') || line[end] == QLatin1Char('-')) &&
                        QStringLiteral("EeDd").contains(line[end - 1])))) {
      ++end;
    }
  } else if (isNameChar(c)) {
    while (end < n && isNameChar(line[end])) ++end;
    if (end < n && QStringLiteral("%&#$!").contains(line[end])) ++end;
  } else if (c == QLatin1Char('"')) {
    while (end < n && line[end] != QLatin1Char('"')) ++end;
    // Takes in the closing quote. A constant that is not closed ends with the line, and there is
    // no quote to add.
    if (end < n) ++end;
  } else if (end < n && (c == QLatin1Char('<') || c == QLatin1Char('>')) &&
             (line[end] == QLatin1Char('=') || (c == QLatin1Char('<') && line[end] == QLatin1Char('>')))) {
    ++end;
  }
  return {column, end - column};
}

// Where `name` stands on `line` as a whole name (without regard to case),
// or -1.
int findName(const QString& line, const QString& name) {
  // An empty name would match at position 0 of any line, so it is turned away first. A hit inside
  // a longer name is skipped and the search goes on one character later: looking for A in "BA = A"
  // rejects position 1 and returns 5.
  if (name.isEmpty()) return -1;
  for (int from = 0;;) {
    int at = static_cast<int>(line.indexOf(name, from, Qt::CaseInsensitive));
    if (at < 0) return -1;
    int after = at + static_cast<int>(name.size());
    bool startsName = at == 0 || !isNameChar(line[at - 1]);
    bool endsName = after >= line.size() || !isNameChar(line[after]);
    if (startsName && endsName) return at;
    from = at + 1;
  }
}

QString lineWithoutEnd(QsciScintilla* e, int line) {
  // The component returns a line together with its line end; left on, it would count as characters
  // that could be underlined or jumped to.
  QString text = e->text(line);
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

void defaultWait(const std::function<bool()>& done) {
  // The condition is tested before the first wait, so a question already answered returns at once.
  // WaitForMoreEvents sleeps until something happens, so waiting costs no processor time, and the
  // condition is tested again after each batch of events.
  QEventLoop loop;
  while (!done()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

DevelopmentWindow::DevelopmentWindow(QWidget* parent)
    : QMainWindow(parent),
      wait_(defaultWait),
      dialogs_(&standardDialogs()),
      settings_(std::make_unique<EditorSettings>()) {
  // The order of these calls matters. buildActions connects to text_, findBar_ and output_, which
  // buildEditor and buildPanes create; the menus and the tool bar look up actions that must exist
  // by then; and updateTitle and updateRunState at the end write to labels made by buildStatusBar.
  setObjectName(QStringLiteral("DevelopmentWindow"));
  setWindowIcon(applicationIcon());
  buildEditor();
  buildPanes();
  buildActions();
  buildMenus();
  buildToolBar();
  buildStatusBar();

  auto* top = new QWidget(this);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  topLayout->addWidget(text_, 1);
  topLayout->addWidget(findBar_);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(top);
  splitter_->addWidget(panes_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 1);
  splitter_->setChildrenCollapsible(false);
  setCentralWidget(splitter_);

  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { checkFileOnDisk(); });

  // A minimum of our own, set before the window exists: the layout then
  // leaves the window's size hints alone (the offscreen platform warns
  // when they change).
  setMinimumSize(480, 320);
  resize(900, 680);
  // The restored geometry overrides the default size set just before. savedGeometry_ remembers
  // whether Qt accepted the stored value, so a missing or unusable one leaves it unset here.
  if (QByteArray g = settings_->windowGeometry(); !g.isEmpty()) savedGeometry_ = restoreGeometry(g);
  if (QByteArray s = settings_->splitterState(); !s.isEmpty()) splitter_->restoreState(s);
  else splitter_->setSizes({480, 160});

  updateTitle();
  updateRunState();
}

// The window can be destroyed while traceLine is still waiting further up the stack. Answering
// here lets those waits end; traceLine then sees through its QPointer that the window is gone and
// touches no member.
DevelopmentWindow::~DevelopmentWindow() { answerAllWaits(kContinueAnswer); }

// ---- Building ------------------------------------------------------------------

void DevelopmentWindow::buildEditor() {
  text_ = new QsciScintilla(this);
  text_->setObjectName(QStringLiteral("SourceText"));
  // The rest of the class relies on this: textUtf8 and setTextUtf8 exchange the component's raw
  // bytes and take them to be UTF-8.
  text_->setUtf8(true);
  lexer_ = new BasicLexer(text_);
  lexer_->setPointSize(settings_->fontSize());
  text_->setLexer(lexer_);

  text_->setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
  text_->setMarginLineNumbers(kLineNumberMargin, true);
  text_->setMarginType(kMarkerMargin, QsciScintilla::SymbolMargin);
  text_->setMarginWidth(kMarkerMargin, 16);
  text_->setMarginMarkerMask(kLineNumberMargin, 0);
  // kTraceLineMarker is missing from both margin masks on purpose: it is a background marker,
  // which colours the traced line itself and has no symbol to show in a margin.
  text_->setMarginMarkerMask(kMarkerMargin, (1 << kErrorMarker) | (1 << kWarningMarker) | (1 << kTraceMarker));
  text_->setMarginsBackgroundColor(QColor(0xF2, 0xF2, 0xF2));
  text_->setMarginsForegroundColor(QColor(0x80, 0x80, 0x80));

  text_->markerDefine(QsciScintilla::Circle, kErrorMarker);
  text_->setMarkerBackgroundColor(QColor(0xD3, 0x2F, 0x2F), kErrorMarker);
  text_->setMarkerForegroundColor(QColor(0x8B, 0x00, 0x00), kErrorMarker);
  text_->markerDefine(QsciScintilla::Circle, kWarningMarker);
  text_->setMarkerBackgroundColor(QColor(0xE8, 0xA3, 0x17), kWarningMarker);
  text_->setMarkerForegroundColor(QColor(0x9A, 0x6A, 0x00), kWarningMarker);
  text_->markerDefine(QsciScintilla::RightArrow, kTraceMarker);
  text_->setMarkerBackgroundColor(QColor(0x2E, 0x7D, 0x32), kTraceMarker);
  text_->setMarkerForegroundColor(QColor(0x1B, 0x4D, 0x1E), kTraceMarker);
  text_->markerDefine(QsciScintilla::Background, kTraceLineMarker);
  text_->setMarkerBackgroundColor(QColor(0xC8, 0xF0, 0xC8), kTraceLineMarker);

  text_->indicatorDefine(QsciScintilla::SquiggleIndicator, kErrorIndicator);
  text_->setIndicatorForegroundColor(QColor(0xD3, 0x2F, 0x2F), kErrorIndicator);
  text_->indicatorDefine(QsciScintilla::SquiggleIndicator, kWarningIndicator);
  text_->setIndicatorForegroundColor(QColor(0xE0, 0x90, 0x00), kWarningIndicator);

  text_->setCaretLineVisible(true);
  text_->setCaretLineBackgroundColor(QColor(0xEE, 0xF3, 0xFB));
  text_->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  text_->setMatchedBraceBackgroundColor(QColor(0xC6, 0xE2, 0xFF));
  text_->setUnmatchedBraceForegroundColor(QColor(0xD3, 0x2F, 0x2F));
  text_->setAutoIndent(true);
  text_->setIndentationsUseTabs(false);
  text_->setTabWidth(settings_->tabWidth());
  text_->setIndentationWidth(0);  // indent by the tab width
  text_->setEolMode(QsciScintilla::EolUnix);
  text_->setScrollWidth(1);  // a horizontal scroll bar only for lines that need it
  text_->setScrollWidthTracking(true);

  // Each change counts up, an undo included. sourceText stores the count in compiledRevision_, so
  // a later edit can be told from the text that was handed to the compiler without comparing
  // texts.
  connect(text_, &QsciScintilla::textChanged, this, [this] { ++textRevision_; });
  connect(text_, &QsciScintilla::modificationChanged, this, [this] { updateTitle(); });
  connect(text_, &QsciScintilla::linesChanged, this, [this] { updateLineNumberMargin(); });
  connect(text_, &QsciScintilla::cursorPositionChanged, this, &DevelopmentWindow::updatePosition);
  // Ctrl+wheel and the editor's own zoom keys change the font size, which
  // is kept in the settings, instead of a zoom level that is not.
  connect(text_, &QsciScintillaBase::SCN_ZOOM, this, [this] {
    int zoom = static_cast<int>(text_->SendScintilla(QsciScintilla::SCI_GETZOOM));
    // Setting the zoom back to 0 below raises this notification again; the second one arrives with
    // zoom 0 and ends here. With font size 10 and one step of zoom, the zoom returns to 0 and the
    // font becomes 11.
    if (zoom == 0) return;
    text_->SendScintilla(QsciScintilla::SCI_SETZOOM, 0UL);
    setFontSize(fontSize() + zoom);
  });
  // linesChanged reports later changes only, so the first width is set by hand.
  updateLineNumberMargin();

  findBar_ = new FindBar(text_, this);
  connect(findBar_, &FindBar::message, this, [this](const QString& m) { statusBar()->showMessage(m, kStatusTimeout); });
}

void DevelopmentWindow::buildPanes() {
  errorList_ = new QTreeWidget(this);
  errorList_->setObjectName(QStringLiteral("ErrorList"));
  errorList_->setColumnCount(5);
  errorList_->setHeaderLabels({QString(), QStringLiteral("Line"), QStringLiteral("Column"),
                               QStringLiteral("Number"), QStringLiteral("Description")});
  errorList_->setRootIsDecorated(false);
  errorList_->setUniformRowHeights(true);
  errorList_->setAllColumnsShowFocus(true);
  errorList_->header()->setStretchLastSection(true);
  errorList_->header()->setSectionResizeMode(kSeverityColumn, QHeaderView::Fixed);
  errorList_->setColumnWidth(kSeverityColumn, 26);
  errorList_->setColumnWidth(kLineColumn, 52);
  errorList_->setColumnWidth(kColumnColumn, 60);
  errorList_->setColumnWidth(kNumberColumn, 64);
  auto go = [this](QTreeWidgetItem* item) {
    // The "no errors" item and rows that point at no line carry no index, so a click on them finds
    // an invalid value and does nothing.
    QVariant row = item ? item->data(0, kRowRole) : QVariant();
    if (row.isValid()) goToRow(row.toULongLong());
  };
  connect(errorList_, &QTreeWidget::itemClicked, this, go);
  connect(errorList_, &QTreeWidget::itemActivated, this, go);

  output_ = new QPlainTextEdit(this);
  output_->setObjectName(QStringLiteral("Output"));
  output_->setReadOnly(true);
  output_->setMaximumBlockCount(kOutputLines);
  output_->setPlaceholderText(QStringLiteral("Texts the program hands to the editor (EDITOR statement) appear here."));
  QFont mono(QStringLiteral("Liberation Mono"));
  mono.setStyleHint(QFont::Monospace);
  output_->setFont(mono);

  panes_ = new QTabWidget(this);
  panes_->setDocumentMode(true);
  panes_->addTab(errorList_, QStringLiteral("Errors"));
  panes_->addTab(output_, QStringLiteral("Output"));
}

QAction* DevelopmentWindow::makeAction(Action id, const QString& text, const QKeySequence& keys,
                                       void (DevelopmentWindow::*slot)()) {
  auto* a = new QAction(text, this);
  if (!keys.isEmpty()) {
    a->setShortcut(keys);
    // The tool tip drops the menu's mnemonic mark and dots: "&Open..." with Ctrl+O becomes "Open
    // (Ctrl+O)".
    a->setToolTip(QStringLiteral("%1 (%2)").arg(QString(text).remove(QStringLiteral("...")).remove(QLatin1Char('&')),
                                                keys.toString(QKeySequence::NativeText)));
  }
  // A null slot means that the caller connects the action itself, to a lambda or to another
  // object's slot. Passing a slot and connecting as well would run the command twice.
  if (slot) connect(a, &QAction::triggered, this, slot);
  addAction(a);  // the keys work wherever the focus is in the window
  auto index = static_cast<size_t>(id);
  // The vector grows to fit the id, so actions may be made in any order; gaps hold null until
  // their action is made.
  if (actions_.size() <= index) actions_.resize(index + 1, nullptr);
  actions_[index] = a;
  return a;
}

// at() throws for an id beyond the last one made, and an id in a gap gives null, so an action must
// have been made before it is looked up.
QAction* DevelopmentWindow::action(Action a) const { return actions_.at(static_cast<size_t>(a)); }

void DevelopmentWindow::buildActions() {
  QStyle* s = style();
  using D = DevelopmentWindow;
  makeAction(Action::New, QStringLiteral("&New"), QKeySequence::New, nullptr)->setIcon(s->standardIcon(QStyle::SP_FileIcon));
  connect(action(Action::New), &QAction::triggered, this, [this] { newFile(); });
  makeAction(Action::Open, QStringLiteral("&Open..."), QKeySequence::Open, nullptr)
      ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
  connect(action(Action::Open), &QAction::triggered, this, [this] { openWithDialog(); });
  makeAction(Action::Save, QStringLiteral("&Save"), QKeySequence::Save, nullptr)
      ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
  connect(action(Action::Save), &QAction::triggered, this, [this] { save(); });
  makeAction(Action::SaveAs, QStringLiteral("Save &As..."), QKeySequence(QStringLiteral("Ctrl+Shift+S")), nullptr);
  connect(action(Action::SaveAs), &QAction::triggered, this, [this] { saveAs(); });
  makeAction(Action::Quit, QStringLiteral("&Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), nullptr);
  // Quitting goes through close(), so closeEvent asks about unsaved changes and sends the quit
  // command in one place.
  connect(action(Action::Quit), &QAction::triggered, this, [this] { close(); });

  makeAction(Action::Undo, QStringLiteral("&Undo"), QKeySequence::Undo, nullptr);
  connect(action(Action::Undo), &QAction::triggered, text_, &QsciScintilla::undo);
  makeAction(Action::Redo, QStringLiteral("&Redo"), QKeySequence::Redo, nullptr);
  connect(action(Action::Redo), &QAction::triggered, text_, &QsciScintilla::redo);
  makeAction(Action::Cut, QStringLiteral("Cu&t"), QKeySequence::Cut, nullptr);
  connect(action(Action::Cut), &QAction::triggered, text_, &QsciScintilla::cut);
  makeAction(Action::Copy, QStringLiteral("&Copy"), QKeySequence::Copy, nullptr);
  connect(action(Action::Copy), &QAction::triggered, text_, &QsciScintilla::copy);
  makeAction(Action::Paste, QStringLiteral("&Paste"), QKeySequence::Paste, nullptr);
  connect(action(Action::Paste), &QAction::triggered, text_, &QsciScintilla::paste);
  makeAction(Action::SelectAll, QStringLiteral("Select &All"), QKeySequence::SelectAll, nullptr);
  connect(action(Action::SelectAll), &QAction::triggered, this, [this] { text_->selectAll(true); });
  makeAction(Action::Find, QStringLiteral("&Find..."), QKeySequence::Find, nullptr);
  connect(action(Action::Find), &QAction::triggered, findBar_, &FindBar::showFind);
  makeAction(Action::FindNext, QStringLiteral("Find &Next"), QKeySequence(QStringLiteral("F3")), nullptr);
  connect(action(Action::FindNext), &QAction::triggered, findBar_, &FindBar::findNext);
  makeAction(Action::FindPrevious, QStringLiteral("Find Pre&vious"), QKeySequence(QStringLiteral("Shift+F3")), nullptr);
  connect(action(Action::FindPrevious), &QAction::triggered, findBar_, &FindBar::findPrevious);
  makeAction(Action::Replace, QStringLiteral("R&eplace..."), QKeySequence(QStringLiteral("Ctrl+H")), nullptr);
  connect(action(Action::Replace), &QAction::triggered, findBar_, &FindBar::showReplace);
  makeAction(Action::GoToLine, QStringLiteral("&Go to Line..."), QKeySequence(QStringLiteral("Ctrl+G")), &D::goToLine);

  makeAction(Action::ZoomIn, QStringLiteral("Zoom &In"), QKeySequence(QStringLiteral("Ctrl++")), nullptr);
  connect(action(Action::ZoomIn), &QAction::triggered, this, [this] { setFontSize(fontSize() + 1); });
  makeAction(Action::ZoomOut, QStringLiteral("Zoom &Out"), QKeySequence(QStringLiteral("Ctrl+-")), nullptr);
  connect(action(Action::ZoomOut), &QAction::triggered, this, [this] { setFontSize(fontSize() - 1); });
  makeAction(Action::ZoomReset, QStringLiteral("&Normal Size"), QKeySequence(QStringLiteral("Ctrl+0")), nullptr);
  connect(action(Action::ZoomReset), &QAction::triggered, this,
          [this] { setFontSize(EditorSettings::kDefaultFontSize); });
  makeAction(Action::ClearOutput, QStringLiteral("&Clear Output"), QKeySequence(), nullptr);
  connect(action(Action::ClearOutput), &QAction::triggered, output_, &QPlainTextEdit::clear);

  makeAction(Action::Compile, QStringLiteral("&Compile"), QKeySequence(QStringLiteral("Ctrl+B")), &D::compile)
      ->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
  makeAction(Action::Run, QStringLiteral("&Run"), QKeySequence(QStringLiteral("F5")), &D::run)
      ->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
  makeAction(Action::Stop, QStringLiteral("S&top"), QKeySequence(QStringLiteral("Shift+F5")), &D::stop)
      ->setIcon(s->standardIcon(QStyle::SP_MediaStop));
  makeAction(Action::Step, QStringLiteral("&Step"), QKeySequence(QStringLiteral("F10")), nullptr)
      ->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
  connect(action(Action::Step), &QAction::triggered, this, [this] { answerTrace(kStepAnswer); });
  makeAction(Action::Continue, QStringLiteral("Continue &without Trace"), QKeySequence(QStringLiteral("F9")), nullptr)
      ->setIcon(s->standardIcon(QStyle::SP_MediaSeekForward));
  connect(action(Action::Continue), &QAction::triggered, this, [this] { answerTrace(kContinueAnswer); });

  QAction* lines = makeAction(Action::LineNumbers, QStringLiteral("&Line Numbers (for Trace)"), QKeySequence(), nullptr);
  lines->setCheckable(true);
  lines->setStatusTip(QStringLiteral("Compile with line numbers, for TRACE and the reports of bad subscripts"));
  // The command carries no state and the shell toggles its option each time, so exactly one must
  // go out per user action. The triggered signal, unlike toggled, stays silent when code sets the
  // check mark.
  connect(lines, &QAction::triggered, this, [this](bool on) {
    send(kLineNumbersCommand);
    compiledRevision_.reset();  // the code changes: Run compiles again
    statusBar()->showMessage(on ? QStringLiteral("Line numbers on: the next compile adds them")
                                : QStringLiteral("Line numbers off"),
                             kStatusTimeout);
  });
  QAction* dump = makeAction(Action::CodeDump, QStringLiteral("Code &Dump with Next Compile"), QKeySequence(), nullptr);
  dump->setCheckable(true);
  dump->setStatusTip(QStringLiteral("The next compile writes the code dump (.cod) beside the program"));
  // Qt has already flipped the check mark when this runs, so an unchecked action means the dump
  // had been asked for before. The mark is put back and the command is not sent a second time.
  // sourceText clears the mark when a compile takes the text.
  connect(dump, &QAction::triggered, this, [this, dump] {
    // A request cannot be taken back: it holds until the next compile.
    bool already = !dump->isChecked();
    dump->setChecked(true);
    if (!already) send(kCodeDumpCommand);
    statusBar()->showMessage(QStringLiteral("The next compile writes the code dump"), kStatusTimeout);
  });
}

void DevelopmentWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(action(Action::New));
  file->addAction(action(Action::Open));
  recentMenu_ = file->addMenu(QStringLiteral("Open &Recent"));
  connect(recentMenu_, &QMenu::aboutToShow, this, &DevelopmentWindow::rebuildRecentMenu);
  rebuildRecentMenu();
  file->addAction(action(Action::Save));
  file->addAction(action(Action::SaveAs));
  file->addSeparator();
  file->addAction(action(Action::Quit));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  for (Action a : {Action::Undo, Action::Redo}) edit->addAction(action(a));
  edit->addSeparator();
  for (Action a : {Action::Cut, Action::Copy, Action::Paste, Action::SelectAll}) edit->addAction(action(a));
  edit->addSeparator();
  for (Action a : {Action::Find, Action::FindNext, Action::FindPrevious, Action::Replace, Action::GoToLine}) {
    edit->addAction(action(a));
  }

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  for (Action a : {Action::ZoomIn, Action::ZoomOut, Action::ZoomReset}) view->addAction(action(a));
  QMenu* tabs = view->addMenu(QStringLiteral("&Tab Width"));
  tabWidths_ = new QActionGroup(this);
  for (int columns : {2, 4, 8}) {
    QAction* a = tabs->addAction(QString::number(columns));
    a->setCheckable(true);
    a->setData(columns);
    a->setChecked(columns == settings_->tabWidth());
    tabWidths_->addAction(a);
    connect(a, &QAction::triggered, this, [this, columns] { setTabWidth(columns); });
  }
  view->addSeparator();
  view->addAction(action(Action::ClearOutput));

  QMenu* program = menuBar()->addMenu(QStringLiteral("&Program"));
  for (Action a : {Action::Compile, Action::Run, Action::Stop}) program->addAction(action(a));
  program->addSeparator();
  for (Action a : {Action::Step, Action::Continue}) program->addAction(action(a));
  program->addSeparator();
  for (Action a : {Action::LineNumbers, Action::CodeDump}) program->addAction(action(a));
}

void DevelopmentWindow::buildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Commands"));
  bar->setObjectName(QStringLiteral("Commands"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (Action a : {Action::New, Action::Open, Action::Save}) bar->addAction(action(a));
  bar->addSeparator();
  for (Action a : {Action::Compile, Action::Run, Action::Stop}) bar->addAction(action(a));
  bar->addSeparator();
  for (Action a : {Action::Step, Action::Continue}) bar->addAction(action(a));
}

void DevelopmentWindow::buildStatusBar() {
  runLabel_ = new QLabel(this);
  runLabel_->setObjectName(QStringLiteral("RunIndicator"));
  runLabel_->setStyleSheet(QStringLiteral("QLabel { color: #1B5E20; font-weight: bold; padding: 0 6px; }"));
  positionLabel_ = new QLabel(this);
  // Room for a long position is reserved, so the labels in the status bar do not shift while the
  // caret moves.
  positionLabel_->setMinimumWidth(positionLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Line 99999, Column 999")));
  encodingLabel_ = new QLabel(this);
  statusBar()->addPermanentWidget(runLabel_);
  statusBar()->addPermanentWidget(positionLabel_);
  statusBar()->addPermanentWidget(encodingLabel_);
  // The caret has not moved yet, so no signal has filled the label.
  updatePosition(0, 0);
}

// ---- State shown ---------------------------------------------------------------

QString DevelopmentWindow::documentName() const {
  return filePath_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(filePath_).fileName();
}

void DevelopmentWindow::updateTitle() {
  // Qt replaces [*] in a title with its mark for unsaved changes while setWindowModified is true,
  // and with nothing otherwise.
  setWindowTitle(documentName() + QStringLiteral("[*] \u2014 Corvane"));
  setWindowModified(text_->isModified());
  // The modification signal is connected in buildEditor, before the status bar exists, so the
  // label is checked first.
  if (encodingLabel_) encodingLabel_->setText(QString::fromUtf8(encodingName(encoding_).data()));
}

void DevelopmentWindow::updatePosition(int line, int index) {
  positionLabel_->setText(QStringLiteral("Line %1, Column %2").arg(line + 1).arg(index + 1));
}

void DevelopmentWindow::updateLineNumberMargin() {
  int digits = static_cast<int>(QString::number(std::max(text_->lines(), 1)).size());
  // One digit of slack is added, and at least three digits are reserved so that short files keep a
  // steady margin: up to 999 lines give a width of four nines, 1000 lines a width of five. The
  // width is measured from that text, so a new font size needs this call again.
  text_->setMarginWidth(kLineNumberMargin, QString(std::max(digits, 3) + 1, QLatin1Char('9')));
}

void DevelopmentWindow::updateRunState() {
  // A waiting trace takes precedence over plain running in the label. Callers change waits_ or the
  // running state first and call this afterwards, since it works from the current values and
  // stores none of its own.
  bool waiting = !waits_.empty();
  bool runningNow = isRunning();
  action(Action::Stop)->setEnabled(runningNow);
  action(Action::Step)->setEnabled(waiting);
  action(Action::Continue)->setEnabled(waiting);
  if (waiting) {
    runLabel_->setText(QStringLiteral("\u25CF Trace: line %1").arg(tracedLine_));
  } else if (runningNow) {
    runLabel_->setText(QStringLiteral("\u25CF Running"));
  }
  runLabel_->setVisible(runningNow);
}

int DevelopmentWindow::fontSize() const { return lexer_->pointSize(); }
int DevelopmentWindow::tabWidth() const { return text_->tabWidth(); }

void DevelopmentWindow::setFontSize(int points) {
  points = std::clamp(points, EditorSettings::kMinFontSize, EditorSettings::kMaxFontSize);
  // Compared after clamping, so zooming further at either limit writes no setting and shows no
  // message.
  if (points == lexer_->pointSize()) return;
  lexer_->setPointSize(points);
  settings_->setFontSize(points);
  updateLineNumberMargin();
  statusBar()->showMessage(QStringLiteral("Font size %1").arg(points), kStatusTimeout);
}

void DevelopmentWindow::setTabWidth(int columns) {
  text_->setTabWidth(columns);
  settings_->setTabWidth(columns);
  for (QAction* a : tabWidths_->actions()) a->setChecked(a->data().toInt() == text_->tabWidth());
}

// A null function puts the default back, so traceLine can call wait_ without a check. setDialogs
// treats a null pointer the same way.
void DevelopmentWindow::setWaitFunction(WaitFunction wait) { wait_ = wait ? std::move(wait) : defaultWait; }
void DevelopmentWindow::setDialogs(EditorDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &standardDialogs(); }

// ---- Text ------------------------------------------------------------------------

bool DevelopmentWindow::isModified() const { return text_->isModified(); }

std::string DevelopmentWindow::textUtf8() const {
  // The document's own bytes: exact, NUL characters included.
  const auto* p = reinterpret_cast<const char*>(text_->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
  auto n = static_cast<size_t>(text_->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  return std::string(p ? p : "", p ? n : 0);
}

void DevelopmentWindow::setTextUtf8(std::string_view utf8) {
  text_->SendScintilla(QsciScintilla::SCI_CLEARALL);
  // The append call takes a length, so NUL characters go in unharmed, as they come out in
  // textUtf8.
  text_->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
}

void DevelopmentWindow::loadText(const std::string& utf8, bool keepUndo) {
  int line = 0, index = 0;
  text_->getCursorPosition(&line, &index);
  // Clearing and appending are two edits to the component. Without the group, the first undo would
  // take back the append alone and leave an empty text.
  if (keepUndo) text_->beginUndoAction();
  setTextUtf8(utf8);
  if (keepUndo) {
    text_->endUndoAction();
    // The new text may have fewer lines, so the old line number is held within it. The column goes
    // to 0, as the line may have become shorter.
    text_->setCursorPosition(std::min(line, text_->lines() - 1), 0);
  } else {
    // The history of the previous text goes, so undo cannot bring another file's contents into
    // this one.
    text_->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    text_->setCursorPosition(0, 0);
  }
  // Must come after the edits above, which themselves mark the text as modified.
  text_->setModified(false);
}

// ---- Files -------------------------------------------------------------------------

bool DevelopmentWindow::readFile(const QString& path, QByteArray* bytes, QString* reason) const {
  QFileInfo info(path);
  if (info.isDir()) {
    *reason = QStringLiteral("it is a folder");
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *reason = file.errorString();
    return false;
  }
  *bytes = file.readAll();
  // readAll returns what it got when a read fails half-way, so an error is told from a short or
  // empty file only by asking for it. On failure the bytes may be incomplete, and callers use them
  // only when the result is true.
  if (file.error() != QFileDevice::NoError) {
    *reason = file.errorString();
    return false;
  }
  return true;
}

void DevelopmentWindow::watch(const QString& path) {
  // One file at most is watched. The check keeps an empty list from removePaths, which warns about
  // it, and a path that does not exist yet cannot be added.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!path.isEmpty() && QFileInfo::exists(path)) watcher_->addPath(path);
}

void DevelopmentWindow::adoptFile(const QString& path, FileEncoding encoding, std::optional<QByteArray> diskBytes) {
  // The path is stored in absolute form, which openFile and announceFileName depend on when they
  // compare paths. An empty path means an untitled text. Empty diskBytes mean that no copy on disk
  // is known.
  filePath_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  encoding_ = encoding;
  diskBytes_ = std::move(diskBytes);
  watch(filePath_);
  if (!filePath_.isEmpty()) {
    settings_->setLastFolder(QFileInfo(filePath_).absolutePath());
    // A new program that has not been saved stays out of the recent files; its first save comes
    // here again with bytes and adds it.
    if (diskBytes_) settings_->addRecentFile(filePath_);
  }
  updateTitle();
}

void DevelopmentWindow::announceFileName() {
  if (filePath_ == announcedPath_) return;
  // Recorded before the command goes out, because the shell may handle it inside send and come
  // back to this window. Saving again under the same name sends nothing.
  announcedPath_ = filePath_;
  send(kFileNameCommand);
}

void DevelopmentWindow::openAtStart(const QString& path) {
  // The caller supplied this name, so it counts as announced and a successful openFile sends no
  // command. When opening fails, the window falls back to an untitled text; the name then differs
  // from the recorded one, and announceFileName reports it.
  announcedPath_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  if (path.isEmpty()) {
    adoptFile(QString(), FileEncoding::Utf8, std::nullopt);
  } else if (!QFileInfo::exists(path)) {
    // A new program: the first save creates the file.
    loadText(std::string(), false);
    adoptFile(path, FileEncoding::Utf8, std::nullopt);
    statusBar()->showMessage(QStringLiteral("New file %1").arg(QFileInfo(path).fileName()), kStatusTimeout);
  } else if (!openFile(path)) {
    loadText(std::string(), false);
    adoptFile(QString(), FileEncoding::Utf8, std::nullopt);
    announceFileName();
  }
  show();
}

bool DevelopmentWindow::openFile(const QString& path) {
  QByteArray bytes;
  QString reason;
  // Nothing is changed until the file has been read, so a failure leaves the current text in
  // place. This method does not ask about unsaved changes; callers with a text to protect go
  // through maySafelyDiscard first.
  if (!readFile(path, &bytes, &reason)) {
    dialogs_->showProblem(this, QStringLiteral("Cannot open"),
                          QStringLiteral("%1 cannot be opened: %2.").arg(QDir::toNativeSeparators(path), reason));
    return false;
  }
  std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
  FileText file = decodeFile(view);
  // Must be worked out before adoptFile replaces filePath_; afterwards the two would always be
  // equal and another file would keep the old error list.
  const bool sameFile = QFileInfo(path).absoluteFilePath() == filePath_;
  loadText(file.utf8, false);
  // The mode affects line ends typed from now on. Those already in the text were loaded as they
  // stood, so a file that mixes them keeps its mixture.
  switch (firstLineEnd(view)) {
    case LineEnd::Lf: text_->setEolMode(QsciScintilla::EolUnix); break;
    case LineEnd::CrLf: text_->setEolMode(QsciScintilla::EolWindows); break;
    case LineEnd::Cr: text_->setEolMode(QsciScintilla::EolMac); break;
  }
  adoptFile(path, file.encoding, bytes);
  compiledRevision_.reset();
  if (!sameFile) {
    rows_.clear();
    rowRepeats_.clear();
    compiledOnce_ = false;
    showRows(false);
  }
  statusBar()->showMessage(QStringLiteral("Opened %1 (%2)").arg(documentName(), QString::fromUtf8(encodingName(encoding_).data())),
                           kStatusTimeout);
  announceFileName();
  return true;
}

bool DevelopmentWindow::maySafelyDiscard() {
  // True means the caller may replace or close the text. When the user chooses to save, the answer
  // is that of save(), so a cancelled file dialog or a failed write also stops the action and the
  // text is kept.
  if (!isModified()) return true;
  switch (dialogs_->askSaveChanges(this, documentName())) {
    case EditorDialogs::SaveChoice::Save: return save();
    case EditorDialogs::SaveChoice::Discard: return true;
    case EditorDialogs::SaveChoice::Cancel: return false;
  }
  return false;
}

bool DevelopmentWindow::newFile() {
  if (!maySafelyDiscard()) return false;
  loadText(std::string(), false);
  text_->setEolMode(QsciScintilla::EolUnix);
  adoptFile(QString(), FileEncoding::Utf8, std::nullopt);
  compiledRevision_.reset();
  rows_.clear();
  rowRepeats_.clear();
  compiledOnce_ = false;
  showRows(false);
  announceFileName();
  return true;
}

bool DevelopmentWindow::openWithDialog() {
  if (!maySafelyDiscard()) return false;
  QString folder = settings_->lastFolder();
  if (folder.isEmpty()) folder = QDir::currentPath();
  QString path = dialogs_->chooseFileToOpen(this, folder);
  if (path.isEmpty()) return false;
  return openFile(path);
}

void DevelopmentWindow::openRecent(const QString& path) {
  if (!maySafelyDiscard()) return;
  if (!QFileInfo::exists(path)) {
    dialogs_->showProblem(this, QStringLiteral("Cannot open"),
                          QStringLiteral("%1 no longer exists.").arg(QDir::toNativeSeparators(path)));
    settings_->removeRecentFile(path);
    return;
  }
  openFile(path);
}

void DevelopmentWindow::rebuildRecentMenu() {
  recentMenu_->clear();
  const QStringList files = settings_->recentFiles();
  for (const QString& path : files) {
    QAction* a = recentMenu_->addAction(QDir::toNativeSeparators(path));
    // The path is captured by value, because the list it comes from ends with this method while
    // the action stays in the menu.
    connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

bool DevelopmentWindow::save() {
  if (filePath_.isEmpty()) return saveAs();
  return saveTo(filePath_);
}

bool DevelopmentWindow::saveAs() {
  QString suggestion = filePath_;
  if (suggestion.isEmpty()) {
    QString folder = settings_->lastFolder();
    if (folder.isEmpty()) folder = QDir::currentPath();
    suggestion = folder + QStringLiteral("/untitled.bas");
  }
  QString path = dialogs_->chooseFileToSave(this, suggestion);
  if (path.isEmpty()) return false;
  return saveTo(path);
}

bool DevelopmentWindow::saveTo(const QString& path) {
  std::string bytes;
  EncodingProblem problem;
  if (!encodeFile(textUtf8(), encoding_, &bytes, &problem)) {
    int line = static_cast<int>(problem.line) - 1;
    int index = static_cast<int>(problem.column) - 1;
    text_->setSelection(line, index, line, index + 1);
    text_->ensureLineVisible(line);
    QString character = QString::fromUcs4(&problem.character, 1);
    dialogs_->showProblem(
        this, QStringLiteral("Cannot save"),
        QStringLiteral("Line %1, column %2: the character \u201C%3\u201D (U+%4) cannot be saved in %5, the "
                       "encoding of this file. Nothing was saved; replace the character and save again.")
            .arg(problem.line)
            .arg(problem.column)
            .arg(character)
            .arg(static_cast<uint>(problem.character), 4, 16, QLatin1Char('0'))
            .arg(QString::fromUtf8(encodingName(encoding_).data())));
    return false;
  }
  // Written beside the file and renamed over it, so a failed write leaves
  // the old file as it was.
  QSaveFile file(path);
  QByteArray written(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // Each step runs only when the one before it worked, and a write that takes fewer bytes than
  // offered counts as failed. Until commit succeeds, the target file is not touched.
  if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size() || !file.commit()) {
    dialogs_->showProblem(this, QStringLiteral("Cannot save"),
                          QStringLiteral("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), file.errorString()));
    return false;
  }
  text_->setModified(false);
  // Storing the written bytes here, before control returns to the event loop, keeps the window
  // from reacting to its own save: when the watcher reports the change, checkFileOnDisk finds
  // equal bytes and stops. The rename also put a new file at the path, so it is registered with
  // the watcher again.
  adoptFile(path, encoding_, written);
  statusBar()->showMessage(QStringLiteral("Saved %1").arg(documentName()), kStatusTimeout);
  announceFileName();
  return true;
}

void DevelopmentWindow::checkFileOnDisk() {
  // askReload below can run a dialog, and closing that dialog activates this window, which leads
  // back here through changeEvent. checkingDisk_ keeps the same question from opening a second
  // time, so each way out must clear it.
  if (filePath_.isEmpty() || checkingDisk_ || closing_) return;
  checkingDisk_ = true;
  QByteArray bytes;
  QString reason;
  if (!QFileInfo::exists(filePath_) || !readFile(filePath_, &bytes, &reason)) {
    // Gone (or unreadable) for now: the text stays, and saving writes it.
    if (diskBytes_) {
      statusBar()->showMessage(QStringLiteral("%1 is gone from the disk; Save writes it again").arg(documentName()),
                               kStatusTimeout);
    }
    // With the bytes forgotten, the message is not repeated at the next check, and a file that
    // comes back is treated as changed even if its contents are the same.
    diskBytes_.reset();
    checkingDisk_ = false;
    return;
  }
  // Programs that save by renaming a new file over the old one make the watcher drop the path, so
  // it is added again; otherwise only the first such change would be reported.
  if (!watcher_->files().contains(filePath_)) watcher_->addPath(filePath_);
  if (diskBytes_ && bytes == *diskBytes_) {
    checkingDisk_ = false;
    return;
  }
  // A text without unsaved changes is replaced without a question. With such changes the user
  // decides, and a refusal leaves the text and its modified state alone.
  if (!isModified() || dialogs_->askReload(this, documentName())) {
    std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    FileText file = decodeFile(view);
    loadText(file.utf8, true);  // one step of undo brings the old text back
    encoding_ = file.encoding;
    statusBar()->showMessage(QStringLiteral("Reloaded %1: it changed on disk").arg(documentName()), kStatusTimeout);
    updateTitle();
  }
  // Stored after a refusal too; otherwise the same question would return each time the window is
  // activated.
  diskBytes_ = bytes;  // this change has been dealt with
  checkingDisk_ = false;
}

// ---- Commands ----------------------------------------------------------------------

void DevelopmentWindow::send(Command command) {
  if (sink_) sink_(command);
}

bool DevelopmentWindow::refuseWhileRunning() {
  if (!isRunning()) return false;
  statusBar()->showMessage(QStringLiteral("A program is running: stop it first (%1)")
                               .arg(action(Action::Stop)->shortcut().toString(QKeySequence::NativeText)),
                           kStatusTimeout);
  return true;
}

void DevelopmentWindow::compile() {
  if (refuseWhileRunning()) return;
  // Drops the last result, so that an old success or failure is not taken for that of the compile
  // now under way.
  outcome_ = CompileOutcome::None;
  send(kCompileCommand);
}

void DevelopmentWindow::run() {
  if (refuseWhileRunning()) return;
  // Three cases follow. An unchanged text whose compile failed is not run, an unchanged text that
  // compiled is run at once, and a changed text is compiled first.
  if (!needsCompile() && (outcome_ == CompileOutcome::Failed || outcome_ == CompileOutcome::Refused)) {
    statusBar()->showMessage(QStringLiteral("Not run: the program has errors"), kStatusTimeout);
    return;
  }
  if (!needsCompile()) {
    sendRun();
    return;
  }
  // The run follows the compile once its errors are in (showErrors), at
  // once for a shell that compiles as it hears the command, later for one
  // that takes it from its queue; a compile with errors runs nothing.
  outcome_ = CompileOutcome::None;
  // Set before the command is sent, because the shell may compile inside send; showErrors would
  // then look at the flag before this method goes on.
  runAfterCompile_ = true;
  send(kCompileCommand);
}

void DevelopmentWindow::sendRun() {
  // The pending run is used up before the command goes out, so a later compile that the user asks
  // for on its own does not start the program.
  runAfterCompile_ = false;
  send(kRunCommand);
}

void DevelopmentWindow::commandRefused(uint16_t command) {
  // A refused compile brings no errors back, so the run that waited for them is dropped as well;
  // otherwise it would follow some later compile.
  if (command == kCompileCommand) runAfterCompile_ = false;
  statusBar()->showMessage(QStringLiteral("A program is running: the %1 was refused; stop it first (%2)")
                               .arg(command == kCompileCommand ? QStringLiteral("compile") : QStringLiteral("run"),
                                    action(Action::Stop)->shortcut().toString(QKeySequence::NativeText)),
                           kStatusTimeout);
}

void DevelopmentWindow::stop() {
  if (!isRunning()) return;
  // The hook comes first. Answering the waits lets the program go on from its traced line, and by
  // then it must already have been told to stop.
  if (stopHook_) stopHook_();
  answerAllWaits(kContinueAnswer);
  statusBar()->showMessage(QStringLiteral("Stopping the program"), kStatusTimeout);
}

void DevelopmentWindow::answerTrace(int answer) {
  // The answer goes to the innermost wait, the one whose line is marked. The first answer stands,
  // so a second key press before the loop has ended does not replace it.
  if (waits_.empty() || waits_.back()->answer) return;
  waits_.back()->answer = answer;
}

void DevelopmentWindow::answerAllWaits(int answer) {
  // Traces can be nested, and an outer traceLine cannot return before the inner one does.
  // Answering the whole stack lets them return one after another without asking again; waits that
  // have an answer keep it.
  for (TraceWait* w : waits_) {
    if (!w->answer) w->answer = answer;
  }
}

void DevelopmentWindow::setRunning(bool running, RunKind kind) {
  if (running == running_) return;
  running_ = running;
  // The kind given matters only at the start. At the end the remembered value tells what is
  // ending, so a program run that stops reports its end, while a run of another kind starts and
  // ends without that message.
  const bool programRun = running ? kind == RunKind::Program : programRun_;
  programRun_ = running && programRun;
  if (running && programRun) {
    // The reports of the last run make way for this run's.
    for (size_t k = rows_.size(); k-- > 0;) {
      // Walking from the back keeps the indices still to come valid after an erase. Both vectors
      // lose the same index, since row k and its count belong together.
      if (rows_[k].kind == ErrorRow::Kind::BadSubscript) {
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(k));
        rowRepeats_.erase(rowRepeats_.begin() + static_cast<std::ptrdiff_t>(k));
      }
    }
    showRows(false);
  } else {
    clearTraceMark();
    if (programRun) statusBar()->showMessage(QStringLiteral("The run has ended"), kStatusTimeout);
  }
  updateRunState();
}

void DevelopmentWindow::goToLine() {
  int line = 0, index = 0;
  text_->getCursorPosition(&line, &index);
  std::optional<int> target = dialogs_->askLine(this, line + 1, std::max(text_->lines(), 1));
  if (!target) return;
  // The dialog counts lines from 1 and the editor from 0, and the answer is held within the text:
  // 500 in a text of 40 lines goes to index 39.
  int to = std::clamp(*target, 1, std::max(text_->lines(), 1)) - 1;
  text_->setCursorPosition(to, 0);
  text_->ensureLineVisible(to);
  text_->setFocus();
}

// ---- The editor interface's calls ---------------------------------------------------

SourceText DevelopmentWindow::sourceText() {
  EncodingProblem problem;
  // From here on an empty report means a compile without errors. Until the text has first been
  // asked for, showErrors takes it for the list handed over at start-up.
  compiledOnce_ = true;
  if (!textToAnsi(textUtf8(), &ansi_, &problem)) {
    ansi_.clear();
    outcome_ = CompileOutcome::Refused;
    // Tells the next showErrors call to leave this row alone; its block does not describe this
    // text and would wipe out the explanation.
    refusedText_ = true;
    runAfterCompile_ = false;
    rows_ = {encodingRow(problem)};
    rowRepeats_.assign(1, 1);
    showRows(true);
    statusBar()->showMessage(QStringLiteral("Not compiled: line %1 has a character the compiler cannot read")
                                 .arg(problem.line),
                             kStatusTimeout);
    return {false, {}};
  }
  refusedText_ = false;
  // Marks the revision that the compiler receives. An edit made after this point counts
  // textRevision_ on, so the text is known to differ from the compiled one.
  compiledRevision_ = textRevision_;
  action(Action::CodeDump)->setChecked(false);  // the request goes with this compile
  return {true, ansi_};
}

void DevelopmentWindow::showErrors(const compiler::ErrorBlock& block) {
  if (refusedText_) {
    // Nothing was compiled: the report of the refused text stays.
    refusedText_ = false;
    return;
  }
  rows_ = compileRows(block);
  rowRepeats_.assign(rows_.size(), 1);
  int errors = 0, warnings = 0;
  for (const ErrorRow& r : rows_) {
    if (r.kind != ErrorRow::Kind::Compile) continue;
    (r.severity >= 2 ? errors : warnings) += 1;
  }
  // Success is judged by the block's own highest severity and not by the counts, which serve the
  // message. Warnings alone do not stop a run.
  bool failed = block.highestSeverity() >= compiler::kError;
  if (compiledOnce_) outcome_ = failed ? CompileOutcome::Failed : CompileOutcome::Succeeded;
  showRows(!rows_.empty());
  if (!compiledOnce_) return;  // the empty list handed over at start-up
  QString counts = QStringLiteral("%1 error%2, %3 warning%4")
                       .arg(errors)
                       .arg(errors == 1 ? "" : "s")
                       .arg(warnings)
                       .arg(warnings == 1 ? "" : "s");
  QString message = failed ? QStringLiteral("Compile failed: ") + counts
                           : QStringLiteral("Compiled: ") + (rows_.empty() ? QStringLiteral("no errors") : counts);
  // The request is taken and cleared before anything else can happen, so this compile uses it up
  // whether it succeeded or not.
  const bool runNext = runAfterCompile_;
  runAfterCompile_ = false;
  if (runNext && failed) message = QStringLiteral("Not run: the program has errors (%1)").arg(counts);
  statusBar()->showMessage(message, kStatusTimeout);
  // This comes last because the shell may start the program inside the call and reach back into
  // this window. The rows, the outcome and the status text are complete by then.
  if (runNext && !failed) sendRun();
}

int DevelopmentWindow::traceLine(uint16_t line) {
  // A window that is closing can no longer be answered by the user, so the program goes on without
  // trace.
  if (closing_) return kContinueAnswer;
  // The answer comes from this window: bring it forward.
  if (!isVisible()) show();
  activateWindow();
  markTrace(line);
  // The wait lives on this stack frame and waits_ holds its address, so it has to be taken off the
  // list before the method returns, unless the window itself is gone.
  TraceWait wait;
  wait.line = line;
  waits_.push_back(&wait);
  updateRunState();
  statusBar()->showMessage(QStringLiteral("Trace: line %1. Step (%2) or continue without trace (%3)")
                               .arg(line)
                               .arg(action(Action::Step)->shortcut().toString(QKeySequence::NativeText),
                                    action(Action::Continue)->shortcut().toString(QKeySequence::NativeText)));
  // Events are handled inside the wait, and one of them may destroy this window. Past this point
  // members may be used only after the pointer has been checked.
  QPointer<DevelopmentWindow> alive(this);
  wait_([&wait] { return wait.answer.has_value(); });
  // A wait function may return without an answer having been given; going on without trace is then
  // the result, so the program is not held up.
  int answer = wait.answer.value_or(kContinueAnswer);
  if (!alive) return answer;  // the window went while the user decided
  // Removed by address, so this does not depend on the wait being last in the list. No other place
  // removes waits, so the search finds it.
  waits_.erase(std::find(waits_.begin(), waits_.end(), &wait));
  // After a step the mark stays, to avoid flicker before the next traced line moves it; if none
  // follows, the end of the run clears it.
  if (answer != kStepAnswer) clearTraceMark();
  // A handler run traced while an outer trace waited: back to the line
  // that still waits.
  if (!waits_.empty()) markTrace(waits_.back()->line);
  statusBar()->clearMessage();
  updateRunState();
  return answer;
}

void DevelopmentWindow::badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) {
  addRow(badSubscriptRow(line, dimension, subscript));
}

void DevelopmentWindow::handOver(std::string_view ansi) {
  output_->appendPlainText(fromUtf8(charset::utf8FromAnsi(ansi)));
  // Brings the output forward, except while the user is looking at an error list with rows in it,
  // which the program's texts should not push aside.
  if (panes_->currentWidget() != errorList_ || rows_.empty()) panes_->setCurrentWidget(output_);
}

// ---- The error list -------------------------------------------------------------------

void DevelopmentWindow::addRow(ErrorRow row) {
  // A report that repeats (a loop that keeps going out of range) is
  // counted on its row instead of listed again.
  for (size_t k = 0; k < rows_.size(); ++k) {
    const ErrorRow& r = rows_[k];
    // Three reports of the same subscript on one line become a single row ending in "(3 times)";
    // another subscript value changes the description and so gets its own row. Item k of the list
    // belongs to row k, so the text can be updated without rebuilding the list.
    if (r.kind == row.kind && r.line == row.line && r.description == row.description) {
      ++rowRepeats_[k];
      QTreeWidgetItem* item = errorList_->topLevelItem(static_cast<int>(k));
      if (item) {
        item->setText(kDescriptionColumn,
                      fromUtf8(r.description) + QStringLiteral(" (%1 times)").arg(rowRepeats_[k]));
      }
      return;
    }
  }
  int runRows = static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ErrorRow& r) {
    return r.kind == ErrorRow::Kind::BadSubscript;
  }));
  // New reports beyond the limit are dropped, which bounds the work of rebuilding the list in a
  // long loop. Repeats of rows already listed were handled above and are still counted.
  if (runRows >= kMaxRunRows) return;
  rows_.push_back(std::move(row));
  rowRepeats_.push_back(1);
  showRows(true);
}

void DevelopmentWindow::clearErrorMarks() {
  text_->markerDeleteAll(kErrorMarker);
  text_->markerDeleteAll(kWarningMarker);
  int length = static_cast<int>(text_->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  for (int indicator : {kErrorIndicator, kWarningIndicator}) {
    // Scintilla clears the indicator that is current, so each one is selected before its range is
    // cleared.
    text_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(indicator));
    text_->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, static_cast<long>(length));
  }
}

void DevelopmentWindow::markRow(const ErrorRow& row) {
  if (!row.pointsAtLine()) return;
  int line = row.line - 1;
  // The text may have become shorter since the report was made; such a row stays in the list but
  // gets no mark.
  if (line >= text_->lines()) return;
  bool warning = row.severity == 1;
  text_->markerAdd(line, warning ? kWarningMarker : kErrorMarker);
  if (row.kind == ErrorRow::Kind::BadSubscript) return;  // the whole line ran
  QString text = lineWithoutEnd(text_, line);
  std::pair<int, int> range;
  // A name in the report is looked up on the line as it is now, which finds it even when the
  // column no longer fits. The column serves when there is no name or it is not found.
  int at = findName(text, fromUtf8(row.name));
  if (at >= 0) range = {at, static_cast<int>(row.name.size())};
  else range = tokenAt(text, row.column);
  // An empty line has nothing to underline and keeps the margin marker alone.
  if (range.second <= 0) return;
  text_->fillIndicatorRange(line, range.first, line, range.first + range.second,
                            warning ? kWarningIndicator : kErrorIndicator);
}

void DevelopmentWindow::showRows(bool switchToList) {
  // Everything is rebuilt from rows_, so code that changes the rows calls this afterwards. That
  // also keeps the indices stored in the items in step with rows_.
  clearErrorMarks();
  errorList_->clear();
  for (size_t k = 0; k < rows_.size(); ++k) {
    const ErrorRow& r = rows_[k];
    auto* item = new QTreeWidgetItem(errorList_);
    item->setIcon(kSeverityColumn, severityIcon(r.severity));
    item->setText(kLineColumn, fromUtf8(lineText(r)));
    item->setText(kColumnColumn, fromUtf8(columnText(r)));
    item->setText(kNumberColumn, fromUtf8(numberText(r)));
    QString description = fromUtf8(r.description);
    if (k < rowRepeats_.size() && rowRepeats_[k] > 1) description += QStringLiteral(" (%1 times)").arg(rowRepeats_[k]);
    item->setText(kDescriptionColumn, description);
    item->setToolTip(kDescriptionColumn, description);
    for (int c : {kLineColumn, kColumnColumn, kNumberColumn}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    if (r.pointsAtLine()) item->setData(0, kRowRole, QVariant::fromValue<qulonglong>(k));
    markRow(r);
  }
  // Before the first compile the list stays blank, as nothing has been checked yet.
  if (rows_.empty() && compiledOnce_) {
    auto* item = new QTreeWidgetItem(errorList_);
    item->setText(0, QStringLiteral("no errors"));
    item->setFirstColumnSpanned(true);
    item->setFlags(Qt::ItemIsEnabled);
  }
  if (switchToList) panes_->setCurrentWidget(errorList_);
}

void DevelopmentWindow::goToRow(size_t row) {
  if (row >= rows_.size() || !rows_[row].pointsAtLine()) return;
  const ErrorRow& r = rows_[row];
  int line = std::min(r.line, std::max(text_->lines(), 1)) - 1;
  QString text = lineWithoutEnd(text_, line);
  int column = findName(text, fromUtf8(r.name));
  // Edits may have shortened the line, so the reported column is held within its present length,
  // its end included.
  if (column < 0) column = std::clamp(r.column, 0, static_cast<int>(text.size()));
  text_->setCursorPosition(line, column);
  text_->ensureLineVisible(line);
  text_->setFocus();
}

void DevelopmentWindow::markTrace(int line) {
  // The old mark goes first, so one line at most is marked. Clearing also turns the caret line
  // back on, which is why it is hidden after this call and not before.
  clearTraceMark();
  // The current line's background would cover the traced line's.
  text_->setCaretLineVisible(false);
  tracedLine_ = line;
  text_->markerAdd(line - 1, kTraceMarker);
  text_->markerAdd(line - 1, kTraceLineMarker);
  text_->ensureLineVisible(line - 1);
}

void DevelopmentWindow::clearTraceMark() {
  text_->markerDeleteAll(kTraceMarker);
  text_->markerDeleteAll(kTraceLineMarker);
  text_->setCaretLineVisible(true);
  tracedLine_ = 0;
}

// ---- Window events ------------------------------------------------------------------------

void DevelopmentWindow::closeEvent(QCloseEvent* event) {
  // Once agreed, a further close event goes through without asking about the text or saving the
  // layout again.
  if (closing_) {  // the user has already agreed
    event->accept();
    return;
  }
  if (!maySafelyDiscard()) {
    event->ignore();
    return;
  }
  // Set before the waits are answered: the program may go on to another traced line while it winds
  // down, and traceLine must then return at once instead of waiting in a closing window.
  closing_ = true;
  answerAllWaits(kContinueAnswer);
  settings_->setWindowGeometry(saveGeometry());
  settings_->setSplitterState(splitter_->saveState());
  event->accept();
  // Quitting the editor ends the program; the shell hears it once.
  if (!quitSent_) {
    quitSent_ = true;
    send(kQuitCommand);
  }
}

// ActivationChange arrives when the window loses the focus as well as when it gains it, so
// isActiveWindow picks out the return. This check works beside the file watcher and covers changes
// it did not report.
void DevelopmentWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Back in the window after working elsewhere: the file may have changed.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) checkFileOnDisk();
}

}  // namespace corvane::qedit
