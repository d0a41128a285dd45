/*
 * Keeps a fixed array of entries and one selection that points into it. Starting a run closes the
 * files first, then rebuilds the two window entries, so find reaches these by number and freeEntry
 * passes over them. Entries are cleared in place and never move, so pointers to them stay valid
 * while the table lives.
 */
#include "runtime/file_table.h"

namespace corvane::runtime {

FileTable::FileTable() { resetForRun(); }

FileTable::~FileTable() { closeFiles(); }

void FileTable::resetForRun() {
  closeFiles();
  FileEntry& window = entries_[0];
  window = FileEntry{};
  window.used = true;
  window.number = kWindowNumber;
  window.kind = FileEntry::Kind::MainWindow;
  FileEntry& printer = entries_[1];
  printer = FileEntry{};
  printer.used = true;
  printer.number = kPrintTargetNumber;
  printer.kind = FileEntry::Kind::PrintTarget;
  endStatement();
}

bool FileTable::close(FileEntry& e) {
  bool ok = true;
  if (e.stream) ok = std::fclose(e.stream) == 0;
  e = FileEntry{};
  // The selection must not outlive the file; it becomes Failed, not None.
  if (selected_ == &e) select(nullptr);
  return ok;
}

bool FileTable::closeFiles() {
  bool ok = true;
  for (int i = kFirstFile; i < kEntries; ++i) {
    // close stands before the && so that one failure does not keep later files open.
    if (entries_[static_cast<size_t>(i)].used) ok = close(entries_[static_cast<size_t>(i)]) && ok;
  }
  return ok;
}

void FileTable::flushFiles() {
  for (FileEntry& e : entries_) {
    if (e.stream) std::fflush(e.stream);
  }
}

FileEntry* FileTable::find(int16_t number) {
  for (FileEntry& e : entries_) {
    if (e.used && e.number == number) return &e;
  }
  return nullptr;
}

FileEntry* FileTable::freeEntry() {
  for (FileEntry& e : entries_) {
    if (!e.used) return &e;
  }
  return nullptr;
}

void FileTable::beforeRead(FileEntry& e) {
  if (e.stream && e.lastWrite) std::fseek(e.stream, 0, SEEK_CUR);
  e.lastWrite = false;
}

void FileTable::beforeWrite(FileEntry& e) {
  if (e.stream && !e.lastWrite) std::fseek(e.stream, 0, SEEK_CUR);
  e.lastWrite = true;
}

}  // namespace corvane::runtime
