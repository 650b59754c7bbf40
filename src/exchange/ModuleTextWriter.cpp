/*
 * Runs CPlcSource over the module's lists in a fixed order and joins the results into one string
 * through AppendPiece. Write uses a single writer for everything but functions; WriteFunction
 * makes a new one for each call and changes the function's variables while that writer runs. Both
 * add to m_nLeftOut, which Write sets to zero first, so the count covers one call. Parts are
 * counted even when m_pErrors is null; only the messages are skipped then.
 */
#include "exchange/ModuleTextWriter.h"

#include <utility>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "exchange/PlcSource.h"
#include "types/PlcInit.h"
#include "types/PlcVar.h"

namespace {

constexpr wchar_t kLetterExchange = L'X';
constexpr int kWarnNotCarried = 42;

// Appends one writer's text on a line of its own: two declarations must
// never run into one word ("END_TYPETYPE").
void AppendPiece(CString& text, const CString& piece) {
  // An empty piece returns before the line break is added, so a kind with no output leaves no
  // blank line.
  if (piece.IsEmpty()) return;
  // The break is added only if needed: "A" then "B" gives "A\nB", and "A\n" then "B" gives the
  // same.
  if (!text.IsEmpty() && text[text.GetLength() - 1] != L'\n') text += L"\n";
  text += piece;
}

void Configure(CPlcSource& writer) {
  writer.SetWriteHeadOnDef(true);
  writer.SetWriteComment(true);
  writer.SetSaveEnumBaseType(true);
}

}  // namespace

CString CModuleTextWriter::WriteFunction(CPlcFunction& function) {
  // The reader takes no initial value in the inputs and plain locals of a
  // function: they are set aside while the function is written.
  std::vector<std::pair<CPlcVar*, CPlcInit>> setAside;
  for (const CPlcObjList* list : {&function.GetInputVars(), &function.GetVarList()}) {
    for (CPlcObject* object : *list) {
      CPlcVar* var = dynamic_cast<CPlcVar*>(object);
      // Either test alone is enough to set a value aside: an initial value can be empty in itself
      // and still have an init file. Entries that are not a CPlcVar are skipped.
      if (var == nullptr || (var->GetInit().IsEmpty() && !var->GetInit().HasInitFile())) continue;
      // The copy must be taken before the next line overwrites the value, as it is the only source
      // for the restore.
      setAside.emplace_back(var, var->GetInit());
      var->GetInit() = CPlcInit();
      ++m_nLeftOut;
      if (m_pErrors != nullptr) {
        const CSourceRef ref = function.GetSourceRef();
        const CString what = L"initial value of " + var->GetName().Get() + L" (--xml keeps it)";
        m_pErrors->AddWarning(kWarnNotCarried, kLetterExchange, &ref, function.GetName().GetString(),
                              what.GetString());
      }
    }
  }
  CPlcSource writer(true);
  Configure(writer);
  writer.SaveFunction(&function, true, true, false);
  // Must come after SaveFunction, or the values would be there when the text is written. An early
  // return added above this loop would leave the caller's module without them.
  for (auto& [var, init] : setAside) var->GetInit() = init;
  return writer.GetSourceText();
}

CString CModuleTextWriter::Write(CPlcModule& module) {
  m_nLeftOut = 0;
  CString text;
  CPlcSource writer(true);
  Configure(writer);
  writer.SaveTypedefs(&module.AccessTypeDefsList(), false);
  AppendPiece(text, writer.GetSourceText());
  writer.SaveSubranges(&module.AccessSubrangesList());
  AppendPiece(text, writer.GetSourceText());
  writer.SaveEnums(&module.AccessEnumsList());
  AppendPiece(text, writer.GetSourceText());
  writer.SaveStructs(&module.AccessStructsList(), false);
  AppendPiece(text, writer.GetSourceText());
  const struct {
    PlcSourceVarType section;
    ATTVAR filter;
  } globals[] = {{SRCVAR_GLOBAL, ATTVAR_NONE}, {SRCVAR_GLOBAL_CONST, ATTVAR_CONSTANT},
                 {SRCVAR_GLOBAL_RETAIN, ATTVAR_RETAIN}};
  // The same global list is passed three times, each time with another section and filter, so
  // plain, constant and retain variables come out as separate pieces in that order.
  for (const auto& g : globals) {
    writer.SaveVars(g.section, &module.AccessGlobalVarsList(), g.filter, false, true, true, false);
    AppendPiece(text, writer.GetSourceText());
  }
  for (CPlcObject* object : module.AccessFunctionsList()) {
    // The kind test is what makes the static_cast below valid; null entries and other kinds are
    // passed over without being counted.
    if (!object || !object->IsFunction()) continue;
    AppendPiece(text, WriteFunction(*static_cast<CPlcFunction*>(object)));
  }
  for (CPlcObject* object : module.AccessFunctionBlocksList()) {
    if (!object || !object->IsFunctionBlock()) continue;
    auto* block = static_cast<CPlcFunctionBlock*>(object);
    writer.SaveFunctionBlock(block, true, true, false, false);
    AppendPiece(text, writer.GetSourceText());
    // Module text has no form for inheritance and methods.
    std::vector<CString> parts;
    // A block that extends one block, implements two interfaces and has two methods yields five
    // parts, so five counts and up to five warnings.
    if (!block->GetExtends().IsEmpty()) parts.push_back(L"EXTENDS " + block->GetExtends().Get());
    for (const CPlcIdent& name : block->GetImplementedInterfaces()) parts.push_back(L"IMPLEMENTS " + name.Get());
    for (const CPlcObject* method : block->GetMethods())
      if (method != nullptr) parts.push_back(L"method " + method->GetName().Get());
    for (const CString& part : parts) {
      ++m_nLeftOut;
      if (m_pErrors == nullptr) continue;
      const CSourceRef ref = block->GetSourceRef();
      const CString what = part + L" (--xml keeps it)";
      m_pErrors->AddWarning(kWarnNotCarried, kLetterExchange, &ref, block->GetName().GetString(), what.GetString());
    }
  }
  for (CPlcObject* object : module.AccessProgramsList()) {
    if (!object || !object->IsProgram()) continue;
    writer.SaveProgram(static_cast<CPlcProgram*>(object), true, true, false);
    AppendPiece(text, writer.GetSourceText());
  }
  // Nor for interfaces.
  for (const CPlcObject* object : module.GetInterfacesList()) {
    if (object == nullptr) continue;
    ++m_nLeftOut;
    if (m_pErrors == nullptr) continue;
    // A warning: the rest of the module is written. The position names the
    // interface, so that the message can name it as its unit.
    CSourceRef ref;
    ref.SetPathName(object->GetName().GetString());
    // The record is tested because the call returns a pointer that may be null; the type is set on
    // it afterwards.
    if (PLCERRREC* record = m_pErrors->AddGenericMsg(L"interfaces are written with --xml only; left out", &ref))
      record->type = MSG_WARNING;
  }
  return text;
}
