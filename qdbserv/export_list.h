/* The exports of qdbserv, each once: X(NUMBER, NAME, TYPE). NUMBER is the
 * export's fixed number (entry NUMBER of the export table, QDB_NAME in
 * qdbserv.h); TYPE is the typedef of qdbserv.h that a caller casts the
 * table's procedure to. The numbers run from 1 without gaps. The export
 * table (exports.cpp), the version script (exports.map.in) and the tests'
 * expectations are made from this list; qdbserv.h documents each export.
 * Plain preprocessor text with no includes, so that the version script can
 * be made from it by the C preprocessor alone. */
#ifndef QDBSERV_EXPORT_LIST_H
#define QDBSERV_EXPORT_LIST_H

#define QDB_EXPORT_LIST(X)            \
  X(1, WEP, QdbWepFn)                 \
  X(2, QDBICREAT, QdbICreatFn)        \
  X(3, QDBCREAT, QdbCreatFn)          \
  X(4, QDBIOPEN, QdbOpenFn)           \
  X(5, QDBOPEN, QdbOpenFn)            \
  X(6, QDBICLOSE, QdbHandleFn)        \
  X(7, QDBCLOSE, QdbHandleFn)         \
  X(8, QDBREWIND, QdbHandleFn)        \
  X(9, QDBFWD, QdbHandleFn)           \
  X(10, QDBNKEY, QdbStepFn)           \
  X(11, QDBPKEY, QdbStepFn)           \
  X(12, QDBTKEY, QdbTKeyFn)           \
  X(13, QDBPUTRK, QdbPutRKFn)         \
  X(14, QDBPUTR, QdbPutRFn)           \
  X(15, QDBGETRK, QdbGetRKFn)         \
  X(16, QDBGETR, QdbGetRFn)           \
  X(17, QDBDELETE, QdbRecordFn)       \
  X(18, QDBAKEY, QdbKeyFn)            \
  X(19, QDBRMVKEY, QdbKeyFn)          \
  X(20, QDBGETF, QdbGetFFn)           \
  X(21, QDBKEXPR, QdbKExprFn)         \
  X(22, QDBATOFLD, QdbAToFldFn)       \
  X(23, QDBFLDTOA, QdbFldToAFn)       \
  X(24, QDBATOKEY, QdbAToKeyFn)       \
  X(25, QDBKEYTOA, QdbKeyToAFn)       \
  X(26, QDBSIZE, QdbSizeFn)           \
  X(27, QDBDATETOKEY, QdbDateToKeyFn) \
  X(28, QDBFNAME, QdbFNameFn)

#endif /* QDBSERV_EXPORT_LIST_H */
