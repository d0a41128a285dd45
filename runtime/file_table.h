// The ten file entries of a running program. Entry 0 is the main output
// window (file number 255), entry 1 the print target (254); entries 2..9
// hold the files the program opens. PRINT, LPRINT, WRITE, INPUT #, GET and
// PUT work on the entry their statement selects.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

namespace corvane::runtime {

struct FileEntry {
  enum class Kind : uint8_t { File, MainWindow, PrintTarget };

  bool used = false;        // a free entry matches no file number, not even -1
  int16_t number = -1;      // the program's file number
  Kind kind = Kind::File;
  std::FILE* stream = nullptr;
  int64_t length = 0;       // bytes, kept up to date by PUT
  uint16_t recordLength = 0;  // bytes per record of a random-access file, else 0
  uint16_t column = 0;      // characters written on the current line
  bool lastWrite = false;   // the stream's last transfer wrote (read-write streams
                            // must seek between reading and writing)

  bool isWindow() const { return kind != Kind::File; }
};

class FileTable {
 public:
  static constexpr int kEntries = 10;
  static constexpr int kFirstFile = 2;
  static constexpr int16_t kWindowNumber = 255;
  static constexpr int16_t kPrintTargetNumber = 254;

  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // Start of a run: every file is closed, the two window entries are as at
  // the start and nothing is selected.
  void resetForRun();
  // Flushes and closes every file and frees its entry (a compile, quit, the
  // end of the process). Returns false when writing a file's last data
  // failed.
  bool closeFiles();
  // Writes what the streams still buffer (after a run, before the process
  // waits for events).
  void flushFiles();
  // Flushes and closes one entry's file and frees the entry, also when that
  // fails (then false).
  bool close(FileEntry& e);

  // The used entry with this number, or null.
  FileEntry* find(int16_t number);
  // The first free entry, or null.
  FileEntry* freeEntry();
  FileEntry& at(int index) { return entries_[static_cast<size_t>(index)]; }

  // The entry a statement works on. A statement that names a file number
  // selects its entry, or nothing when the number is not open; the choice
  // lasts until the statement ends.
  enum class Selection : uint8_t { None, Failed, Entry };
  void select(FileEntry* e) {
    selection_ = e ? Selection::Entry : Selection::Failed;
    selected_ = e;
  }
  void endStatement() {
    selection_ = Selection::None;
    selected_ = nullptr;
  }
  Selection selection() const { return selection_; }
  FileEntry* selected() const { return selected_; }

  // Stream helpers: prepare a read-write stream for a transfer in the
  // other direction.
  static void beforeRead(FileEntry& e);
  static void beforeWrite(FileEntry& e);

 private:
  std::array<FileEntry, kEntries> entries_{};
  Selection selection_ = Selection::None;
  FileEntry* selected_ = nullptr;
};

}  // namespace corvane::runtime
