/*
 * Opens the database engine's shared library at run time and turns its numbered export table into
 * typed function pointers. load() reaches the table through the QDBEXPORTS symbol, has
 * bindQdbserv() fill a local set of pointers, and stores handle and pointers only when that set is
 * complete. A failed load therefore leaves the object as it was, and the destructor can take a
 * non-null handle to mean that WEP is bound.
 */
#include "runtime/qdbserv_exports.h"

#include <dlfcn.h>

#include <filesystem>

namespace corvane::runtime {

bool bindQdbserv(const QdbExportTable* table, QdbExports* out) {
  if (!table || table->count < QDB_EXPORT_COUNT) return false;
  // Filled apart from *out, so a null entry leaves the caller's pointers untouched.
  QdbExports bound;
  bool complete = true;
#define CORVANE_QDB_BIND(number, name, type)                \
  bound.name = reinterpret_cast<type>(table->proc[number]); \
  complete = complete && bound.name != nullptr;
  QDB_EXPORT_LIST(CORVANE_QDB_BIND)
#undef CORVANE_QDB_BIND
  if (complete) *out = bound;
  return complete;
}

QdbLibrary::~QdbLibrary() {
  if (!handle_) return;
  // WEP is code inside the library, so it has to run before dlclose can unmap it.
  exports_.WEP(0);
  dlclose(handle_);
}

bool QdbLibrary::load(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, which must not be assigned to a std::string.
    const char* why = dlerror();
    *error = why ? why : path + " cannot be loaded";
    return false;
  }
  using TableFn = const QdbExportTable* (*)();
  auto entry = reinterpret_cast<TableFn>(dlsym(handle, "QDBEXPORTS"));
  QdbExports bound;
  if (!entry || !bindQdbserv(entry(), &bound)) {
    *error = path + " has no complete export table";
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  exports_ = bound;
  return true;
}

std::string QdbLibrary::defaultPath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path candidate : {self.parent_path().parent_path() / "lib" / "libqdbserv.so",
                               self.parent_path() / "libqdbserv.so"}) {
      if (fs::exists(candidate, ec)) return candidate.string();
    }
  }
  return "libqdbserv.so";
}

}  // namespace corvane::runtime
