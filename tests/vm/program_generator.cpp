/*
 * Turns a sequence of bytes into the text of a BASIC-like program, with each decision taken from a
 * byte modulo the number of options. A fresh generator writes the declarations, then up to three
 * subroutines, the main statements and sometimes a timer handler. Statement writers ask the
 * expression writers for text, which recurse with a falling depth, and line() appends the finished
 * lines. The open loops, the current subroutine and the call nesting are shared state that decides
 * which names and constructs may appear. Once the bytes run out, choices settle on fixed simple
 * options, so generation ends.
 */
#include "tests/vm/program_generator.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace corvane::testing {
namespace {

// Numeric types, narrowest first; the wider of two operands wins.
enum Num { kInt, kLong, kReal, kDouble };
// Indexed by Num; reals have no suffix. Strings are not in this table, so a subroutine result of 4
// must be handled before indexing it.
const char* const kSuffix[] = {"%", "&", "", "#"};

// Good for one program() call, because the text, the read position and the label counter
// accumulate and are not reset. The input bytes are borrowed and must stay alive until that call
// returns.
class Generator {
 public:
  Generator(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  GeneratedProgram program() {
    GeneratedProgram out;
    // The bounds are drawn first because every later subscript is chosen against them. Each is 1
    // to 6, and the second dimension of AI% is 1 to 3.
    for (int k = 0; k < 6; ++k) bounds_[k] = 1 + pick(6);
    bounds2_ = 1 + pick(3);
    line("DIM AI%(" + num(bounds_[0]) + ", " + num(bounds2_) + "), AL&(" + num(bounds_[1]) +
         "), AR(" + num(bounds_[2]) + "), AD#(" + num(bounds_[3]) + "), AS$(" + num(bounds_[4]) +
         "), AJ%(" + num(bounds_[5]) + ")");
    line("RECTYPE T");
    line("RECVAR K%, J%, V, N$ 4");
    line("ENDREC");
    line("RECORD T R, S");
    int subs = pick(4);
    // Subroutines come before the main block so that its calls find them in subs_.
    for (int k = 0; k < subs; ++k) subroutine(k);
    inSub_ = false;
    loopPrefix_ = "F";
    block(6);
    if (pick(3) == 0) {
      out.hasTimerHandler = true;
      line("_TIMER:");
      loopPrefix_ = "H";  // the handler interrupts the main program's loops
      block(3);
    }
    out.text = text_;
    return out;
  }

 private:
  // --- choices ------------------------------------------------------------------------
  int pick(int n) {
    // A choice with a single option uses up no byte, so pick(1) leaves the read position alone.
    if (n <= 1) return 0;
    // Option 0 is the fallback when the input is used up, so the first case of each switch has to
    // be one that finishes without further choices.
    if (pos_ >= size_) return 0;
    return data_[pos_++] % n;
  }
  // False once the input is used up, and also when this very pick took the last byte. Without the
  // position test, pick() would return 0 for ever and a loop such as while (chance(3)) in
  // ifBlock() would not end.
  bool chance(int n) { return pick(n) == 0 && pos_ < size_; }
  static std::string num(int v) { return std::to_string(v); }
  // Joins parts made in the order written (the operands of + are not
  // sequenced, the elements of a braced list are), so that every compiler
  // makes the same program of the same bytes.
  static std::string cat(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
  }

  void line(const std::string& s) {
    text_.append(static_cast<size_t>(2 * indent_), ' ');
    text_ += s;
    text_ += '\n';
    ++lines_;
  }

  // --- names --------------------------------------------------------------------------
  // Scalars: V<k><suffix>; loop variables F<depth><suffix> and counters
  // W<depth>% are assigned by their loops only.
  std::string scalar(Num t) {
    // N% is missing from params_ and from this list on purpose: statements take their targets from
    // here, so none can overwrite the depth that recursive calls count down.
    if (inSub_ && chance(2)) {
      // a parameter or a local of this subroutine, when it has one of t
      std::vector<std::string> own;
      for (const auto& p : params_) {
        if (p.type == t) own.push_back(p.name);
      }
      if (t == kInt) own.push_back("K%");
      if (t == kDouble) own.push_back("Q#");
      if (!own.empty()) return own[static_cast<size_t>(pick(static_cast<int>(own.size())))];
    }
    // Reached in a subroutine too, for instance for a Long when no parameter is a Long; the name
    // is then one of the shared V variables.
    return "V" + num(pick(3)) + kSuffix[t];
  }
  std::string stringVar() {
    if (inSub_ && chance(2)) return "T$";
    return "S" + num(pick(3)) + "$";
  }
  std::string subscript(int bound) {
    // mostly in range; sometimes any integer (out of range selects element 1)
    if (chance(4)) return numeric(kInt, 1);
    if (chance(4)) {  // a variable and a neighbour: J% + 1, I% - 1, I% + J%
      static const char* const kOps[] = {" + ", " - "};
      std::string right = chance(3) ? scalar(kInt) : num(pick(3));
      return cat({numeric(kInt, 0), kOps[pick(2)], right});
    }
    // Literal subscripts run from 1 to bound: with a bound of 4, a byte of 7 gives 7 % 4 = 3 and
    // the subscript 4.
    return num(1 + pick(bound));
  }
  std::string element(Num t) {
    // The index into bounds_ must match the array's place in the DIM line, or the literal
    // subscripts would follow another array's size.
    switch (t) {
      case kInt:
        if (chance(2)) return "AJ%(" + subscript(bounds_[5]) + ")";
        return cat({"AI%(", subscript(bounds_[0]), ", ", subscript(bounds2_), ")"});
      case kLong: return "AL&(" + subscript(bounds_[1]) + ")";
      case kReal: return "AR(" + subscript(bounds_[2]) + ")";
      default: return "AD#(" + subscript(bounds_[3]) + ")";
    }
  }
  std::string stringElement() { return "AS$(" + subscript(bounds_[4]) + ")"; }
  // A record variable (R, S, or the subroutine's record parameter P), and
  // a field of it of type t.
  std::string record() {
    static const char* const kRecords[] = {"R", "S", "P"};
    return kRecords[pick(hasRecordParam_ ? 3 : 2)];
  }
  // (Fields are integers, reals or fixed strings.)
  std::string field(Num t) {
    // The record type has no Long or Double field, so these fall back to a scalar. The result is
    // still something that can be assigned to, which statement() relies on.
    if (t == kLong || t == kDouble) return scalar(t);
    if (t == kReal) return record() + ".V";
    return cat({record(), chance(2) ? ".K%" : ".J%"});
  }

  // --- expressions ----------------------------------------------------------------------
  std::string constant(Num t) {
    static const char* const kInts[] = {"0", "1", "2", "3", "7", "100", "32767", "40000", "255", "16"};
    static const char* const kLongs[] = {"0L", "1L", "100000L", "2147483647L", "7L", "65536L"};
    static const char* const kReals[] = {"0.5", "1.5", "2", "0.25", "1E3", "3.75", "1E30", "0"};
    static const char* const kDoubles[] = {"1D0", "2.5D0", "1D-3", "1D300", "0.125D0", "3D0"};
    switch (t) {
      case kInt: return kInts[pick(10)];
      case kLong: return kLongs[pick(6)];
      case kReal: return kReals[pick(8)];
      default: return kDoubles[pick(6)];
    }
  }
  std::string stringConstant() {
    static const char* const kTexts[] = {"\"\"", "\"a\"", "\"abc\"", "\"hello world\"", "\"xyz\"",
                                         "\"0123456789abcdefghijklmnopqrstuvwxyz\""};
    return kTexts[pick(6)];
  }

  // A numeric operand or expression of type t or narrower.
  std::string numeric(Num t, int depth) {
    // At depth 0 or below only the first four choices remain, the operands; the operators and
    // functions need a positive depth.
    int choice = depth <= 0 ? pick(4) : pick(15);
    // Drawn from the types up to t: for kReal it is Integer, Long or Real. It is drawn even for
    // choices that ignore it, so moving it changes which bytes feed the later choices.
    Num u = static_cast<Num>(pick(static_cast<int>(t) + 1));
    switch (choice) {
      case 0: return constant(u);
      case 1:
        // Searches the innermost loop first and skips variables wider than t. Each one that fits
        // is taken about half the time, otherwise the search moves outwards.
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
          if (it->type <= t && chance(2)) return it->name;
        }
        return scalar(u);
      case 2: return chance(4) ? field(u) : scalar(u);
      case 3: return element(u);
      case 4: case 5: case 6: {
        static const char* const kOps[] = {" + ", " - ", " * ", " / "};
        const char* op = kOps[pick(4)];
        std::string right = numeric(t, depth - 1);
        // Real and Double divisions mostly get the divisor 2 or 3 in place of the operand just
        // made, which keeps them from dividing by zero. About one in eight keeps its operand, and
        // Integer and Long divisions always do.
        if (op[1] == '/' && t >= kReal && !chance(8)) right = constant(kInt) == "0" ? "3" : "2";
        return numeric(t, depth - 1) + op + right;
      }
      case 7: return "(" + numeric(t, depth - 1) + ")";
      case 8: return "(-" + numeric(t, depth - 1) + ")";
      case 9: return "(" + comparison(depth - 1) + ")";
      case 10: {
        static const char* const kLogic[] = {" AND ", " OR "};
        return cat({"(", numeric(kInt, depth - 1), kLogic[pick(2)], numeric(kInt, depth - 1), ")"});
      }
      case 11: {
        switch (pick(5)) {
          case 0: return "LEN%(" + text(depth - 1) + ")";
          case 1: return "ASC%(" + text(depth - 1) + ")";
          case 2: return cat({"INSTR%(", text(depth - 1), ", ", text(depth - 1), ")"});
          case 3: return (t >= kReal ? "SQR(" : "VAL%(") + (t >= kReal ? numeric(kReal, depth - 1) : text(depth - 1)) + ")";
          default: return t >= kReal ? "SIN(" + numeric(kReal, depth - 1) + ")" : "(NOT " + numeric(kInt, depth - 1) + ")";
        }
      }
      // call() returns an empty string when no subroutine fits or calls are nested too deeply, so
      // a scalar stands in.
      case 12: if (const std::string c = call(t, depth - 1); !c.empty()) return c;
        return scalar(u);
      default: return numeric(t, depth - 1);
    }
  }

  std::string comparison(int depth) {
    static const char* const kRel[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    const char* rel = kRel[pick(6)];
    if (chance(4)) return cat({text(depth), rel, text(depth)});
    Num t = static_cast<Num>(pick(4));
    // Both sides are made for the same t, and text is compared only with text, so a comparison
    // does not mix strings and numbers.
    return cat({numeric(t, depth), rel, numeric(t, depth)});
  }

  std::string condition(int depth) {
    std::string c = comparison(depth);
    if (chance(3)) c += cat({chance(2) ? " AND " : " OR ", comparison(depth - 1)});
    return c;
  }

  std::string text(int depth) {
    // The first three cases are the operands and the only ones left at depth 0; the rest build on
    // smaller texts.
    switch (depth <= 0 ? pick(3) : pick(10)) {
      case 0: return stringConstant();
      case 1: return chance(4) ? record() + ".N$" : stringVar();
      case 2: return stringElement();
      case 3: case 4: return cat({text(depth - 1), " + ", text(depth - 1)});
      case 5: return cat({"LEFT$(", text(depth - 1), ", ", numeric(kInt, depth - 1), ")"});
      case 6: return cat({"MID$(", text(depth - 1), ", ", numeric(kInt, 0), ", ", numeric(kInt, 0), ")"});
      case 7: return "STR$(" + numeric(static_cast<Num>(pick(4)), depth - 1) + ")";
      case 8: return chance(2) ? "CHR$(" + numeric(kInt, 0) + ")" : "UCASE$(" + text(depth - 1) + ")";
      default: {
        std::string c = stringCall(depth - 1);
        return c.empty() ? stringVar() : c;
      }
    }
  }

  // --- subroutines ------------------------------------------------------------------------
  struct Param {
    std::string name;
    Num type;
    bool byReference;
    // When set, type is only a filler: arguments() tests this flag before it looks at the type,
    // and params_ leaves such parameters out.
    bool record = false;  // RECORD T P
  };
  struct Sub {
    std::string name;  // with its suffix
    int result;        // a Num, or 4 for a string
    std::vector<Param> params;
  };

  // Writes the argument list in parameter order. The first argument is always the depth: 0 to 3
  // from outside, or N% - 1 when the subroutine calls itself.
  std::string arguments(const Sub& s, int depth, bool recursive) {
    std::string a = "(";
    for (size_t k = 0; k < s.params.size(); ++k) {
      const Param& p = s.params[k];
      if (k > 0) a += ", ";
      if (k == 0) {
        a += recursive ? "N% - 1" : num(pick(4));  // the depth that counts down
      } else if (p.record) {
        a += record();
      } else if (p.byReference) {
        // A VAR parameter gets a variable or array element of exactly its type, while a value
        // parameter may get any expression of that type or a narrower one.
        a += chance(3) ? element(p.type) : scalar(p.type);
      } else {
        a += numeric(p.type, depth);
      }
    }
    return a + ")";
  }
  // A call of a subroutine defined above (or of the one being compiled,
  // with the depth counted down) that returns a number; empty when none.
  std::string call(Num t, int depth) {
    // Holds pointers into subs_, not copies, because the recursive case is recognised by comparing
    // the address with current_.
    std::vector<const Sub*> fit;
    for (const Sub& s : subs_) {
      if (s.result <= static_cast<int>(t)) fit.push_back(&s);
    }
    // callDepth_ counts the calls whose arguments are being written. A call may stand in another
    // call's arguments, but a third level is refused.
    if (fit.empty() || depth < 0 || callDepth_ > 1) return {};
    const Sub& s = *fit[static_cast<size_t>(pick(static_cast<int>(fit.size())))];
    ++callDepth_;
    std::string c = s.name + arguments(s, depth, inSub_ && &s == current_);
    --callDepth_;
    return c;
  }
  std::string stringCall(int depth) {
    // Takes the first string subroutine, without spending a byte on the choice.
    for (const Sub& s : subs_) {
      if (s.result == 4 && callDepth_ <= 1 && depth >= 0) {
        ++callDepth_;
        std::string c = s.name + arguments(s, depth, inSub_ && &s == current_);
        --callDepth_;
        return c;
      }
    }
    return {};
  }

  void subroutine(int k) {
    Sub s;
    s.result = pick(5);
    s.name = "P" + num(k) + (s.result == 4 ? "$" : kSuffix[s.result]);
    s.params.push_back({"N%", kInt, false});
    int more = pick(3);
    for (int j = 0; j < more; ++j) {
      Num t = static_cast<Num>(pick(4));
      s.params.push_back({"A" + num(j) + kSuffix[t], t, chance(2)});
    }
    if (chance(3)) s.params.push_back({"P", kInt, false, true});
    std::string head = "SUBROUTINE " + s.name + "(";
    for (size_t j = 0; j < s.params.size(); ++j) {
      if (j > 0) head += ", ";
      if (s.params[j].record) {
        head += "RECORD T P";
      } else {
        head += (s.params[j].byReference ? "VAR " : "") + s.params[j].name;
      }
    }
    line(head + ")");
    // Added before the body is written so that the body can call its own subroutine.
    subs_.push_back(s);
    // Points into the vector, so it is taken after push_back, which may move the elements. Nothing
    // is added to subs_ while the body is being written, so it stays valid until it is cleared
    // below.
    current_ = &subs_.back();
    params_.clear();
    hasRecordParam_ = false;
    for (size_t j = 1; j < s.params.size(); ++j) {
      if (s.params[j].record) hasRecordParam_ = true;
      else params_.push_back(s.params[j]);
    }
    inSub_ = true;
    ++indent_;
    // loops in a subroutine count with locals, one set per call
    line("LOCAL K%, Q#, T$, F0%, F1%, F2%, F0&, F1&, F2&, F0, F1, F2, F0#, F1#, F2#, W0%, W1%, W2%");
    line("IF N% <= 0 THEN RETURN " + result(s.result, 0));
    block(3);
    line("RETURN " + result(s.result, 2));
    --indent_;
    line("ENDSUB");
    inSub_ = false;
    hasRecordParam_ = false;
    current_ = nullptr;
  }
  std::string result(int type, int depth) {
    if (type == 4) return text(depth);
    // the recursion happens here at most: the depth parameter counts down
    return numeric(static_cast<Num>(type), depth);
  }

  // --- statements ----------------------------------------------------------------------------
  void block(int maxStatements) {
    int n = 1 + pick(maxStatements);
    for (int k = 0; k < n && lines_ < 150; ++k) statement();
  }

  void statement() {
    int nesting = static_cast<int>(loops_.size()) + ifDepth_;
    // With three loops and IF blocks open, only choices 0 to 9 remain, none of which contains a
    // block.
    int choice = pick(nesting >= 3 ? 10 : 18);
    switch (choice) {
      case 0: case 1: case 2: {
        Num t = static_cast<Num>(pick(4));
        line(cat({chance(5) ? field(t) : scalar(t), " = ", numeric(chance(4) ? static_cast<Num>(pick(4)) : t, 2)}));
        break;
      }
      case 3: {
        Num t = static_cast<Num>(pick(4));
        if (chance(2)) {  // an update: the same target on both sides
          static const char* const kOps[] = {" + ", " - ", " * ", " / ", " AND ", " OR "};
          std::string target = chance(2) ? element(t) : scalar(t);
          // AND and OR are the last two entries, so only Integer targets can reach them.
          const char* op = kOps[pick(t == kInt ? 6 : 4)];
          // The target's text is made once and used twice, so both sides name the same element, as
          // in AL&(2) = AL&(2) + 7L.
          line(cat({target, " = ", target, op, numeric(t, 1)}));
        } else {
          line(cat({element(t), " = ", numeric(t, 2)}));
        }
        break;
      }
      case 4:
        line(cat({chance(4) ? record() + ".N$" : chance(2) ? stringVar() : stringElement(), " = ", text(2)}));
        break;
      case 5: print(); break;
      case 6: {
        Num t = static_cast<Num>(pick(4));
        line(cat({"IF ", condition(1), " THEN ", scalar(t), " = ", numeric(t, 1)}));
        break;
      }
      case 7: procedureStatement(); break;
      case 8: {
        // kDouble as the limit admits every numeric subroutine and leaves out the string ones,
        // whose result is 4.
        std::string c = call(static_cast<Num>(3), 1);
        if (!c.empty()) line("GOSUB " + c);
        else line(scalar(kInt) + " = " + numeric(kInt, 1));
        break;
      }
      case 9:
        // BREAK is written only while a loop is open; outside loops the test draws no byte.
        if (!loops_.empty() && chance(3)) line("BREAK");
        else print();
        break;
      case 10: case 11: ifBlock(); break;
      case 12: case 13: forLoop(); break;
      case 14: whileLoop(); break;
      case 15: repeatLoop(); break;
      case 16: recordStatement(); break;
      default: gotoForward(); break;
    }
  }

  // Whole records: copied (MOV) and cleared (NLL), a fixed-string field too.
  void recordStatement() {
    switch (pick(4)) {
      case 0: case 1: line(cat({record(), " = ", record()})); break;
      case 2: line(record() + " = NIL"); break;
      default: line(record() + ".N$ = NIL"); break;
    }
  }

  void print() {
    std::string s = "PRINT ";
    int items = 1 + pick(3);
    for (int k = 0; k < items; ++k) {
      if (k > 0) s += chance(2) ? "; " : ", ";
      s += chance(3) ? text(1) : numeric(static_cast<Num>(pick(4)), 1);
    }
    if (chance(4)) s += ";";
    line(s);
  }

  void procedureStatement() {
    switch (pick(6)) {
      case 0:
        // The last operand has to be the name of an Integer variable, so it is built here and not
        // by numeric().
        line(cat({"MESSAGEBOX ", text(1), ", \"caption\", ", numeric(kInt, 0), ", ",
                  inSub_ && chance(2) ? "K%" : "V" + num(pick(3)) + "%"}));
        break;
      case 1: {
        static const char* const kEdit[] = {"SET$", "INSERT$"};
        // The first operand is a string variable or array element, not an expression, since the
        // statement changes it in place.
        line(cat({kEdit[pick(2)], " ", chance(2) ? stringVar() : stringElement(), ", ", numeric(kInt, 0),
                  ", ", text(1)}));
        break;
      }
      case 2:
        line(cat({"DELETE$ ", chance(2) ? stringVar() : stringElement(), ", ", numeric(kInt, 0), ", ",
                  numeric(kInt, 0)}));
        break;
      case 3: line(chance(2) ? "TRACE ON" : "TRACE OFF"); break;
      case 4: line(cat({"TRACE ", numeric(static_cast<Num>(pick(4)), 1), ", ", text(0)})); break;
      default: line(cat({"LOCATE ", numeric(kInt, 1), ", ", numeric(kInt, 0)})); break;
    }
  }

  void ifBlock() {
    // a comparison, or an Integer tested alone (IF F%(I%) THEN)
    line("IF " + (chance(5) ? (chance(2) ? element(kInt) : scalar(kInt)) : condition(1)) + " THEN");
    ++ifDepth_;
    ++indent_;
    block(3);
    --indent_;
    // Each round spends a byte, and chance() is false at the end of the input, so the number of
    // ELSEIF branches is bounded.
    while (chance(3)) {
      line("ELSEIF " + condition(1) + " THEN");
      ++indent_;
      block(2);
      --indent_;
    }
    if (chance(2)) {
      line("ELSE");
      ++indent_;
      block(2);
      --indent_;
    }
    line("ENDIF");
    --ifDepth_;
  }

  void forLoop() {
    // The number of open loops serves as the index, so nested loops never share a variable.
    int depth = static_cast<int>(loops_.size());
    Num t = static_cast<Num>(chance(2) ? kInt : pick(4));
    std::string v = loopPrefix_ + num(depth) + kSuffix[t];
    bool down = chance(4);
    int from = pick(4), count = pick(6);
    // The bounds always agree with the direction: from = 2 and count = 3 give 2 TO 5, or 5 DOWNTO
    // 2. A count of 0 makes both ends equal.
    std::string head = "FOR " + v + " = " + num(down ? from + count : from) + (down ? " DOWNTO " : " TO ") +
                       num(down ? from : from + count);
    if (chance(3)) head += " STEP " + std::string(t >= kReal && chance(2) ? "0.5" : num(1 + pick(3)));
    line(head);
    // Pushed only for the body, where numeric() may read the variable and BREAK becomes possible.
    loops_.push_back({v, t});
    ++indent_;
    block(4);
    --indent_;
    loops_.pop_back();
    line("NEXT");
  }

  void whileLoop() {
    std::string w = counter();
    line(w + " = 0");
    // The counter limit is 1 to 5, and any further comparison is joined with AND so that it can
    // end the loop early but not prolong it.
    line(cat({"WHILE ", w, " < ", num(1 + pick(5)), chance(3) ? " AND " + comparison(0) : ""}));
    loops_.push_back({w, kInt});
    ++indent_;
    // The increment comes ahead of the body, where no generated GOTO can jump over it, so each
    // pass moves towards the limit.
    line(w + " = " + w + " + 1");
    block(3);
    --indent_;
    loops_.pop_back();
    line("WEND");
  }

  void repeatLoop() {
    std::string w = counter();
    line(w + " = 0");
    line("REPEAT");
    loops_.push_back({w, kInt});
    ++indent_;
    line(w + " = " + w + " + 1");
    block(3);
    --indent_;
    loops_.pop_back();
    // The limit is drawn after the body has been written. As the test comes last, a limit of 3
    // gives three passes unless BREAK ends the loop sooner.
    line("UNTIL " + w + " >= " + num(1 + pick(5)));
  }

  // The timer handler gets X instead of W, since it can interrupt a main loop whose counter has
  // the same index.
  std::string counter() {
    std::string prefix = loopPrefix_ == "H" ? "X" : "W";
    return prefix + num(static_cast<int>(loops_.size())) + "%";
  }

  // The label follows the block, so the jump only goes forward and cannot form a loop. The skipped
  // statements are still part of the program text. labels_ is never reset, which keeps labels
  // unique across subroutines, main program and handler.
  void gotoForward() {
    std::string label = "L" + num(labels_++);
    line("GOTO " + label);
    block(2);
    line(label + ":");
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string text_;
  int indent_ = 0;
  int lines_ = 0;
  // In the order of the DIM line: AI% (first dimension), AL&, AR, AD#, AS$, AJ%.
  int bounds_[6] = {};
  int bounds2_ = 1;
  bool inSub_ = false;
  bool hasRecordParam_ = false;
  std::vector<Sub> subs_;
  const Sub* current_ = nullptr;
  std::vector<Param> params_;
  struct Loop {
    std::string name;  // its variable (or counter)
    Num type;
  };
  // The loops enclosing the current statement, innermost last. Each push is matched by a pop, so
  // it is empty again when a subroutine, the main block or the handler begins.
  std::vector<Loop> loops_;
  std::string loopPrefix_ = "F";
  int ifDepth_ = 0;
  int callDepth_ = 0;
  int labels_ = 0;
};

}  // namespace

// With size 0 nothing is read from data: all bounds are 1, there are no subroutines, and the main
// program and the timer handler, which pick(3) == 0 selects, each hold the single statement V0% =
// 0.
GeneratedProgram generateProgram(const uint8_t* data, size_t size) {
  Generator g(data, size);
  return g.program();
}

}  // namespace corvane::testing
