// Calls of C++ functions with typed parameters from a BASIC program's
// argument list: words and checked far-pointer references (QwinArgument,
// qwin/qwin.h), in the order the program wrote them.
//
// Each parameter takes what its type says:
//   - 8- and 16-bit integers: one word (signed types sign-extended);
//   - 32-bit integers: two words, the low word first (a Long);
//   - Text: a pointer, read as NUL-terminated text inside its bounds;
//   - Buffer: a pointer, its bytes and their number, written in place;
//   - any other pointer (a library export's own parameter): a pointer
//     whose bytes are copied into a zero-filled scratch area of at least
//     kScratchBytes, handed over, and copied back when writable, so that
//     nothing the function writes can reach past the program's variable.
// A pointer parameter also takes a Long 0 (two zero words) as a null
// pointer. An argument list that does not fit the parameters calls nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qwin/qwin.h"

namespace qwin {

inline constexpr size_t kScratchBytes = 65536 + 16;

// Text that a function reads; null for a null pointer.
struct Text {
  const char* text = nullptr;
};
// Memory a function writes into; data null (size 0) for a null pointer.
struct Buffer {
  char* data = nullptr;
  uint32_t size = 0;
};

class ArgumentReader {
 public:
  explicit ArgumentReader(std::span<const QwinArgument> args) : args_(args) {}
  ArgumentReader(const ArgumentReader&) = delete;
  ArgumentReader& operator=(const ArgumentReader&) = delete;
  ~ArgumentReader() { writeBack(); }

  bool ok() const { return ok_ && at_ == args_.size(); }

  uint16_t word() {
    if (at_ < args_.size() && args_[at_].kind == QWIN_ARG_WORD) return args_[at_++].word;
    ok_ = false;
    return 0;
  }
  uint32_t dword() {
    const uint32_t low = word();
    return low | (static_cast<uint32_t>(word()) << 16);
  }
  // The pointer argument, or null for a null pointer (also a Long 0).
  const QwinArgument* pointer(bool* isNull) {
    *isNull = false;
    if (at_ < args_.size() && args_[at_].kind == QWIN_ARG_POINTER) {
      const QwinArgument* a = &args_[at_++];
      *isNull = a->data == nullptr;
      return a;
    }
    if (at_ + 1 < args_.size() && args_[at_].kind == QWIN_ARG_WORD && args_[at_ + 1].kind == QWIN_ARG_WORD &&
        args_[at_].word == 0 && args_[at_ + 1].word == 0) {
      at_ += 2;
      *isNull = true;
      return nullptr;
    }
    ok_ = false;
    *isNull = true;
    return nullptr;
  }
  Text text() {
    bool isNull;
    const QwinArgument* a = pointer(&isNull);
    if (isNull) return {};
    return Text{terminated(*a)};
  }
  Buffer buffer() {
    bool isNull;
    const QwinArgument* a = pointer(&isNull);
    if (isNull || !a->writable) {
      if (a && !isNull) ok_ = false;  // a constant's text cannot be written
      return {};
    }
    return Buffer{a->data, a->size};
  }
  // A scratch copy of the argument's bytes, copied back after the call.
  char* scratch() {
    bool isNull;
    const QwinArgument* a = pointer(&isNull);
    if (isNull) return nullptr;
    auto area = std::make_unique<Scratch>();
    area->bytes.assign(std::max<size_t>(a->size + 1, kScratchBytes), '\0');
    std::memcpy(area->bytes.data(), a->data, a->size);
    area->target = a->writable ? a : nullptr;
    char* p = area->bytes.data();
    scratch_.push_back(std::move(area));
    return p;
  }

 private:
  struct Scratch {
    std::vector<char> bytes;
    const QwinArgument* target = nullptr;
  };
  const char* terminated(const QwinArgument& a) {
    if (a.size > 0 && std::memchr(a.data, 0, a.size)) return a.data;
    auto area = std::make_unique<Scratch>();
    area->bytes.assign(a.data, a.data + a.size);
    area->bytes.push_back('\0');
    const char* p = area->bytes.data();
    scratch_.push_back(std::move(area));
    return p;
  }
  void writeBack() {
    for (const auto& s : scratch_) {
      if (s->target) std::memcpy(s->target->data, s->bytes.data(), s->target->size);
    }
    scratch_.clear();
  }

  std::span<const QwinArgument> args_;
  size_t at_ = 0;
  bool ok_ = true;
  std::vector<std::unique_ptr<Scratch>> scratch_;
};

// Whether a parameter type can be taken from a program's arguments.
// (A pointer to QwinArgument would let a program hand over pointers of its
// own making: QCALLPROC is not callable.)
template <typename T>
constexpr bool kTakesArgument =
    std::is_same_v<T, Text> || std::is_same_v<T, Buffer> ||
    (std::is_pointer_v<T> && !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, QwinArgument> &&
     !std::is_function_v<std::remove_pointer_t<T>>) ||
    (std::is_integral_v<T> && sizeof(T) <= 4);

template <typename T>
T readArgument(ArgumentReader& r) {
  if constexpr (std::is_same_v<T, Text>) {
    return r.text();
  } else if constexpr (std::is_same_v<T, Buffer>) {
    return r.buffer();
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(r.scratch());
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(r.dword());
  } else {
    return static_cast<T>(r.word());
  }
}

// A result as the program gets it: 16-bit and smaller results
// sign-extended, 32-bit ones as they are, a pointer as 1 (0 for null),
// nothing as 0.
template <typename R>
int32_t resultValue(R r) {
  if constexpr (std::is_pointer_v<R>) {
    return r ? 1 : 0;
  } else if constexpr (sizeof(R) <= 2) {
    return static_cast<int16_t>(r);
  } else {
    return static_cast<int32_t>(r);
  }
}

template <typename R>
constexpr bool kGivesResult = [] {
  if constexpr (std::is_void_v<R> || std::is_pointer_v<R>) {
    return true;
  } else {
    return std::is_integral_v<R> && sizeof(R) <= 4;
  }
}();

// Whether a function's type can be called with a program's arguments.
template <typename F>
struct Callable : std::false_type {};
template <typename R, typename... A>
struct Callable<R (*)(A...)> : std::bool_constant<(kTakesArgument<A> && ...) && kGivesResult<R>> {};

// Calls `f` with the arguments; false (nothing called) when they do not fit.
template <typename R, typename... A>
bool callWith(R (*f)(A...), std::span<const QwinArgument> args, int32_t* result) {
  ArgumentReader reader(args);
  // Braces read the arguments left to right.
  std::tuple<A...> values{readArgument<A>(reader)...};
  if (!reader.ok()) return false;
  if constexpr (std::is_void_v<R>) {
    std::apply(f, values);
    *result = 0;
  } else {
    *result = resultValue(std::apply(f, values));
  }
  return true;
}

}  // namespace qwin
