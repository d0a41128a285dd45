// corvane-look: the development window and the output window of a running
// program, drawn offscreen side by side as on a desktop and saved as PNG
// (the picture in the README). The program is compiled with line numbers
// and run as F5 runs it; it has two warnings and goes out of range once,
// and the picture is taken while its trace waits at a line.
//
//   corvane-look [OUTPUT.png]       (default development-window.png)
//
// Settings come from an empty temporary folder, so the picture does not
// depend on the user's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/system.h"
#include "platform/user.h"
#include "qedit/qsci.h"
#include "runtime/qwin_exports.h"
#include "shell/development_session.h"

namespace {

using corvane::qedit::DevelopmentWindow;

constexpr const char* kProgram =
    "' A ball that bounces along the floor, lower each time\n"
    "DIM TOPS%(6)\n"
    "BOUNCINESSOFTHEBALL = 0.62\n"
    "PRINT \"Bouncing ball\"\n"
    "X% = 50 : H = 260\n"
    "MOVETO 20, 380\n"
    "LINETO 620, 380\n"
    "FOR B% = 1 TO 7\n"
    "  COLOUR 4, 4\n"
    "  MOVETO X%, 370 - H\n"
    "  ELLIPSE 10, 10, 0, 360\n"
    "  TOPS%(B%) = H\n"
    "  X% = X% + 80\n"
    "  H = H * BOUNCINESSOFTHEBALL\n"
    "NEXT\n"
    "COLOUR 0, 7\n"
    "MOVETO 20, 400\n"
    "TRACE ON\n"
    "PRINT \"Bounces:\"; B% - 1\n"
    "PRINT \"Last height:\"; H\n";
constexpr int kTracedLine = 19;

constexpr int kMargin = 20;
constexpr int kTitle = 26;

// A window as the desktop shows it: a title bar over its picture.
void drawWindow(QPainter& p, QPoint at, const QImage& picture, const QString& title) {
  const QRect bar(at, QSize(picture.width(), kTitle));
  p.fillRect(bar.adjusted(-1, -1, 1, 0), QColor(0x2F, 0x3B, 0x4C));
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(bar.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
  const QPoint inside = at + QPoint(0, kTitle);
  p.fillRect(QRect(inside, picture.size()).adjusted(-1, 0, 1, 1), QColor(0x2F, 0x3B, 0x4C));
  p.drawImage(inside, picture);
}

QImage desktop(const QImage& output, const QString& outputTitle, const QImage& editor,
               const QString& editorTitle) {
  const int width = kMargin + output.width() + kMargin + editor.width() + kMargin;
  const int height = kMargin + kTitle + std::max(output.height(), editor.height()) + kMargin;
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(0xD5, 0xDB, 0xE3));
  QPainter p(&picture);
  drawWindow(p, QPoint(kMargin, kMargin), output, outputTitle);
  drawWindow(p, QPoint(2 * kMargin + output.width(), kMargin), editor, editorTitle);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const QString out = QString::fromLocal8Bit(argc > 1 ? argv[1] : "development-window.png");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir settings, work;
  if (settings.isValid()) setenv("CORVANE_CONFIG", settings.path().toLocal8Bit().constData(), 1);
  QTemporaryDir runtime;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr && runtime.isValid()) {
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  }
  if (!corvane::win::startup(argc, argv) || !work.isValid()) {
    std::fprintf(stderr, "corvane-look: Qt cannot start\n");
    return 1;
  }
  int rc = 1;
  {
    corvane::runtime::QwinLibrary qwin;
    std::string problem;
    if (!qwin.load(corvane::runtime::QwinLibrary::defaultPath(), &problem)) {
      std::fprintf(stderr, "corvane-look: cannot load the window library: %s\n", problem.c_str());
      corvane::win::shutdown();
      return 1;
    }
    const QString file = work.filePath(QStringLiteral("bounce.bas"));
    QFile source(file);
    if (source.open(QIODevice::WriteOnly)) source.write(kProgram);
    source.close();

    corvane::shell::DevelopmentSession session(qwin.exports());
    DevelopmentWindow& window = session.window();
    if (session.start(file.toStdString()) != corvane::shell::Shell::Started::Running) return 1;
    window.resize(760, 560);
    window.action(DevelopmentWindow::Action::LineNumbers)->trigger();

    // The picture, once the trace waits at its line; then the program goes
    // on without trace and Corvane quits.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (!window.isWaitingForTrace() || window.tracedLine() != kTracedLine) return;
      look.stop();
      QApplication::processEvents();
      const QString shot = work.filePath(QStringLiteral("output.png"));
      const corvane::win::Hwnd main = session.shell().mainWindow();
      corvane::win::updateWindow(main);
      if (corvane::win::saveWindowImage(main, shot.toStdString())) {
        const QImage picture =
            desktop(QImage(shot), QStringLiteral("bounce"), window.grab().toImage(),
                    window.windowTitle().remove(QStringLiteral("[*]")));
        rc = picture.save(out) ? 0 : 1;
      }
      if (rc != 0)
        std::fprintf(stderr, "corvane-look: cannot write %s\n", out.toLocal8Bit().constData());
      window.answerTrace(DevelopmentWindow::kContinueAnswer);
      window.close();
    });
    look.start();
    QTimer::singleShot(30000, [&] {
      if (!look.isActive()) return;
      std::fprintf(stderr, "corvane-look: the trace did not come\n");
      session.shell().machine().stopRuns();
      window.close();
    });
    window.run();
    session.messageLoop();
  }
  corvane::win::shutdown();
  return rc;
}
