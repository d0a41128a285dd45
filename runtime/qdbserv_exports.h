// The exports of qdbserv, bound by number from the library's export table
// (qdbserv/qdbserv.h, QDBEXPORTS). The database statements reach the engine
// only through this table.
#pragma once

#include <string>

#include "qdbserv/qdbserv.h"

namespace corvane::runtime {

// One member per export of qdbserv/export_list.h, named as the export.
struct QdbExports {
#define CORVANE_QDB_MEMBER(number, name, type) type name = nullptr;
  QDB_EXPORT_LIST(CORVANE_QDB_MEMBER)
#undef CORVANE_QDB_MEMBER
};

// Binds every export of the list from the table; false when the table is
// shorter than the list or lacks an entry.
bool bindQdbserv(const QdbExportTable* table, QdbExports* out);

// The shared library, loaded on first use: dlopen with RTLD_LOCAL, bound
// through QDBEXPORTS. Unloading calls WEP; the caller has closed its tables
// and indexes before (WEP closes nothing).
class QdbLibrary {
 public:
  QdbLibrary() = default;
  QdbLibrary(const QdbLibrary&) = delete;
  QdbLibrary& operator=(const QdbLibrary&) = delete;
  ~QdbLibrary();

  // Loads the library at `path`; false with the reason when it cannot be
  // loaded or its export table does not hold every export.
  bool load(const std::string& path, std::string* error);
  const QdbExports& exports() const { return exports_; }
  bool loaded() const { return handle_ != nullptr; }

  // Where the program finds the library: lib/libqdbserv.so beside the
  // program's bin folder, else libqdbserv.so in the program's own folder,
  // else the name alone (the loader's search path).
  static std::string defaultPath();

 private:
  void* handle_ = nullptr;
  QdbExports exports_;
};

}  // namespace corvane::runtime
