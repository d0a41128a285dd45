/*
 * Binds the qdbserv shared library at run time and fills a Library with typed function pointers.
 * The search starts beside the running program and then falls back to the dynamic linker. A single
 * symbol, QDBEXPORTS, yields a table of procedures, whose slots are copied by their QDB_ numbers
 * once the table has passed its count check, so a failed load leaves the Library unchanged. On
 * success the handle stays open, since the pointers lead into the loaded library.
 */
#include "tools/corvane-db/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace corvane::tools::db {
namespace {

std::string besideProgram() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length. A program at
  // /opt/x/bin/tool gives /opt/x/bin/../lib/libqdbserv.so.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string exe(path, static_cast<size_t>(n));
  size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return exe.substr(0, slash) + "/../lib/libqdbserv.so";
}

// T is deduced from the slot, so the pointer takes that member's signature. The cast checks
// nothing: number must name the procedure with exactly that signature.
template <typename T>
void bind(T* slot, const QdbExportTable* table, int number) {
  *slot = reinterpret_cast<T>(table->proc[number]);
}

}  // namespace

bool loadLibrary(Library* lib, std::string* error) {
  void* handle = nullptr;
  std::string local = besideProgram();
  if (!local.empty()) handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) handle = dlopen("libqdbserv.so", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = std::string("cannot load libqdbserv.so: ") + (why ? why : "not found");
    return false;
  }
  using ExportsFn = const QdbExportTable* (*)();
  auto exports = reinterpret_cast<ExportsFn>(dlsym(handle, "QDBEXPORTS"));
  const QdbExportTable* table = exports ? exports() : nullptr;
  if (table == nullptr || table->count < QDB_EXPORT_COUNT) {
    *error = "libqdbserv.so has no usable export table";
    return false;
  }
  bind(&lib->icreat, table, QDB_QDBICREAT);
  bind(&lib->creat, table, QDB_QDBCREAT);
  bind(&lib->iopen, table, QDB_QDBIOPEN);
  bind(&lib->open, table, QDB_QDBOPEN);
  bind(&lib->iclose, table, QDB_QDBICLOSE);
  bind(&lib->close, table, QDB_QDBCLOSE);
  bind(&lib->rewind, table, QDB_QDBREWIND);
  bind(&lib->fwd, table, QDB_QDBFWD);
  bind(&lib->nkey, table, QDB_QDBNKEY);
  bind(&lib->pkey, table, QDB_QDBPKEY);
  bind(&lib->tkey, table, QDB_QDBTKEY);
  bind(&lib->putr, table, QDB_QDBPUTR);
  bind(&lib->getr, table, QDB_QDBGETR);
  bind(&lib->del, table, QDB_QDBDELETE);
  bind(&lib->akey, table, QDB_QDBAKEY);
  bind(&lib->rmvkey, table, QDB_QDBRMVKEY);
  bind(&lib->getf, table, QDB_QDBGETF);
  bind(&lib->fname, table, QDB_QDBFNAME);
  bind(&lib->kexpr, table, QDB_QDBKEXPR);
  bind(&lib->atofld, table, QDB_QDBATOFLD);
  bind(&lib->fldtoa, table, QDB_QDBFLDTOA);
  bind(&lib->atokey, table, QDB_QDBATOKEY);
  bind(&lib->keytoa, table, QDB_QDBKEYTOA);
  bind(&lib->size, table, QDB_QDBSIZE);
  bind(&lib->datetokey, table, QDB_QDBDATETOKEY);
  return true;
}

}  // namespace corvane::tools::db
