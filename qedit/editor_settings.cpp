/*
 * Keeps the editor's preferences in an INI file through a single QSettings object. Setters bring
 * numbers into range before they are stored, and getters do so again on reading, so a file edited
 * by hand cannot hand out an unusable size. Changes to the recent files read the stored list,
 * alter it and write it back whole.
 */
#include "qedit/editor_settings.h"

#include <algorithm>

#include "platform/system.h"

namespace corvane::qedit {
namespace {

const QString kFontSize = QStringLiteral("editor/fontSize");
const QString kTabWidth = QStringLiteral("editor/tabWidth");
const QString kLastFolder = QStringLiteral("files/lastFolder");
const QString kRecentFiles = QStringLiteral("files/recent");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kSplitter = QStringLiteral("window/panes");

}  // namespace

EditorSettings::EditorSettings()
    : settings_(std::make_unique<QSettings>(
          QString::fromStdString(win::configFolder()) + QStringLiteral("/editor.ini"),
          QSettings::IniFormat)) {}

EditorSettings::~EditorSettings() = default;

QString EditorSettings::fileName() const { return settings_->fileName(); }

// All setters write through here; sync() writes the file at once and also takes in changes another
// process made to it.
void EditorSettings::setValue(const QString& key, const QVariant& value) {
  settings_->setValue(key, value);
  settings_->sync();
}

int EditorSettings::fontSize() const {
  int points = settings_->value(kFontSize, kDefaultFontSize).toInt();
  // toInt() gives 0 for text that is no number, so 0 means the default: "abc" gives 10, while 3
  // becomes 6 and 90 becomes 40.
  return points == 0 ? kDefaultFontSize : std::clamp(points, kMinFontSize, kMaxFontSize);
}

void EditorSettings::setFontSize(int points) {
  setValue(kFontSize, std::clamp(points, kMinFontSize, kMaxFontSize));
}

int EditorSettings::tabWidth() const {
  int columns = settings_->value(kTabWidth, kDefaultTabWidth).toInt();
  return columns == 0 ? kDefaultTabWidth : std::clamp(columns, 1, 16);
}

void EditorSettings::setTabWidth(int columns) { setValue(kTabWidth, std::clamp(columns, 1, 16)); }

QString EditorSettings::lastFolder() const { return settings_->value(kLastFolder).toString(); }
void EditorSettings::setLastFolder(const QString& folder) { setValue(kLastFolder, folder); }

QStringList EditorSettings::recentFiles() const {
  QStringList files = settings_->value(kRecentFiles).toStringList();
  files.removeAll(QString());
  // Keeps the first of equal entries, which is the most recent. Cleaning comes before the trimming
  // so that blanks and repeats take no places from real files.
  files.removeDuplicates();
  while (files.size() > kMaxRecentFiles) files.removeLast();
  return files;
}

void EditorSettings::addRecentFile(const QString& path) {
  QStringList files = recentFiles();
  // Removing the path first moves a known file to the front instead of listing it twice: a, b, c
  // with c added gives c, a, b. Paths are compared as exact text.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  setValue(kRecentFiles, files);
}

void EditorSettings::removeRecentFile(const QString& path) {
  QStringList files = recentFiles();
  files.removeAll(path);
  setValue(kRecentFiles, files);
}

QByteArray EditorSettings::windowGeometry() const { return settings_->value(kGeometry).toByteArray(); }
void EditorSettings::setWindowGeometry(const QByteArray& geometry) { setValue(kGeometry, geometry); }
QByteArray EditorSettings::splitterState() const { return settings_->value(kSplitter).toByteArray(); }
void EditorSettings::setSplitterState(const QByteArray& state) { setValue(kSplitter, state); }

}  // namespace corvane::qedit
