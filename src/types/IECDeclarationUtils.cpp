#include "types/IECDeclarationUtils.h"

#include <cstring>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/ParserDeclException.h"
#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclaration.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/IECTextWriting.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"

namespace plc {

namespace {

const char kSource[] = "IECDeclarationUtils";

// What terminates the generated texts.
const CString kNewLine(L"\n");
const CString kBlankLine(L"\n\n");

// Reports and goes on; the text is not changed. The line comes from the caller, so the report
// points at the method that built the text.
void CheckNoCarriageReturn(const CString& text, int line) {
  if (text.Find(L'\r') >= 0) ProgramError(kSource, line, L"carriage return in a generated declaration");
}

std::string NameOf(const parser::CParserDeclVariable& var) { return var.GetName(); }

[[noreturn]] void ThrowAtVariable(const parser::CParserDeclVariable& var, int32_t code) {
  const int32_t line = static_cast<int32_t>(var.GetLine());
  const int32_t column = static_cast<int32_t>(var.GetColumn());
  throw parser::CParserException(NameOf(var), line, line, column, column, code);
}

template <class Front>
[[noreturn]] void ThrowParseError(const Front& front) {
  throw parser::CParserException(TStringToUtf8(front.GetErrorMessage()), front.GetLineStart(), front.GetLineEnd(),
                                 front.GetColStart(), front.GetColEnd(), front.GetErrorCode());
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---------------------------------------------------------------------------
// Pragmas and line feeds

void CIECDeclarationUtils::AdjustPlcSourceString(CString* text) {
  text->Replace(L"{G:\"", L"(*");
  text->Replace(L"\"}", L"*)");
  text->Replace(L"{ DE:\"", L"(* ");
  text->Replace(L"\" }", L" *)");
}

void CIECDeclarationUtils::RemoveAllTrailingNewlines(CString* text) {
  int n = text->GetLength();
  while (n > 0 && (*text)[n - 1] == L'\n') --n;
  text->Truncate(n);
}

CString CIECDeclarationUtils::FormatDescriptionForGrid(const CString& description) {
  CString text(description);
  text.Trim();
  return text;
}

CString CIECDeclarationUtils::FormatDescriptionForText(const CString& description) {
  return L" " + FormatDescriptionForGrid(description) + L" ";
}

// ---------------------------------------------------------------------------
// Generated texts

CString CIECDeclarationUtils::ComputeIECDeclaration(const CPlcObjList& vars, PlcSourceVarType block, ATTVAR attr,
                                                    bool withTypes) {
  CString text = WriteIECVarBlockText(vars, block, attr, withTypes);
  AdjustPlcSourceString(&text);
  // Empty text stays empty; any other text gets its varying run of line feeds replaced by exactly
  // one blank line.
  if (!text.IsEmpty()) {
    RemoveAllTrailingNewlines(&text);
    text += kBlankLine;
  }
  CheckNoCarriageReturn(text, __LINE__);
  return text;
}

CString CIECDeclarationUtils::CreateIECArrayDeclarationString(const CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable");
    return CString();
  }
  const CPlcType& type = var->GetType();
  CString typeText = type.GetName().Get();
  // The length belongs to the element type, so it is added before the array prefix: an array of
  // strings reads like ARRAY[1..3] OF STRING[20].
  if (type.IsStringType()) typeText += type.GetStrLenField().GetLenInBrackets();
  if (var->GetArrayDimensions() == 0) return typeText;
  CString text;
  text.Format(L"ARRAY[%s] OF %s", var->GetDimensionsString(false), typeText);
  return text;
}

CString CIECDeclarationUtils::ComputeIECPouDeclaration(CPlcProgram* pou) {
  if (pou == nullptr) {
    ProgramError(kSource, __LINE__, L"no unit");
    return CString();
  }
  CString text;
  const CString name = pou->GetName().Get();
  switch (pou->GetObjectType()) {
    case PLCOBJ_PROGRAM:
      text = L"PROGRAM " + name;
      break;
    case PLCOBJ_FB:
      // The cast only checks that the object kind and the class agree; its result is not used.
      if (dynamic_cast<CPlcFunctionBlock*>(pou) == nullptr) {
        ProgramError(kSource, __LINE__, L"function block kind on another class");
        return CString();
      }
      text = L"FUNCTION_BLOCK " + name;
      break;
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
    case PLCOBJ_METHODPROTOTYPE: {
      const CPlcFunction* function = dynamic_cast<const CPlcFunction*>(pou);
      if (function == nullptr) {
        ProgramError(kSource, __LINE__, L"function kind on another class");
        return CString();
      }
      text = (pou->GetObjectType() == PLCOBJ_FUNCTION ? L"FUNCTION " : L"METHOD ") + name;
      const CPlcVar& result = function->GetResultVar();
      // A function with a result reads like "FUNCTION Add: INT"; a void result adds nothing after
      // the name. Array results work too, through the shared helper.
      if (!result.IsVoidResult()) text += L": " + CreateIECArrayDeclarationString(&result);
      break;
    }
    default:
      // The text is still empty here, so the caller gets just the blank line, not an empty text as
      // for null.
      ProgramError(kSource, __LINE__, L"not a unit kind");
      break;
  }
  return text + kBlankLine;
}

CString CIECDeclarationUtils::ComputeIECDefDeclaration(CPlcObject* type) {
  if (type == nullptr) {
    ProgramError(kSource, __LINE__, L"no type");
    return CString();
  }
  const enuPLCObjType kind = type->GetObjectType();
  if (kind != PLCOBJ_TYPEDEF && kind != PLCOBJ_STRUCT && kind != PLCOBJ_ENUM && kind != PLCOBJ_SUBRANGE) {
    ProgramError(kSource, __LINE__, L"not a type definition");
    return CString();
  }
  CString text = WriteIECTypeDefinitionText(type);
  AdjustPlcSourceString(&text);
  if (!text.IsEmpty()) {
    RemoveAllTrailingNewlines(&text);
    text += kBlankLine;
  }
  // Checked after the rewriting, so a brace found here was not part of a form that
  // AdjustPlcSourceString replaces. The text is returned all the same.
  if (text.FindOneOf(L"{}\r") >= 0) ProgramError(kSource, __LINE__, L"pragma or carriage return left in a type text");
  return text;
}

CString CIECDeclarationUtils::ComputeIECEnumDeclaration(CPlcEnum* enumeration) {
  return ComputeIECDefDeclaration(enumeration);
}

// ---------------------------------------------------------------------------
// Editing texts

CString CIECDeclarationUtils::InsertVar(const CString& text, const CPlcVar* var, unsigned position) {
  // Position 0 appends a new block holding the variable; any other value inserts a single
  // declaration line into the text. 0 is also what GetIECVariableBlockPosition returns when no
  // block fits.
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable to insert");
    return text;
  }
  CPlcVar* writable = const_cast<CPlcVar*>(var);
  CString result;
  if (position != 0) {
    CString line = WriteIECVarLineText(writable);
    AdjustPlcSourceString(&line);
    // The position counts UTF-8 bytes, so the text is edited in that form: in "ä;" the end is
    // position 3, while the CString has two characters.
    std::string utf8 = TStringToUtf8(text);
    if (position > utf8.size()) {
      ProgramError(kSource, __LINE__, L"insert position beyond the text");
      position = static_cast<unsigned>(utf8.size());
    }
    utf8.insert(position, TStringToUtf8(line));
    result = Utf8ToCString(utf8);
  } else {
    result = text;
    if (!result.IsEmpty()) {
      RemoveAllTrailingNewlines(&result);
      result += kBlankLine;
    }
    PlcSourceVarType block = SRCVAR_LOCAL;
    // Without an owner the variable is global, and its attribute is tested before its class: a
    // constant external variable goes to SRCVAR_GLOBAL_CONST. With an owner, a constant goes to
    // SRCVAR_LOCAL_CONST whatever its class, while a retained one keeps the block of its class and
    // hands its attribute to ComputeIECDeclaration below.
    if (var->GetOwner() == nullptr) {
      if (var->GetAttr() == ATTVAR_CONSTANT)
        block = SRCVAR_GLOBAL_CONST;
      else if (var->GetAttr() == ATTVAR_RETAIN)
        block = SRCVAR_GLOBAL_RETAIN;
      else
        block = var->GetClass() == CLASSVAR_EXTERNAL ? SRCVAR_EXTERNAL : SRCVAR_GLOBAL;
    } else if (var->GetAttr() == ATTVAR_CONSTANT) {
      block = SRCVAR_LOCAL_CONST;
    } else {
      switch (var->GetClass()) {
        case CLASSVAR_INPUT: block = SRCVAR_INPUT; break;
        case CLASSVAR_OUTPUT: block = SRCVAR_OUTPUT; break;
        case CLASSVAR_INOUT: block = SRCVAR_INOUT; break;
        case CLASSVAR_EXTERNAL: block = SRCVAR_EXTERNAL; break;
        case CLASSVAR_LOCAL: block = SRCVAR_LOCAL; break;
        default:
          ProgramError(kSource, __LINE__, L"a result variable has no block of its own");
          block = SRCVAR_LOCAL;
          break;
      }
    }
    CPlcObjList list(true, L"");
    list.AddTail(writable);
    result += ComputeIECDeclaration(list, block, var->GetAttr(), true);
  }
  // Both paths end alike, with exactly one blank line, whatever number of line feeds the text
  // ended in.
  RemoveAllTrailingNewlines(&result);
  result += kBlankLine;
  CheckNoCarriageReturn(result, __LINE__);
  return result;
}

CString CIECDeclarationUtils::DeleteVar(const CString& text, const parser::CParserDeclVariable* var) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable to delete");
    return CString();
  }
  // The parser's positions are byte offsets into UTF-8, so the cutting is done there. The text
  // must be the one var was parsed from, or the offsets point elsewhere.
  std::string utf8 = TStringToUtf8(text);
  const std::size_t size = utf8.size();
  const std::size_t position = var->GetAbsolutePosition();
  const std::size_t nameEnd = position + var->GetName().size();
  parser::CParserDeclVarBlock* block = var->GetVarBlock();
  parser::CParserDeclVariableList* list = block != nullptr ? block->GetDeclVariableList() : nullptr;

  // Cuts [first, last) out of the text, within its bounds.
  auto cut = [&utf8](std::size_t first, std::size_t last) {
    last = std::min(last, utf8.size());
    if (first < last) utf8.erase(first, last - first);
  };

  // The first name of "a, b : INT" is followed by a comma up to which it goes.
  std::size_t afterName = nameEnd;
  while (afterName < size && IsBlankOrTab(utf8[afterName])) ++afterName;
  // Only the first name of a shared declaration needs this; later ones take the comma before them
  // instead. GetIdentifierPosition counts from 0.
  const bool firstOfSeveral = var->GetManyIdentifiers() && var->GetIdentifierPosition() == 0 && afterName < size &&
                              utf8[afterName] == ',';

  if (position > size || nameEnd > size) {
    ProgramError(kSource, __LINE__, L"variable position beyond the text");
  } else if (var->GetManyIdentifiers() && var->GetIdentifierPosition() > 0) {
    // From the comma before the name up to the end of the name.
    const std::size_t comma = position == 0 ? std::string::npos : utf8.rfind(',', position - 1);
    // For "a, b : INT" with b at 3, the search back from 2 finds the comma at 1; cutting from 1 up
    // to 4 leaves "a : INT".
    if (comma == std::string::npos)
      ProgramError(kSource, __LINE__, L"no comma before a name of a shared declaration");
    else
      cut(comma, nameEnd);
  } else if (firstOfSeveral) {
    std::size_t last = afterName + 1;
    while (last < size && IsBlankOrTab(utf8[last])) ++last;
    cut(position, last);
  } else if (list != nullptr && list->Size() == 1) {
    // The only variable: the whole block goes, from its keyword to END_VAR.
    const std::size_t blockStart = block->GetAbsolutePosition();
    // Takes one byte before the block as well; at 0 there is none, and the unsigned subtraction
    // would wrap.
    const std::size_t first = blockStart > 0 ? blockStart - 1 : 0;
    const std::size_t last = block->GetLastAbsolutePosition();
    if (last < first)
      ProgramError(kSource, __LINE__, L"block ends before it starts");
    else
      cut(first, last);
  } else {
    // The line of the variable with its indentation.
    std::size_t first = position;
    while (first > 0 && IsBlankOrTab(utf8[first - 1])) --first;
    // This only reports: it searches up to the end of the text, and the cut follows either way.
    if (utf8.find(var->GetName(), first) == std::string::npos)
      ProgramError(kSource, __LINE__, L"variable name not found in the text");
    cut(first, var->GetLastAbsolutePosition());
  }

  // Comes after the cuts because they still read var and its list. The list has to follow the
  // text, since the next deletion uses Size() == 1 to decide whether the whole block goes.
  if (list != nullptr) list->DeleteVariable(var);
  CString result = Utf8ToCString(utf8);
  RemoveAllTrailingNewlines(&result);
  return result;
}

unsigned CIECDeclarationUtils::FindInitStart(const char* utf8Text, unsigned position) {
  if (utf8Text == nullptr) {
    ProgramError(kSource, __LINE__, L"no text");
    return position;
  }
  const std::size_t length = std::strlen(utf8Text);
  if (position >= length || utf8Text[position] != ':') ProgramError(kSource, __LINE__, L"':' of ':=' expected");
  if (position + 1 >= length || utf8Text[position + 1] != '=')
    ProgramError(kSource, __LINE__, L"'=' of ':=' expected");
  // Clamped, so the result is at most the length even when no ":=" was there. For "x := 5" and
  // position 2 the scan starts at 4 and returns 5.
  std::size_t p = std::min<std::size_t>(static_cast<std::size_t>(position) + 2, length);
  while (p < length && (utf8Text[p] == ' ' || utf8Text[p] == '\t' || utf8Text[p] == '\r' || utf8Text[p] == '\n'))
    ++p;
  return static_cast<unsigned>(p);
}

int CIECDeclarationUtils::FindStringEnd(const CString& text, int position) {
  const int length = text.GetLength();
  if (position < 0) position = 0;
  // A ";" seen first means there is no length in brackets, and the position comes back unchanged.
  // For "STRING[20];" and position 6 the "]" is at 9 and the result is 10; without a "]" it is the
  // text length.
  for (int i = position; i < length; ++i) {
    if (text[i] == L';') return position;
    if (text[i] == L'[') {
      const int close = text.Find(L']', i + 1);
      return close < 0 ? length : close + 1;
    }
  }
  return position;
}

parser::AttributeFlags CIECDeclarationUtils::TranslateVarAttributes(const CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable");
    return parser::ATTR_NONE;
  }
  uint32_t flags = 0;
  if (var->GetAttr() == ATTVAR_RETAIN) flags |= parser::ATTR_RETAIN;
  if (var->GetAttr() == ATTVAR_CONSTANT) flags |= parser::ATTR_CONSTANT;
  switch (var->GetClass()) {
    case CLASSVAR_LOCAL:
      // The owner alone separates VAR from VAR_GLOBAL, since both have the class CLASSVAR_LOCAL.
      flags |= var->GetOwner() != nullptr ? parser::ATTR_VAR : parser::ATTR_VAR_GLOBAL;
      break;
    case CLASSVAR_INPUT: flags |= parser::ATTR_VAR_INPUT; break;
    case CLASSVAR_OUTPUT: flags |= parser::ATTR_VAR_OUTPUT; break;
    case CLASSVAR_INOUT: flags |= parser::ATTR_VAR_IN_OUT; break;
    case CLASSVAR_EXTERNAL: flags |= parser::ATTR_VAR_EXTERNAL; break;
    default:
      ProgramError(kSource, __LINE__, L"a result variable is declared by no block");
      break;
  }
  return static_cast<parser::AttributeFlags>(flags);
}

unsigned CIECDeclarationUtils::GetIECVariableBlockPosition(const CPlcVar* var,
                                                           const std::list<parser::CParserDeclVarBlock*>& blocks) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable");
    return 0;
  }
  const uint32_t flags = TranslateVarAttributes(var);
  // The whole flag set has to be equal, so a retained input finds a VAR_INPUT block only if that
  // is RETAIN too. The first match wins; 0 tells the caller that no block fits.
  for (const parser::CParserDeclVarBlock* block : blocks)
    if (block != nullptr && block->GetAttributes() == flags) return block->GetEndVarLineStart();
  return 0;
}

// ---------------------------------------------------------------------------
// Parsing and checking

void CIECDeclarationUtils::CheckObjectName(const std::string& name, const CPlcObject* object) {
  const CString found = Utf8ToCString(name);
  const CString own = object->GetName().Get();
  // A leading apostrophe on either name forces the exact comparison even when case is ignored:
  // motor matches Motor, but 'motor' does not match 'Motor'.
  const bool exact = CPlcIdent::GetCaseSensitivity() || (!found.IsEmpty() && found[0] == L'\'') ||
                     (!own.IsEmpty() && own[0] == L'\'');
  const bool same = exact ? found == own : found.CompareNoCase(own) == 0;
  // An empty name fails even against an object whose own name is empty.
  if (same && !found.IsEmpty()) return;
  throw parser::CParserException(name.empty() ? std::string("<EMPTY>") : name, 0, 0, 0, 0, kErrObjectName);
}

void CIECDeclarationUtils::DeclVariableList2map(const parser::CParserDeclVariableList& list,
                                                std::unordered_map<CString, parser::CParserDeclVariable*>* names) {
  for (parser::CParserDeclVariable* var : list) {
    if (var == nullptr) continue;
    CString key = Utf8ToCString(var->GetName());
    // Folding the key makes Speed and SPEED collide when case is ignored.
    if (!CPlcIdent::GetCaseSensitivity()) key.MakeUpper();
    if (!CPlcIdent::CheckName(key)) ThrowAtVariable(*var, kErrInvalidName);
    // emplace keeps the first entry, so the exception points at the later declaration. The
    // caller's map may already hold names from other blocks.
    if (!names->emplace(key, var).second) ThrowAtVariable(*var, kErrDuplicateName);
  }
}

void CIECDeclarationUtils::ParseDeclaration(const CString& text) {
  // The factory is local because the parse result is dropped; this is a syntax check without the
  // name and duplicate tests.
  parser::CParserDeclFactory factory;
  parser::CParserDeclaration front(factory);
  front.ParseString(text);
  if (front.GetError()) ThrowParseError(front);
}

std::pair<const parser::CParserDeclPou*, std::list<parser::CParserDeclVarBlock*>>
CIECDeclarationUtils::ParseAndCheckForErrors(parser::CParserDeclFactory* factory, const CString& text,
                                             const CPlcObject* object) {
  if (factory == nullptr) {
    ProgramError(kSource, __LINE__, L"no parse factory");
    return {nullptr, {}};
  }
  // The caller supplies the factory because the returned nodes are used after front is gone.
  parser::CParserDeclaration front(*factory);
  const parser::DeclarationResult parsed = front.ParseString(text);
  if (front.GetError()) ThrowParseError(front);
  // A text without a unit header gives an empty name, which CheckObjectName rejects; a null object
  // skips this test.
  if (object != nullptr) CheckObjectName(parsed.first != nullptr ? parsed.first->GetName() : std::string(), object);
  // One map serves all blocks, so the same name in VAR_INPUT and VAR counts as a duplicate.
  std::unordered_map<CString, parser::CParserDeclVariable*> names;
  for (const parser::CParserDeclVarBlock* block : parsed.second)
    if (block != nullptr && block->GetDeclVariableList() != nullptr)
      DeclVariableList2map(*block->GetDeclVariableList(), &names);
  return {parsed.first, std::list<parser::CParserDeclVarBlock*>(parsed.second.begin(), parsed.second.end())};
}

parser::CParserDeclUserDataDefinition* CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(
    parser::CParserDeclFactory* factory, const CString& text, const CPlcObject* object) {
  if (factory == nullptr) {
    ProgramError(kSource, __LINE__, L"no parse factory");
    return nullptr;
  }
  parser::CParserUserDataDefinition front(*factory);
  parser::CParserDeclUserDataDefinition* definition = front.ParseString(text);
  if (front.GetError()) ThrowParseError(front);
  // A null definition without a parse error counts as an empty name and throws when an object is
  // given; without an object, null is returned.
  if (object != nullptr) CheckObjectName(definition != nullptr ? definition->GetName() : std::string(), object);
  if (definition != nullptr && definition->GetElements() != nullptr &&
      definition->GetElements()->GetDeclVariableList() != nullptr) {
    std::unordered_map<CString, parser::CParserDeclVariable*> names;
    DeclVariableList2map(*definition->GetElements()->GetDeclVariableList(), &names);
  }
  return definition;
}

parser::CParserDeclUserTypeDef* CIECDeclarationUtils::ParseDeclUserTypeDefAndCheckForErrors(
    parser::CParserDeclFactory* factory, const CString& text, const CPlcTypeDef* object) {
  if (factory == nullptr) {
    ProgramError(kSource, __LINE__, L"no parse factory");
    return nullptr;
  }
  parser::CParserTypeDefinition front(*factory);
  parser::CParserDeclUserTypeDef* definition = front.ParseString(text);
  if (front.GetError()) ThrowParseError(front);
  // No duplicate test follows here, unlike for definitions with elements; the name is the one
  // thing compared after the parse.
  if (object != nullptr) CheckObjectName(definition != nullptr ? definition->GetName() : std::string(), object);
  return definition;
}

parser::CParserDeclUserSubrange* CIECDeclarationUtils::ParseDeclUserSubrangeAndCheckForErrors(
    parser::CParserDeclFactory* factory, const CString& text, const CPlcSubrange* object) {
  if (factory == nullptr) {
    ProgramError(kSource, __LINE__, L"no parse factory");
    return nullptr;
  }
  parser::CParserSubrange front(*factory);
  parser::CParserDeclUserSubrange* definition = front.ParseString(text);
  if (front.GetError()) ThrowParseError(front);
  if (object != nullptr) CheckObjectName(definition != nullptr ? definition->GetName() : std::string(), object);
  return definition;
}

// ---------------------------------------------------------------------------
// Variable services

CString CIECDeclarationUtils::VarArrayDeclarationString(const CPlcVar& var) {
  // Adapts the reference in the service signature to the pointer the shared helper takes.
  return CreateIECArrayDeclarationString(&var);
}

void CIECDeclarationUtils::InstallVarDeclarationServices() {
  // The current set is read, changed in one entry and installed again, so the other services are
  // kept.
  CPlcVar::DeclarationServices services = CPlcVar::GetDeclarationServices();
  services.pfnCreateIECArrayDeclarationString = &VarArrayDeclarationString;
  CPlcVar::InstallDeclarationServices(services);
}

}  // namespace plc
