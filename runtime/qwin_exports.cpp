/*
 * Opens qwin's shared library at run time and looks up by name each function of
 * CORVANE_QWIN_CALLS. load() gets the table from the QWINEXPORTS entry point, passes it to
 * bindQwin(), and keeps handle and pointers only when no name is missing. After a successful load
 * the class never closes the library; its destructor only calls WEP.
 */
#include "runtime/qwin_exports.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace corvane::runtime {

// A miss does not stop the binding, so *out can hold null members beside bound ones; check the
// returned list before using it.
std::vector<std::string> bindQwin(const QwinExportTable* table, QwinExports* out) {
  std::vector<std::string> missing;
#define CORVANE_QWIN_BIND(member, name, type)                                   \
  out->member = reinterpret_cast<type>(qwinFindExport(table, #name));          \
  if (!out->member) missing.emplace_back(#name);
  CORVANE_QWIN_CALLS(CORVANE_QWIN_BIND)
#undef CORVANE_QWIN_BIND
  return missing;
}

QwinLibrary::~QwinLibrary() {
  // The library stays mapped: Qt objects it made may still be referred to
  // by the platform layer until the process ends.
  if (handle_ && exports_.wep) exports_.wep(0);
}

bool QwinLibrary::load(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<const QwinExportTable* (*)()>(dlsym(handle, "QWINEXPORTS"));
  if (!entry) {
    *error = path + " has no export table";
    dlclose(handle);
    return false;
  }
  // Bound locally so that exports_ never points into a library closed below.
  QwinExports bound;
  std::vector<std::string> missing = bindQwin(entry(), &bound);
  if (!missing.empty()) {
    *error = path + " lacks the export";
    for (const std::string& name : missing) *error += " " + name;
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  exports_ = bound;
  return true;
}

std::string QwinLibrary::defaultPath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For /opt/x/bin/app this tries /opt/x/lib/libqwin.so, then /opt/x/bin/libqwin.so.
    for (fs::path candidate : {self.parent_path().parent_path() / "lib" / "libqwin.so",
                               self.parent_path() / "libqwin.so"}) {
      if (fs::exists(candidate, ec)) return candidate.string();
    }
  }
  return "libqwin.so";
}

}  // namespace corvane::runtime
