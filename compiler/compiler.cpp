#include "compiler/compiler.h"

#include "compiler/emitter.h"
#include "compiler/listing.h"
#include "compiler/scanner.h"

namespace corvane::compiler {

void beginCompile(Compiler& c, const uint8_t* text, size_t length) {
  c.image.resetForCompile();

  c.scan = ScannerState{};
  c.scan.text = text;
  c.scan.length = length;
  setUpScannerTables(c);

  c.sym = SymbolState{};
  c.rec = RecordState{};
  c.expr = ExpressionState{};
  c.flow = ControlState{};
  c.emit = EmitState{};
  c.driver = DriverState{};
  clearErrorList(c);

  // Files left open by a compile that did not finish start anew.
  c.out.listing.close();
  c.out.dump.close();
  openOutputFiles(c);

  emit(c, OP_NOP);
}

}  // namespace corvane::compiler
