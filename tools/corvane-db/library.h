// Binding to the qdbserv shared library the way every caller binds it: load
// it with RTLD_LOCAL, take its export table and nothing else.
#pragma once

#include <string>

#include "qdbserv/qdbserv.h"

namespace corvane::tools::db {

struct Library {
  QdbICreatFn icreat = nullptr;
  QdbCreatFn creat = nullptr;
  QdbOpenFn iopen = nullptr, open = nullptr;
  QdbHandleFn iclose = nullptr, close = nullptr, rewind = nullptr, fwd = nullptr;
  QdbStepFn nkey = nullptr, pkey = nullptr;
  QdbTKeyFn tkey = nullptr;
  QdbPutRFn putr = nullptr;
  QdbGetRFn getr = nullptr;
  QdbRecordFn del = nullptr;
  QdbKeyFn akey = nullptr, rmvkey = nullptr;
  QdbGetFFn getf = nullptr;
  QdbFNameFn fname = nullptr;
  QdbKExprFn kexpr = nullptr;
  QdbAToFldFn atofld = nullptr;
  QdbFldToAFn fldtoa = nullptr;
  QdbAToKeyFn atokey = nullptr;
  QdbKeyToAFn keytoa = nullptr;
  QdbSizeFn size = nullptr;
  QdbDateToKeyFn datetokey = nullptr;
};

// Loads libqdbserv.so from the lib folder beside the program's bin folder,
// else from the system's library path. False with a message in `error`.
bool loadLibrary(Library* lib, std::string* error);

}  // namespace corvane::tools::db
