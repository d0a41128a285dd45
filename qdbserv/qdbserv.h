/* qdbserv: the database engine for .dbf tables and .ndx B-tree indexes.
 *
 * Callers load the shared library (dlopen with RTLD_LOCAL) and bind it
 * through one symbol, QDBEXPORTS, which returns the export table: entry N is
 * the export with the fixed number N. The exports are also visible under their
 * own names with C linkage.
 *
 * Result convention: every export except WEP returns a 32-bit value whose low
 * 16 bits are the result code (QDB_R_*) and whose high 16 bits are the
 * extended code (QDB_X_*), meaningful only when the result is not 0.
 *
 * Handles are nonzero 16-bit values naming one of 10 table slots or one of
 * 10 index slots; the two kinds never share a value.
 *
 * Text arguments are NUL-terminated byte strings. Keys are passed as text for
 * character indexes (blank-padded to the key length by the caller) and as the
 * 8 bytes of a little-endian double for numeric and date indexes. Record data
 * is the record without its flag byte (record length - 1 bytes).
 *
 * Exchange areas bound what may pass: keys below 80 bytes (QDBRMVKEY: 160),
 * conversion texts below 80 bytes, key expressions below 40 bytes at creation
 * and 128 when read back, records of at most 2048 data bytes, field lists of
 * at most 50 entries. Longer arguments are refused with result 1 and one of
 * the QDB_X_*_AREA codes; nothing is copied past an area. File names may be
 * as long as the system's path limit.
 *
 * Output areas the caller provides: 80 bytes for keys (QDBNKEY, QDBPKEY:
 * the key-length bytes and a NUL) and conversion texts, 128 bytes for a key
 * expression, 50 entries for a field list, record length - 1 bytes for a
 * record. Counts, lengths and decimals are taken as the 16-bit values given;
 * values out of range are refused, never cut to their low byte.
 */
#ifndef QDBSERV_QDBSERV_H
#define QDBSERV_QDBSERV_H

#include <stdint.h>

#if defined(QDBSERV_BUILDING)
#define QDB_API __attribute__((visibility("default")))
#else
#define QDB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The 14-byte field entry of QDBCREAT and QDBGETF. */
typedef struct QdbFieldDesc {
  char name[11];     /* NUL-terminated, at most 10 characters */
  char type;         /* C, N, D, L or M (either case on input) */
  uint8_t length;
  uint8_t decimals;
} QdbFieldDesc;

/* Result codes (low half of a result). */
enum {
  QDB_R_OK = 0,
  QDB_R_FAILURE = 1,        /* argument, handle, slot, memory, open, seek, read */
  QDB_R_NOT_TABLE = 2,      /* file is not a table of this format (204-206) */
  QDB_R_RANGE = 3,          /* record number out of range */
  QDB_R_WRITE = 4,          /* a write failed or came out short */
  QDB_R_BAD_INDEX = 5,      /* index header or key expression unreadable */
  QDB_R_BAD_EXPRESSION = 6, /* key expression of bad length at creation */
  QDB_R_NOT_FOUND = 7,      /* key not found, or an empty index page */
  QDB_R_GREATER = 8,        /* no equal key; positioned at the next greater */
  QDB_R_END = 9,            /* end of the index reached */
  QDB_R_BEYOND_TABLE = 10,  /* the index gives a record beyond the table */
  QDB_R_BEGINNING = 11      /* beginning of the index reached */
};

/* Extended codes (high half of a result): the step that failed. */
enum {
  /* table create */
  QDB_X_NO_FIELDS = 101, QDB_X_TOO_MANY_FIELDS = 102, QDB_X_FIELD_NAME = 103,
  QDB_X_FIELD_TYPE = 104, QDB_X_FIELD_LENGTH = 105, QDB_X_RECORD_TOO_LONG = 106,
  QDB_X_CREATE_FILE = 107, QDB_X_CREATE_WRITE = 108,
  QDB_X_MEMO_FILE = 109,         /* the empty .dbt beside a memo table */
  QDB_X_MEMO_WRITE = 110,
  /* table open */
  QDB_X_TABLE_SLOTS = 201, QDB_X_TABLE_OPEN = 202, QDB_X_TABLE_SHORT = 203,
  QDB_X_TABLE_VERSION = 204, QDB_X_TABLE_RECORD_LENGTH = 205,
  QDB_X_TABLE_COUNT = 206,       /* more records counted than the file holds */
  /* table close */
  QDB_X_CLOSE_SEEK = 301, QDB_X_CLOSE_WRITE = 302, QDB_X_CLOSE_FILE = 303,
  QDB_X_TABLE_HANDLE = 390,
  /* records */
  QDB_X_READ_RANGE = 401, QDB_X_READ_SEEK = 402, QDB_X_READ_READ = 403,
  QDB_X_PUT_RANGE = 501,
  QDB_X_CHANGE_RANGE = 701, QDB_X_CHANGE_LOAD_FIRST = 702, QDB_X_CHANGE_LOAD = 703,
  QDB_X_FLUSH_APPEND_SEEK = 1201, QDB_X_FLUSH_INSERT_SEEK = 1202,
  QDB_X_FLUSH_MODIFIED_SEEK = 1203, QDB_X_FLUSH_WRITE = 1206,
  QDB_X_MOVE_AREA = 1210, QDB_X_MOVE_SEEK = 1211, QDB_X_MOVE_READ = 1212,
  QDB_X_MOVE_WRITE_SEEK = 1213, QDB_X_MOVE_WRITE = 1214, QDB_X_MOVE_NEXT_SEEK = 1215,
  QDB_X_MOVE_GAP_SEEK = 1216,
  /* index create */
  QDB_X_KEY_TYPE = 1301, QDB_X_KEY_LENGTH = 1302, QDB_X_INDEX_CREATE_AREA = 1303,
  QDB_X_EXPRESSION_LENGTH = 1304, QDB_X_INDEX_CREATE_FILE = 1305,
  QDB_X_INDEX_CREATE_WRITE = 1306,
  /* index open */
  QDB_X_INDEX_SLOTS = 1401, QDB_X_INDEX_OPEN = 1402, QDB_X_INDEX_OPEN_AREA = 1403,
  QDB_X_INDEX_SHORT = 1404, QDB_X_INDEX_KEY_TYPE = 1405,
  QDB_X_INDEX_GEOMETRY = 1406,   /* key length, entry size or keys per page unusable */
  /* index close */
  QDB_X_INDEX_HEADER_UPDATE = 1503, QDB_X_INDEX_CLOSE_FILE = 1504,
  QDB_X_INDEX_HANDLE = 1590,
  /* add */
  QDB_X_ADD_REPLACEMENT = 1601, QDB_X_ADD_SPLIT_BUFFER = 1602,
  QDB_X_ADD_SPLIT_REPLACEMENT = 1603, QDB_X_ADD_SPLIT_SIBLING = 1604,
  QDB_X_ADD_SPLIT_SEEK = 1605, QDB_X_ADD_SPLIT_WRITE = 1606,
  QDB_X_ADD_PAGE_SEEK = 1607, QDB_X_ADD_PAGE_WRITE = 1608, QDB_X_ADD_ROOT_BUFFER = 1609,
  /* remove */
  QDB_X_REMOVE_EMPTY = 1701, QDB_X_REMOVE_NOT_FOUND = 1702, QDB_X_REMOVE_AREA = 1710,
  /* stepping */
  QDB_X_PREVIOUS_BEGINNING = 1810, QDB_X_PREVIOUS_EMPTY = 1820,
  QDB_X_NEXT_END = 2010, QDB_X_NEXT_EMPTY = 2020,
  /* keyed read and write */
  QDB_X_KEYED_READ_TABLE = 2201, QDB_X_KEYED_READ_INDEX = 2202,
  QDB_X_KEYED_WRITE_TABLE = 2401, QDB_X_KEYED_WRITE_INDEX = 2402,
  QDB_X_KEYED_WRITE_BEYOND = 2403,
  /* key expression */
  QDB_X_EXPRESSION_SEEK = 2501, QDB_X_EXPRESSION_AREA = 2502,
  QDB_X_EXPRESSION_READ = 2503, QDB_X_EXPRESSION_UNTERMINATED = 2504,
  /* search */
  QDB_X_SEARCH_EMPTY = 2601, QDB_X_SEARCH_GREATER = 2602, QDB_X_SEARCH_END = 2603,
  /* page cache */
  QDB_X_PAGE_WRITEBACK_SEEK = 2701, QDB_X_PAGE_WRITEBACK_WRITE = 2702,
  QDB_X_PAGE_BUFFER = 2703, QDB_X_PAGE_SEEK = 2704, QDB_X_PAGE_READ = 2705,
  QDB_X_PAGE_CORRUPT = 2706,     /* page number or entry count impossible */
  QDB_X_PATH_DEPTH = 2707,       /* tree deeper than 32 levels (or a cycle) */
  QDB_X_CLOSE_PAGE_SEEK = 2801, QDB_X_CLOSE_PAGE_WRITE = 2802,
  QDB_X_RECORD_BUFFER = 3301, QDB_X_FIELD_TABLE = 3401,
  /* exchange areas: arguments longer than the interface carries */
  QDB_X_NAME_AREA = 9001,        /* file name beyond the system's path limit */
  QDB_X_EXPRESSION_IN_AREA = 9002,  /* key expression of 40 or more characters */
  QDB_X_EXPRESSION_OUT_AREA = 9003, /* key expression of more than 127 characters */
  QDB_X_KEY_AREA = 9004,         /* key (or the index's key length) too long */
  QDB_X_RECORD_AREA = 9005,      /* record of more than 2048 data bytes */
  QDB_X_FIELD_LIST_AREA = 9006,  /* more than 50 field entries */
  QDB_X_TEXT_AREA = 9007,        /* conversion text of 80 or more characters */
  QDB_X_WORK_AREA = 9999
};

/* Fixed export numbers: entry N of the export table is export N. */
enum {
  QDB_WEP = 1, QDB_QDBICREAT = 2, QDB_QDBCREAT = 3, QDB_QDBIOPEN = 4, QDB_QDBOPEN = 5,
  QDB_QDBICLOSE = 6, QDB_QDBCLOSE = 7, QDB_QDBREWIND = 8, QDB_QDBFWD = 9,
  QDB_QDBNKEY = 10, QDB_QDBPKEY = 11, QDB_QDBTKEY = 12, QDB_QDBPUTRK = 13,
  QDB_QDBPUTR = 14, QDB_QDBGETRK = 15, QDB_QDBGETR = 16, QDB_QDBDELETE = 17,
  QDB_QDBAKEY = 18, QDB_QDBRMVKEY = 19, QDB_QDBGETF = 20, QDB_QDBKEXPR = 21,
  QDB_QDBATOFLD = 22, QDB_QDBFLDTOA = 23, QDB_QDBATOKEY = 24, QDB_QDBKEYTOA = 25,
  QDB_QDBSIZE = 26, QDB_QDBDATETOKEY = 27,
  QDB_EXPORT_COUNT = 28 /* entries 0..27; entry 0 is empty */
};

typedef void (*QdbProc)(void);
typedef struct QdbExportTable {
  uint32_t count;                   /* QDB_EXPORT_COUNT */
  QdbProc proc[QDB_EXPORT_COUNT];   /* cast to the typedef of the export */
} QdbExportTable;

typedef int16_t (*QdbWepFn)(int16_t code);
typedef uint32_t (*QdbICreatFn)(const char* name, const char* expression, int16_t keyLength,
                                int16_t keyType);
typedef uint32_t (*QdbCreatFn)(const char* name, int16_t fieldCount, const QdbFieldDesc* fields);
typedef uint32_t (*QdbOpenFn)(const char* name, uint16_t* handle);
typedef uint32_t (*QdbHandleFn)(uint16_t handle);
typedef uint32_t (*QdbStepFn)(uint16_t index, char* key, uint32_t* record);
typedef uint32_t (*QdbTKeyFn)(uint16_t index, const char* key, uint32_t* record);
typedef uint32_t (*QdbPutRKFn)(uint16_t table, uint16_t index, const char* key, const char* data);
typedef uint32_t (*QdbPutRFn)(uint16_t table, uint32_t record, const char* data);
typedef uint32_t (*QdbGetRKFn)(uint16_t table, uint16_t index, const char* key, char* data,
                               uint8_t* deleted);
typedef uint32_t (*QdbGetRFn)(uint16_t table, uint32_t record, char* data, uint8_t* deleted);
typedef uint32_t (*QdbRecordFn)(uint16_t table, uint32_t record);
typedef uint32_t (*QdbKeyFn)(uint16_t index, const char* key, uint32_t record);
typedef uint32_t (*QdbGetFFn)(uint16_t table, uint16_t* recordSize, uint8_t* month, uint8_t* day,
                              void* unused, uint8_t* fieldCount, QdbFieldDesc* fields);
typedef uint32_t (*QdbKExprFn)(uint16_t index, char* type, char* expression, uint16_t* length,
                               uint8_t* keyLength);
typedef uint32_t (*QdbAToFldFn)(const char* text, int16_t width, int16_t decimals, char* field);
typedef uint32_t (*QdbFldToAFn)(const char* field, int16_t length, char* text);
typedef uint32_t (*QdbAToKeyFn)(const char* text, char* key);
typedef uint32_t (*QdbKeyToAFn)(const char* key, char* text);
typedef uint32_t (*QdbSizeFn)(uint16_t table, uint32_t* count);
typedef uint32_t (*QdbDateToKeyFn)(const char* text, char* key);

QDB_API const QdbExportTable* QDBEXPORTS(void);

QDB_API int16_t WEP(int16_t code);
QDB_API uint32_t QDBICREAT(const char* name, const char* expression, int16_t keyLength,
                           int16_t keyType);
QDB_API uint32_t QDBCREAT(const char* name, int16_t fieldCount, const QdbFieldDesc* fields);
QDB_API uint32_t QDBIOPEN(const char* name, uint16_t* handle);
QDB_API uint32_t QDBOPEN(const char* name, uint16_t* handle);
QDB_API uint32_t QDBICLOSE(uint16_t index);
QDB_API uint32_t QDBCLOSE(uint16_t table);
QDB_API uint32_t QDBREWIND(uint16_t index);
QDB_API uint32_t QDBFWD(uint16_t index);
QDB_API uint32_t QDBNKEY(uint16_t index, char* key, uint32_t* record);
QDB_API uint32_t QDBPKEY(uint16_t index, char* key, uint32_t* record);
QDB_API uint32_t QDBTKEY(uint16_t index, const char* key, uint32_t* record);
QDB_API uint32_t QDBPUTRK(uint16_t table, uint16_t index, const char* key, const char* data);
QDB_API uint32_t QDBPUTR(uint16_t table, uint32_t record, const char* data);
QDB_API uint32_t QDBGETRK(uint16_t table, uint16_t index, const char* key, char* data,
                          uint8_t* deleted);
QDB_API uint32_t QDBGETR(uint16_t table, uint32_t record, char* data, uint8_t* deleted);
QDB_API uint32_t QDBDELETE(uint16_t table, uint32_t record);
QDB_API uint32_t QDBAKEY(uint16_t index, const char* key, uint32_t record);
QDB_API uint32_t QDBRMVKEY(uint16_t index, const char* key, uint32_t record);
QDB_API uint32_t QDBGETF(uint16_t table, uint16_t* recordSize, uint8_t* month, uint8_t* day,
                         void* unused, uint8_t* fieldCount, QdbFieldDesc* fields);
QDB_API uint32_t QDBKEXPR(uint16_t index, char* type, char* expression, uint16_t* length,
                          uint8_t* keyLength);
QDB_API uint32_t QDBATOFLD(const char* text, int16_t width, int16_t decimals, char* field);
QDB_API uint32_t QDBFLDTOA(const char* field, int16_t length, char* text);
QDB_API uint32_t QDBATOKEY(const char* text, char* key);
QDB_API uint32_t QDBKEYTOA(const char* key, char* text);
QDB_API uint32_t QDBSIZE(uint16_t table, uint32_t* count);
QDB_API uint32_t QDBDATETOKEY(const char* text, char* key);

#ifdef __cplusplus
}
#endif

#endif /* QDBSERV_QDBSERV_H */
