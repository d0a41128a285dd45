// The development window: the program text in a source editor, the error
// list and the output pane under it, a status bar, and the menus, toolbar
// and keys of the file, edit and program commands.
//
// The window knows nothing of the shell. It sends its commands (compile,
// run, quit, file name changed, code dump, line numbers) to a CommandSink,
// stops a run through a StopHook, and waits for the user during a trace
// through a WaitFunction (commands.h). The shell tells it whether a program
// run executes (setRunning); while one does, Compile and Run are refused
// with a message in the status bar.
//
// Text: the editor holds Unicode; the file keeps the encoding it was
// opened with (file_text.h), and the compiler gets Windows-1252.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qedit/commands.h"
#include "qedit/error_rows.h"
#include "qedit/file_text.h"
#include "shell/editor.h"

class QAction;
class QActionGroup;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace corvane::qedit {

class BasicLexer;
class EditorDialogs;
class EditorSettings;
class FindBar;

class DevelopmentWindow : public QMainWindow {
  Q_OBJECT

 public:
  enum class Action {
    New, Open, Save, SaveAs, Quit,
    Undo, Redo, Cut, Copy, Paste, SelectAll,
    Find, FindNext, FindPrevious, Replace, GoToLine,
    ZoomIn, ZoomOut, ZoomReset, ClearOutput,
    Compile, Run, Stop, Step, Continue, LineNumbers, CodeDump,
  };

  // Markers in the margin and indicators under the text.
  static constexpr int kErrorMarker = 1;
  static constexpr int kWarningMarker = 2;
  static constexpr int kTraceMarker = 3;
  static constexpr int kTraceLineMarker = 4;
  static constexpr int kErrorIndicator = 8;
  static constexpr int kWarningIndicator = 9;

  // The answers of a trace.
  static constexpr int kStepAnswer = 1;
  static constexpr int kContinueAnswer = 0;

  explicit DevelopmentWindow(QWidget* parent = nullptr);
  ~DevelopmentWindow() override;

  // ---- What the application plugs in ---------------------------------------
  void setCommandSink(CommandSink sink) { sink_ = std::move(sink); }
  void setStopHook(StopHook hook) { stopHook_ = std::move(hook); }
  // Null: the default, a QEventLoop that lets Qt's events in.
  void setWaitFunction(WaitFunction wait);
  // Null: Qt's standard dialogs.
  void setDialogs(EditorDialogs* dialogs);
  // The shell says whether a program run executes now: the program's run
  // (started by Run; its end is reported, and it clears the last run's
  // reports), or a handler run started by an event while no run executes.
  enum class RunKind { Program, Handler };
  void setRunning(bool running, RunKind kind = RunKind::Program);
  // The shell refused a compile or run command because a run executes.
  void commandRefused(uint16_t command);
  // A run executes, or the trace waits for the user.
  bool isRunning() const { return running_ || !waits_.empty(); }

  // ---- Files ----------------------------------------------------------------
  // At start-up: the file named on the command line (may be empty, may not
  // exist yet: then the text is empty and the first save creates it).
  // Sends no command: the shell knows the name it passed. A file that
  // cannot be read is reported and the window opens an empty text.
  void openAtStart(const QString& path);
  // Opens `path` without asking about unsaved changes; false (reported)
  // when it cannot be read.
  bool openFile(const QString& path);
  // The user's New, Open, Save and Save As: they ask before changes are
  // lost and report what fails. False when nothing was done.
  bool newFile();
  bool openWithDialog();
  bool save();
  bool saveAs();
  // Saves under `path` in the file's encoding. A character the encoding
  // cannot hold is reported (and selected) before anything is written.
  bool saveTo(const QString& path);
  // Reloads the file when it changed on disk; with unsaved changes only
  // when the user agrees. Runs when the file watcher or a window
  // activation notices a change.
  void checkFileOnDisk();
  // Asks about unsaved changes: true when they were saved or may be lost.
  bool maySafelyDiscard();

  QString filePath() const { return filePath_; }
  FileEncoding encoding() const { return encoding_; }
  bool isModified() const;
  // The text as UTF-8.
  std::string textUtf8() const;
  void setTextUtf8(std::string_view utf8);

  // ---- The calls of the editor interface ------------------------------------
  SourceText sourceText();
  void showErrors(const compiler::ErrorBlock& block);
  int traceLine(uint16_t line);
  void badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript);
  void handOver(std::string_view ansi);

  // ---- Commands ---------------------------------------------------------------
  // What the menu items, buttons and keys do.
  void compile();
  void run();
  void stop();
  void answerTrace(int answer);
  void goToLine();
  // Moves the cursor to a row's line and column and shows it.
  void goToRow(size_t row);
  void setFontSize(int points);
  void setTabWidth(int columns);

  // ---- Parts (for the shell and tests) ----------------------------------------
  QsciScintilla* textEdit() const { return text_; }
  QTreeWidget* errorList() const { return errorList_; }
  QPlainTextEdit* outputPane() const { return output_; }
  QTabWidget* panes() const { return panes_; }
  FindBar* findBar() const { return findBar_; }
  QAction* action(Action a) const;
  QMenu* recentFilesMenu() const { return recentMenu_; }
  const std::vector<ErrorRow>& errorRows() const { return rows_; }
  // The line the trace marks (from 1), 0 when none.
  int tracedLine() const { return tracedLine_; }
  bool isWaitingForTrace() const { return !waits_.empty(); }
  int fontSize() const;
  int tabWidth() const;
  // The window took its size and place from the settings (else the
  // application may place it).
  bool hasSavedGeometry() const { return savedGeometry_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct TraceWait {
    int line = 0;
    std::optional<int> answer;
  };
  enum class CompileOutcome { None, Refused, Failed, Succeeded };

  void buildEditor();
  void buildPanes();
  void buildActions();
  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  QAction* makeAction(Action id, const QString& text, const QKeySequence& keys, void (DevelopmentWindow::*slot)());

  void send(Command command);
  void sendRun();
  bool refuseWhileRunning();
  bool needsCompile() const { return !compiledRevision_ || *compiledRevision_ != textRevision_; }
  void updateTitle();
  void updateRunState();
  void updateLineNumberMargin();
  void updatePosition(int line, int index);
  void loadText(const std::string& utf8, bool keepUndo);
  bool readFile(const QString& path, QByteArray* bytes, QString* reason) const;
  void adoptFile(const QString& path, FileEncoding encoding, std::optional<QByteArray> diskBytes);
  void announceFileName();
  void watch(const QString& path);
  void rebuildRecentMenu();
  void openRecent(const QString& path);
  QString documentName() const;
  void showRows(bool switchToList);
  void markRow(const ErrorRow& row);
  void clearErrorMarks();
  void addRow(ErrorRow row);
  void clearTraceMark();
  void markTrace(int line);
  void answerAllWaits(int answer);

  CommandSink sink_;
  StopHook stopHook_;
  WaitFunction wait_;
  EditorDialogs* dialogs_;
  std::unique_ptr<EditorSettings> settings_;

  QsciScintilla* text_ = nullptr;
  BasicLexer* lexer_ = nullptr;
  FindBar* findBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* panes_ = nullptr;
  QTreeWidget* errorList_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
  QLabel* runLabel_ = nullptr;
  QLabel* positionLabel_ = nullptr;
  QLabel* encodingLabel_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QActionGroup* tabWidths_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  std::vector<QAction*> actions_;

  QString filePath_;       // absolute; empty for a new text
  QString announcedPath_;  // the name the shell last heard of
  FileEncoding encoding_ = FileEncoding::Utf8;
  std::optional<QByteArray> diskBytes_;  // the file as last read or written
  bool checkingDisk_ = false;

  std::string ansi_;  // the text handed to the last compile
  uint64_t textRevision_ = 0;
  std::optional<uint64_t> compiledRevision_;
  CompileOutcome outcome_ = CompileOutcome::None;
  bool refusedText_ = false;  // the last compile's text was refused

  std::vector<ErrorRow> rows_;
  std::vector<int> rowRepeats_;  // how often each run-time row was reported
  bool compiledOnce_ = false;

  bool running_ = false;
  bool programRun_ = false;      // the run executing is the program's (not a handler's)
  bool runAfterCompile_ = false; // Run waits for the compile it asked for
  bool savedGeometry_ = false;
  std::vector<TraceWait*> waits_;
  int tracedLine_ = 0;
  bool closing_ = false;
  bool quitSent_ = false;
};

}  // namespace corvane::qedit
