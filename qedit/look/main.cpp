// qedit-look: the development window with a sample program compiled by the
// real compiler and its error list, drawn offscreen and saved as PNG. With
// --icon, saves Corvane's icon instead (qedit/resources/corvane-SIZE.png).
//
//   qedit-look [OUTPUT.png]              (default qedit-look.png)
//   qedit-look --icon SIZE OUTPUT.png
//
// The settings are read from an empty temporary folder, so the picture does
// not depend on the user's.
#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeWidget>
#include "qedit/qsci.h"
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "compiler/compiler.h"
#include "compiler/driver.h"
#include "platform/system.h"
#include "qedit/app_icon.h"
#include "qedit/window_editor.h"
#include "vm/image.h"

namespace {

constexpr const char* kProgram =
    "' Counts the clicks into the window and the ticks of the timer\n"
    "$l0\n"
    "DIM TIMES%(10), MENUS$(2)\n"
    "CLICKS% = 0 : TICKS% = 0\n"
    "MENUS$(1) = \"&File\"\n"
    "MENU MENUS$\n"
    "PRINT \"Click into the window\"\n"
    "TIMER 500\n"
    "STOP\n"
    "\n"
    "_MOUSE:\n"
    "  CLICKS% = CLICKS% + 1\n"
    "  TIMES%(CLICKS%) = TICKS%\n"
    "  PRINT \"Click \"; CLICKS%; \" after \"; TICKS% \" ticks\"\n"
    "  IF CLICKS% >= 10 THEN GOTO FINISH\n"
    "STOP\n"
    "\n"
    "_TIMER:\n"
    "  TICKS% = TICKS% + 1\n"
    "  TIMER 500\n"
    "STOP\n"
    "\n"
    "_102:\n"
    "  PRINT \"Goodbye \" + 1.5\n"
    "END\n";

int saveIcon(int size, const char* path) {
  if (size < 16 || size > 1024 || !corvane::qedit::applicationPixmap(size).save(QString::fromLocal8Bit(path))) {
    std::fprintf(stderr, "qedit-look: cannot write the icon %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir settings;
  if (settings.isValid()) setenv("CORVANE_CONFIG", settings.path().toLocal8Bit().constData(), 1);
  // Qt wants a private runtime folder; build machines often have none.
  QTemporaryDir runtime;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr && runtime.isValid()) {
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  }
  if (!corvane::win::startup(argc, argv)) {
    std::fprintf(stderr, "qedit-look: Qt cannot start\n");
    return 1;
  }
  int rc = 0;
  if (argc == 4 && std::string(argv[1]) == "--icon") {
    rc = saveIcon(std::atoi(argv[2]), argv[3]);
  } else {
    const char* out = argc > 1 ? argv[1] : "qedit-look.png";
    auto editor = std::make_unique<corvane::qedit::WindowEditor>();
    corvane::qedit::DevelopmentWindow& window = editor->window();
    window.resize(860, 620);
    window.setCommandSink([&](uint16_t command) {
      if (command != corvane::qedit::kCompileCommand) return;
      corvane::SourceText text = editor->sourceText();
      if (!text.ok) return;
      auto image = std::make_unique<corvane::ProgramImage>();
      auto block = std::make_unique<corvane::compiler::ErrorBlock>();
      auto c = std::make_unique<corvane::compiler::Compiler>(*image, *block);
      corvane::compiler::compileProgram(*c, reinterpret_cast<const uint8_t*>(text.text.data()), text.text.size());
      editor->showErrors(*block);
    });
    editor->open("");
    window.setTextUtf8(kProgram);
    window.textEdit()->setModified(true);
    window.compile();
    window.textEdit()->setCursorPosition(13, 45);
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(out))) {
      std::fprintf(stderr, "qedit-look: cannot write %s\n", out);
      rc = 1;
    }
    window.textEdit()->setModified(false);
    window.close();
    editor.reset();
  }
  corvane::win::shutdown();
  return rc;
}
