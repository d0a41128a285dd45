// Procedure addresses: finding a function by name in the system modules,
// the two libraries' export tables or another shared library, and calling
// it with a program's arguments.
#include "qwin/procedures.h"

#include <dlfcn.h>
#include <elf.h>
#include <ffi.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "qdbserv/qdbserv.h"
#include "qwin/call_bridge.h"

namespace qwin {

namespace {

namespace fs = std::filesystem;

// Only this many characters of a caller's name are read; a module name longer than kMaxModule is
// refused, not cut.
constexpr size_t kMaxName = 255;
constexpr size_t kMaxModule = 39;
// An address is this base plus an index into the procedure table: the third procedure found gets
// 0x00010002. No valid address is 0, which stands for "not found".
constexpr uint32_t kAddressBase = 0x00010000;
// The order in which a name without a module is searched. These modules are also never looked for
// as shared libraries.
constexpr const char* kSystemModules[] = {"USER", "GDI", "KERNEL", "KEYBOARD"};

using DynamicCall = bool (*)(void* function, std::span<const QwinArgument> args, int32_t* result);

// Carries the type F that is lost when the caller is stored as a plain DynamicCall. The cast back
// is right only if `function` really has the type it was listed with.
template <typename F>
bool callExport(void* function, std::span<const QwinArgument> args, int32_t* result) {
  return callWith(reinterpret_cast<F>(function), args, result);
}

// The caller of an export's type, or null when its parameters cannot come
// from a program.
template <typename F>
constexpr DynamicCall exportCaller() {
  // Decided at compile time, so callExport is not instantiated for a type that cannot be called
  // this way. find() treats the null as no such function.
  if constexpr (Callable<F>::value) {
    return &callExport<F>;
  } else {
    return nullptr;
  }
}

struct ExportEntry {
  const char* name;
  DynamicCall call;
};

// ---- Foreign libraries --------------------------------------------------------------------
struct ForeignLibrary {
  void* handle = nullptr;  // null: it could not be loaded
  // The file the loader actually took; its symbol table is read from there.
  std::string path;
  std::vector<std::string> functions;  // exported function names, read on first need
  bool functionsRead = false;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string_view s) { return corvane::charset::ansiUpper(s); }

// A slash in the name would make dlopen take the result as a path, so only letters, digits and
// underscores pass.
bool isModuleName(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// The folders a versioned library is looked for in: LD_LIBRARY_PATH, the
// C library's folder, then the usual ones.
std::vector<fs::path> libraryFolders() {
  std::vector<fs::path> out;
  if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
    std::string list = env;
    size_t at = 0;
    while (at <= list.size()) {
      const size_t end = list.find(':', at);
      const std::string part = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // Empty parts are skipped: "a::b" gives the folders a and b.
      if (!part.empty()) out.emplace_back(part);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  Dl_info info{};
  // Asks which file holds strlen; this finds the C library's folder on systems that keep libraries
  // in a folder per architecture.
  if (dladdr(reinterpret_cast<void*>(&std::strlen), &info) && info.dli_fname) {
    out.push_back(fs::path(info.dli_fname).parent_path());
  }
  for (const char* f : {"/usr/local/lib", "/usr/lib", "/lib"}) out.emplace_back(f);
  return out;
}

// The highest libNAME.so.N in the folders; empty when there is none.
std::string versionedLibrary(const std::string& file) {
  std::error_code ec;
  // The first folder with a match wins, even if a later one holds a higher version.
  for (const fs::path& folder : libraryFolders()) {
    std::string best;
    // With ec given, a folder that cannot be opened yields an empty loop instead of an exception.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(file + ".", 0) != 0) continue;
      const std::string version = name.substr(file.size() + 1);
      if (version.empty() || !std::isdigit(static_cast<unsigned char>(version[0]))) continue;
      // Compares the leading numbers, not the text, so "10" beats "9". "6" and "6.0.1" count as
      // equal, and the one met first stays.
      if (best.empty() || std::strtol(version.c_str(), nullptr, 10) >
                              std::strtol(best.substr(file.size() + 1).c_str(), nullptr, 10)) {
        best = name;
      }
    }
    if (!best.empty()) return (folder / best).string();
  }
  return {};
}

// The defined function symbols of a shared library file's dynamic symbol
// table (64-bit ELF).
std::vector<std::string> exportedFunctions(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr eh{};
  // The section headers are read as an array of Elf64_Shdr below, so their size in the file must
  // match exactly.
  if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr)) {
    return out;
  }
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  in.seekg(static_cast<std::streamoff>(eh.e_shoff));
  if (!in.read(reinterpret_cast<char*>(sections.data()),
               static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr)))) {
    return out;
  }
  for (const Elf64_Shdr& s : sections) {
    // The sh_link of a dynamic symbol table is the index of the section with its names.
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size() || s.sh_entsize != sizeof(Elf64_Sym)) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    // The extra zero byte ends the last name even if the section itself does not.
    std::vector<char> names(strings.sh_size + 1, '\0');
    std::vector<Elf64_Sym> symbols(s.sh_size / sizeof(Elf64_Sym));
    in.seekg(static_cast<std::streamoff>(strings.sh_offset));
    in.read(names.data(), static_cast<std::streamsize>(strings.sh_size));
    in.seekg(static_cast<std::streamoff>(s.sh_offset));
    in.read(reinterpret_cast<char*>(symbols.data()), static_cast<std::streamsize>(symbols.size() * sizeof(Elf64_Sym)));
    if (!in) return out;
    for (const Elf64_Sym& sym : symbols) {
      // An undefined symbol is one the library imports, not one it offers. The check of st_name
      // keeps the name inside the string table.
      if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF || sym.st_name >= strings.sh_size) {
        continue;
      }
      const int binding = ELF64_ST_BIND(sym.st_info);
      // Local symbols are left out, since dlsym does not find them.
      if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
      out.emplace_back(names.data() + sym.st_name);
    }
  }
  return out;
}

// One of three ways to call: through `system`, through `dynamic` with `function`, or, when both
// are null, `function` alone through libffi. callProcedure tests them in this order.
struct Procedure {
  std::string name;  // MODULE.FUNCTION as found, upper case
  SystemCall system = nullptr;
  DynamicCall dynamic = nullptr;
  void* function = nullptr;  // an export, or a foreign function (dynamic null)
};

struct Procedures {
  // An address holds an index into this table, so entries are only appended until a reset clears
  // them all.
  std::vector<Procedure> table;
  std::map<std::string, uint32_t> byName;  // upper-case name -> address
  std::map<std::string, ForeignLibrary> libraries;  // by module, upper case
  void* qdbserv = nullptr;
  const QdbExportTable* qdbTable = nullptr;
  bool qdbservTried = false;
};

Procedures& procedures() {
  static Procedures p;
  return p;
}

const ExportEntry* qwinExports(size_t* count) {
#define QWIN_CALLER(name, type) {#name, exportCaller<type>()},
  static const ExportEntry entries[] = {QWIN_EXPORT_LIST(QWIN_CALLER)};
#undef QWIN_CALLER
  *count = std::size(entries);
  return entries;
}

// The number is the function's place in the library's own export table, not its place in this
// list.
struct QdbEntry {
  int number;
  const char* name;
  DynamicCall call;
};

const QdbEntry* qdbservExports(size_t* count) {
#define QDB_CALLER(number, name, type) {number, #name, exportCaller<type>()},
  static const QdbEntry entries[] = {QDB_EXPORT_LIST(QDB_CALLER)};
#undef QDB_CALLER
  *count = std::size(entries);
  return entries;
}

// The database library beside this one (the same file the program loads),
// else the one the loader finds.
const QdbExportTable* qdbservTable() {
  Procedures& p = procedures();
  // Loading is tried once; after a failure every later call returns null without asking the loader
  // again.
  if (p.qdbservTried) return p.qdbTable;
  p.qdbservTried = true;
  std::string path = "libqdbserv.so";
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&QWINEXPORTS), &info) && info.dli_fname) {
    const fs::path beside = fs::path(info.dli_fname).parent_path() / "libqdbserv.so";
    std::error_code ec;
    if (fs::exists(beside, ec)) path = beside.string();
  }
  // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a call; RTLD_LOCAL
  // keeps the library's names from resolving symbols of libraries loaded later.
  p.qdbserv = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!p.qdbserv) return nullptr;
  auto entry = reinterpret_cast<const QdbExportTable* (*)()>(dlsym(p.qdbserv, "QDBEXPORTS"));
  p.qdbTable = entry ? entry() : nullptr;
  return p.qdbTable;
}

ForeignLibrary& foreignLibrary(const std::string& module) {
  Procedures& p = procedures();
  // Finds the module or makes its entry in one step. A failed load leaves the entry with a null
  // handle, so the folders are not searched again. References into the map stay valid as it grows.
  auto [it, fresh] = p.libraries.try_emplace(module);
  ForeignLibrary& lib = it->second;
  if (!fresh) return lib;
  const std::string file = "lib" + lower(module) + ".so";
  lib.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle) {
    // Clears the loader's pending error, so that a later dlerror does not report this one.
    dlerror();
    const std::string versioned = versionedLibrary(file);
    if (!versioned.empty()) lib.handle = dlopen(versioned.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!lib.handle) {
    dlerror();
    return lib;
  }
  link_map* map = nullptr;
  if (dlinfo(lib.handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) lib.path = map->l_name;
  return lib;
}

// The name arrives in upper case, while exported names are case-sensitive. It is tried as given
// and in lower case, then compared without regard to case with the library's symbol table:
// ZLIBVERSION is found as zlibVersion only by the last step.
void* foreignFunction(const std::string& module, const std::string& function) {
  ForeignLibrary& lib = foreignLibrary(module);
  if (!lib.handle) return nullptr;
  for (const std::string& name : {function, lower(function)}) {
    if (void* f = dlsym(lib.handle, name.c_str())) return f;
    dlerror();
  }
  // Reading the file is the slow way, so it waits until both direct lookups have failed, and its
  // result is kept for the module.
  if (!lib.functionsRead) {
    lib.functions = exportedFunctions(lib.path);
    lib.functionsRead = true;
  }
  const std::string wanted = upper(function);
  for (const std::string& name : lib.functions) {
    if (upper(name) != wanted) continue;
    if (void* f = dlsym(lib.handle, name.c_str())) return f;
    dlerror();
  }
  return nullptr;
}

// Finds MODULE.FUNCTION (both upper case); false when there is none.
bool find(const std::string& module, const std::string& function, Procedure* out) {
  for (const SystemFunction& f : systemFunctions()) {
    if (module == f.module && function == f.name) {
      out->system = f.call;
      return true;
    }
  }
  // A function missing from a system module ends the search here, before any library named after
  // the module could be loaded.
  for (const char* m : kSystemModules) {
    if (module == m) return false;
  }
  if (module == "QWIN") {
    size_t count;
    const ExportEntry* entries = qwinExports(&count);
    for (size_t i = 0; i < count; ++i) {
      if (function != entries[i].name || !entries[i].call) continue;
      out->dynamic = entries[i].call;
      out->function = reinterpret_cast<void*>(qwinFindExport(QWINEXPORTS(), entries[i].name));
      return out->function != nullptr;
    }
    return false;
  }
  if (module == "QDBSERV") {
    size_t count;
    const QdbEntry* entries = qdbservExports(&count);
    const QdbExportTable* table = nullptr;
    for (size_t i = 0; i < count; ++i) {
      if (function != entries[i].name || !entries[i].call) continue;
      // The library is loaded only once a listed name has matched; an unknown name costs no load.
      if (!table && !(table = qdbservTable())) return false;
      // The number indexes proc, so it is checked against the table's size first.
      if (entries[i].number < 0 || entries[i].number >= QDB_EXPORT_COUNT) return false;
      out->dynamic = entries[i].call;
      out->function = reinterpret_cast<void*>(table->proc[entries[i].number]);
      return out->function != nullptr;
    }
    return false;
  }
  if (!isModuleName(module)) return false;
  out->function = foreignFunction(module, function);
  return out->function != nullptr;
}

// A call through libffi: words as C ints, pointers to scratch copies.
int32_t callForeign(void* function, std::span<const QwinArgument> args) {
  const size_t n = args.size();
  // All vectors get their full size at once: `values` holds the addresses of elements of `words`
  // and `pointers`, which a later growth would move.
  std::vector<ffi_type*> types(n);
  std::vector<void*> values(n);
  std::vector<int> words(n);
  std::vector<void*> pointers(n);
  std::vector<std::vector<char>> scratch(n);
  for (size_t i = 0; i < n; ++i) {
    const QwinArgument& a = args[i];
    if (a.kind == QWIN_ARG_POINTER) {
      if (a.data) {
        // The copy has at least kScratchBytes and always a zero byte after the data, so a function
        // expecting a C string finds its end. A null pointer is passed on as null.
        scratch[i].assign(std::max<size_t>(a.size + 1, kScratchBytes), '\0');
        std::memcpy(scratch[i].data(), a.data, a.size);
        pointers[i] = scratch[i].data();
      }
      types[i] = &ffi_type_pointer;
      values[i] = &pointers[i];
    } else {
      // Words are taken as signed: 0xFFFF reaches the function as -1.
      words[i] = static_cast<int16_t>(a.word);
      types[i] = &ffi_type_sint;
      values[i] = &words[i];
    }
  }
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), &ffi_type_sint32, types.data()) != FFI_OK) {
    return 0;
  }
  // libffi widens small integer results to ffi_arg, so a plain int32_t would be too narrow on
  // 64-bit systems.
  ffi_arg result = 0;
  ffi_call(&cif, reinterpret_cast<void (*)()>(function), &result, values.data());
  for (size_t i = 0; i < n; ++i) {
    if (args[i].kind == QWIN_ARG_POINTER && args[i].data && args[i].writable) {
      // Only the argument's own size goes back; whatever the function wrote beyond it in the
      // scratch copy is dropped.
      std::memcpy(args[i].data, scratch[i].data(), args[i].size);
    }
  }
  return static_cast<int32_t>(result);
}

}  // namespace

// Upper and lower case are the same here, and asking again for a name gives the same address. A
// name with its module and the same name without it get separate addresses. Names not found are
// not remembered.
uint32_t procedureAddress(const char* name) {
  if (!name) return 0;
  const std::string full = upper(std::string_view(name, strnlen(name, kMaxName)));
  Procedures& p = procedures();
  if (auto it = p.byName.find(full); it != p.byName.end()) return it->second;
  Procedure found;
  // Split at the first dot: "A.B.C" asks module A for the function "B.C".
  const size_t dot = full.find('.');
  if (dot != std::string::npos) {
    const std::string module = full.substr(0, dot);
    if (module.size() > kMaxModule || !find(module, full.substr(dot + 1), &found)) return 0;
  } else {
    bool any = false;
    for (const char* module : kSystemModules) {
      if ((any = find(module, full, &found))) break;
    }
    if (!any) return 0;
  }
  found.name = full;
  // Taken before the push, while the table's size is still the index of the new entry.
  const auto address = kAddressBase + static_cast<uint32_t>(p.table.size());
  p.table.push_back(std::move(found));
  p.byName.emplace(full, address);
  return address;
}

int32_t callProcedure(uint32_t address, std::span<const QwinArgument> args, int16_t* status) {
  Procedures& p = procedures();
  const uint32_t index = address - kAddressBase;
  // An address below the base would wrap round to a huge index, hence the separate test.
  if (address < kAddressBase || index >= p.table.size()) {
    if (status) *status = kNoProcedure;
    return 0;
  }
  const Procedure& proc = p.table[index];
  int32_t result = 0;
  bool fits = true;
  if (proc.system) {
    fits = proc.system(args, &result);
  } else if (proc.dynamic) {
    fits = proc.dynamic(proc.function, args, &result);
  } else {
    result = callForeign(proc.function, args);
  }
  if (status) *status = fits ? kCalled : kArgumentsDoNotFit;
  // When the arguments do not fit, the result is 0 whatever the caller left in it; only the status
  // tells this from a function that returned 0.
  return fits ? result : 0;
}

// Addresses given out before a reset must not be used after it: numbering starts again at the
// base, so an old address may call a different procedure.
void resetProcedures() {
  Procedures& p = procedures();
  // Loaded libraries stay loaded: their code may still be referred to.
  p.table.clear();
  p.byName.clear();
}

}  // namespace qwin
