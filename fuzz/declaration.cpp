// The declaration parser alone: each of its five fronts and the initial-value
// reader on the same text, so that a mutation of one declaration reaches the
// grammar deeper than it would inside a whole module.

#include "parse/PPlcInitValues.h"
#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclaration.h"
#include "types/PlcInit.h"
#include "FuzzSupport.h"

namespace {

template <typename Front>
void ParseWith(const CString& text) {
  parser::CParserDeclFactory factory;
  Front front(factory);
  front.ParseString(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CString text;
  if (!fuzz::DecodeInput(data, size, text)) return 0;
  fuzz::RecordProgramErrors();
  fuzz::AsPlccMain([&] {
    ParseWith<parser::CParserDeclaration>(text);
    ParseWith<parser::CParserUserDataDefinition>(text);
    ParseWith<parser::CParserTypeDefinition>(text);
    ParseWith<parser::CParserSubrange>(text);
    ParseWith<parser::CParserInitialization>(text);
    CString message;
    CPlcInit target;
    plc::CPPlcInitValues::ParseInitString(text.GetString(), &message, &target);
  });
  return 0;
}
