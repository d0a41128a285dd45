// Status: the outcome of an engine operation, a result code with the extended
// code of the step that failed. The engine passes Status values around; only
// the exports turn them into the packed 32-bit result.
#pragma once

#include <cstdint>

#include "qdbserv/qdbserv.h"

namespace qdb {

class Status {
 public:
  constexpr Status() = default;
  constexpr Status(uint16_t result, uint16_t extended) : result_(result), extended_(extended) {}

  static constexpr Status ok() { return Status(); }
  // Result 1 (failure: argument, slot, memory, open, seek or read).
  static constexpr Status failure(uint16_t extended) { return Status(QDB_R_FAILURE, extended); }
  // Result 4 (a write failed or came out short).
  static constexpr Status writeFailure(uint16_t extended) { return Status(QDB_R_WRITE, extended); }

  constexpr bool isOk() const { return result_ == QDB_R_OK; }
  constexpr uint16_t result() const { return result_; }
  constexpr uint16_t extended() const { return extended_; }
  constexpr uint32_t packed() const {
    return static_cast<uint32_t>(result_) | static_cast<uint32_t>(extended_) << 16;
  }
  friend constexpr bool operator==(Status a, Status b) {
    return a.result_ == b.result_ && a.extended_ == b.extended_;
  }

 private:
  uint16_t result_ = QDB_R_OK;
  uint16_t extended_ = 0;
};

}  // namespace qdb
