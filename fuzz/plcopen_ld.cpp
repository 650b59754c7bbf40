// The PLCopen ladder import: an LD body element of a PLCopen document cut
// into LD2 networks against the symbols of a module that holds the bundled
// standard library, as the PLCopen project import hands its bodies on. The
// import only looks blocks up in the module, so one module serves every run.

#include "build/PlcOperator.h"
#include "core/PlcModuleSymbols.h"
#include "ld2/PlcLD2Objects.h"
#include "FuzzSupport.h"

namespace {

struct Project {
  fuzz::PlccSession session;
  std::unique_ptr<CPlcModuleSymbols> symbols;

  Project() {
    std::unique_ptr<CPlcModule> standard = LoadStandardLibrary();
    if (standard) MergeStandardLibrary(session.module, *standard);
    symbols = std::make_unique<CPlcModuleSymbols>(&session.module, true, false);
    symbols->AddPlcObjectList(const_cast<CPlcObjList*>(&CPlcOperator::GetOperators()), PLCOBJ_OPERATOR, true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Project project;
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::AsPlccMain([&] {
    CXMLDocument document;
    if (!document.loadXML(text.GetString())) return;
    CXMLElement root = document.getDocumentElement();
    if (root.empty()) return;
    CString property;
    property.Format(L"xmlns:plcopen='%s'", root.getNamespaceURI().GetString());
    document.setProperty(L"SelectionNamespaces", property.GetString());
    // A whole document gives its first LD body; a bare body is read as it is.
    CXMLElement body = root.getBaseName() == L"LD" ? root : document.selectSingleNode(L"//plcopen:LD");
    if (body.empty()) return;
    CPlcErrors errors;
    InstallPlccMessages(errors);
    CPlcLD2Code code;
    code.PLCopenXMLDeserialize(body, project.symbols.get(), &project.session.module, &errors);
  });
  return 0;
}
