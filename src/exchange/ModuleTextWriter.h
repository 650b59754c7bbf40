#pragma once
// The module text of an imported module, as plcc import writes it: types,
// global variables, functions, function blocks and programs, in that order,
// each writer's text on lines of its own.
//
// Module text only holds what its reader takes back. What it has no form for
// is left out of the text and named in the message collection, so that the
// caller can tell a complete text from a partial one:
// - the initial values of the inputs and locals of functions (warning X0042
//   with the function and the variable; the native document keeps them);
// - the inheritance clauses and methods of function blocks (warning X0042
//   with the block and the clause or method);
// - interfaces (one line each).
// Each part left out counts in GetLeftOutCount. The module is written as it
// is: what a write sets aside for a moment is back in place on return.

#include "platform/CString.h"

class CPlcErrors;
class CPlcFunction;
class CPlcModule;

class CModuleTextWriter {
 public:
  // errors, when given, receives a message for each part left out.
  explicit CModuleTextWriter(CPlcErrors* errors = nullptr) : m_pErrors(errors) {}

  CString Write(CPlcModule& module);
  // Parts the last Write left out.
  int GetLeftOutCount() const { return m_nLeftOut; }

 private:
  CString WriteFunction(CPlcFunction& function);

  CPlcErrors* m_pErrors = nullptr;
  int m_nLeftOut = 0;
};
