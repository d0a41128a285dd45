/*
 * Carries the editor interface over to one development window, which this object owns and which
 * does the work. Each call is passed on directly; only file names change form, between the
 * interface's byte strings and Qt's strings.
 */
#include "qedit/window_editor.h"

#include <QFile>
#include <QString>

namespace corvane::qedit {

WindowEditor::WindowEditor() : window_(std::make_unique<DevelopmentWindow>()) {}
WindowEditor::~WindowEditor() = default;

bool WindowEditor::open(std::string_view fileName) {
  // The view need not end in a NUL, so its length is passed along. fileName makes the opposite
  // conversion with encodeName.
  window_->openAtStart(QFile::decodeName(QByteArray(fileName.data(), static_cast<qsizetype>(fileName.size()))));
  return true;
}

SourceText WindowEditor::sourceText() { return window_->sourceText(); }

void WindowEditor::showErrors(const compiler::ErrorBlock& block) { window_->showErrors(block); }

std::string WindowEditor::fileName() const { return QFile::encodeName(window_->filePath()).toStdString(); }

int WindowEditor::traceLine(uint16_t line) { return window_->traceLine(line); }

void WindowEditor::badSubscript(uint16_t line, uint16_t dimension, uint16_t subscript) {
  window_->badSubscript(line, dimension, subscript);
}

void WindowEditor::handOver(std::string_view text) { window_->handOver(text); }

void WindowEditor::commandRefused(uint16_t command) { window_->commandRefused(command); }

}  // namespace corvane::qedit
