// The editor's settings, kept with QSettings in editor.ini in the folder of
// win.ini (CORVANE_CONFIG, else XDG_CONFIG_HOME/corvane, else
// ~/.config/corvane). Every change is written at once.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace corvane::qedit {

class EditorSettings {
 public:
  static constexpr int kDefaultFontSize = 10;
  static constexpr int kMinFontSize = 6;
  static constexpr int kMaxFontSize = 40;
  static constexpr int kDefaultTabWidth = 4;
  static constexpr int kMaxRecentFiles = 8;

  // Reads the settings file of the folder as the process finds it now.
  EditorSettings();
  ~EditorSettings();

  // The file the settings live in.
  QString fileName() const;

  // Point size of the text (kMinFontSize .. kMaxFontSize).
  int fontSize() const;
  void setFontSize(int points);
  // Columns of a tab stop (1 .. 16).
  int tabWidth() const;
  void setTabWidth(int columns);
  // The folder the last file was opened from or saved to.
  QString lastFolder() const;
  void setLastFolder(const QString& folder);
  // Most recent first, at most kMaxRecentFiles, no duplicates.
  QStringList recentFiles() const;
  void addRecentFile(const QString& path);
  void removeRecentFile(const QString& path);
  // The window's geometry and the division between text and panes.
  QByteArray windowGeometry() const;
  void setWindowGeometry(const QByteArray& geometry);
  QByteArray splitterState() const;
  void setSplitterState(const QByteArray& state);

 private:
  void setValue(const QString& key, const QVariant& value);
  std::unique_ptr<QSettings> settings_;
};

}  // namespace corvane::qedit
