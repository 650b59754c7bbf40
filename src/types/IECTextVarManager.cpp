/*
 * Carries declarations between IEC text and the object model in both directions, and edits such
 * texts in place. Commit parses a text, checks its names and block kinds, builds the new variables
 * or types aside and only then changes the target, so an error in the text is thrown while the
 * target is still as it was. Update goes the other way and writes text from the object's lists.
 * The editing operations parse a text to find a declaration, then splice its UTF-8 bytes. The free
 * functions near the end wrap these operations as hooks, which InstallServices plugs into the
 * unit, group and variable classes.
 */
#include "types/IECTextVarManager.h"

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcIdent.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/ParserDeclComponent.h"
#include "parse/ParserDeclException.h"
#include "parse/ParserDeclFactory.h"
#include "parse/ParserDeclTypeDefinition.h"
#include "parse/ParserInitArray.h"
#include "platform/ProgramError.h"
#include "platform/Support.h"
#include "types/IECDeclarationUtils.h"
#include "types/PlcEnum.h"
#include "types/PlcGlobalVars.h"
#include "types/PlcIECDeclaration.h"
#include "types/PlcStruct.h"
#include "types/PlcSubrange.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"
#include "types/PlcVarGroup.h"

namespace plc {

namespace {

const char kSource[] = "IECTextVarManager";

using Blocks = std::list<parser::CParserDeclVarBlock*>;
using VarPtr = std::unique_ptr<CPlcVar>;

// ---------------------------------------------------------------------------
// Exceptions

[[noreturn]] void ThrowAtVariable(const std::string& message, const parser::CParserDeclVariable& decl) {
  // Line and column are each handed over twice, so the error marks the one point where the
  // variable is declared, not a stretch of text.
  const int32_t line = static_cast<int32_t>(decl.GetLine());
  const int32_t column = static_cast<int32_t>(decl.GetColumn());
  throw parser::CParserException(message, line, line, column, column, 0);
}

// Used when a name is not declared in the text at all: there is no place to point at, hence the
// zeros.
[[noreturn]] void ThrowWithoutPosition(const std::string& message) {
  throw parser::CParserException(message, 0, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Finding things in a parsed text

bool SameIdentifier(const std::string& utf8Name, const CString& name) {
  // The parser gives names in UTF-8 while the model keeps CString, so the declared name is
  // converted first. Comparing as CPlcIdent and not as plain strings lets a caller's MOTOR find a
  // variable declared as Motor.
  return CPlcIdent(Utf8ToCString(utf8Name)) == CPlcIdent(name);
}

// The first variable of the blocks, in text order, declared under name
// (identifier comparison).
parser::CParserDeclVariable* FindVariable(const Blocks& blocks, const CString& name) {
  // Null blocks, blocks without a list and null entries are passed over, as in the other walks
  // over parsed blocks in this file.
  for (const parser::CParserDeclVarBlock* block : blocks) {
    if (block == nullptr || block->GetDeclVariableList() == nullptr) continue;
    for (parser::CParserDeclVariable* var : *block->GetDeclVariableList())
      if (var != nullptr && SameIdentifier(var->GetName(), name)) return var;
  }
  // Not found is no error at this level. RenameVar and DeleteVar turn the null into an exception,
  // GetSourceReference turns it into a default reference.
  return nullptr;
}

// Wraps the one member block of a type definition in a list, so that FindVariable and
// CheckVariableNamesValidity, which walk the block lists of units, serve structures and
// enumerations too. A null definition or one without elements gives an empty list, which both
// accept.
Blocks BlocksOf(const parser::CParserDeclUserDataDefinition* definition) {
  Blocks blocks;
  if (definition != nullptr && definition->GetElements() != nullptr) blocks.push_back(definition->GetElements());
  return blocks;
}

// False for a null object. ParseAndFind relies on this: without an owner a text is read as a unit
// or group text.
bool IsStructOrEnum(const CPlcObject* object) {
  return object != nullptr &&
         (object->GetObjectType() == PLCOBJ_STRUCT || object->GetObjectType() == PLCOBJ_ENUM);
}

// The kinds whose text starts with a unit header. RenameObject takes the position of the name from
// that header for them and searches the text for the name for the other kinds.
bool IsUnitKind(enuPLCObjType kind) {
  return kind == PLCOBJ_PROGRAM || kind == PLCOBJ_FB || kind == PLCOBJ_FUNCTION || kind == PLCOBJ_METHOD ||
         kind == PLCOBJ_METHODPROTOTYPE;
}

// Parses text as the declaration of owner's kind and finds the variable
// declared under name: in the member block of a structure or enumeration
// text, else in every block of a unit or group text. No name test.
parser::CParserDeclVariable* ParseAndFind(parser::CParserDeclFactory& factory, const CString& text,
                                          const CString& name, const CPlcObject* owner) {
  // The two kinds of text need different parsers, and the owner is the only hint which one
  // applies. The variable returned belongs to the caller's factory, so the factory has to outlive
  // every use of it.
  if (IsStructOrEnum(owner)) {
    const parser::CParserDeclUserDataDefinition* definition =
        CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, text, nullptr);
    // The temporary list from BlocksOf may go at the end of this statement: it only holds
    // pointers, and the variable found is owned by the factory.
    return FindVariable(BlocksOf(definition), name);
  }
  return FindVariable(CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr).second, name);
}

// ---------------------------------------------------------------------------
// Whole identifiers outside comments, strings and pragmas

bool IsIdentifierStart(unsigned char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
// Digits count only after the first character, so x1 is one token. Bytes from 0x80 on count as
// letters, which keeps a name with multi-byte UTF-8 characters in one piece: Füller is seven bytes
// and one token.
bool IsIdentifierChar(unsigned char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Calls visit(first, length) for every identifier token of the UTF-8 text
// from position from on, skipping comments ((* *), /* */, //), string
// literals ('..' and "..", with $ escapes) and pragmas ({..}); stops when
// visit returns true and gives that token's position, else npos.
template <class Visit>
std::size_t FindIdentifierToken(const std::string& text, std::size_t from, Visit visit) {
  const std::size_t n = text.size();
  std::size_t i = from;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '(' && i + 1 < n && text[i + 1] == '*') {
      // The search for the end starts behind the two opening characters, so that in "(*)" the star
      // is not used for opening and closing at once. A comment that is never closed reaches to the
      // end of the text, which ends the scan.
      const std::size_t end = text.find("*)", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      // The line break ends the comment and is skipped with it; a comment in the last line without
      // one runs to the end of the text.
      const std::size_t end = text.find('\n', i + 2);
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '{') {
      const std::size_t end = text.find('}', i + 1);
      i = end == std::string::npos ? n : end + 1;
    } else if (c == '\'' || c == '"') {
      // The literal ends at the same quote that opened it, so a double quote inside single quotes
      // does not end it. A $ takes the next character along: in 'it$'s' the index goes from 3 to
      // 5, past the escaped quote, and the literal closes at 6, so the scan goes on at 7.
      std::size_t j = i + 1;
      while (j < n && static_cast<unsigned char>(text[j]) != c) j += text[j] == '$' ? 2 : 1;
      // The step of two can carry j beyond the end when a $ is the last character, so i is set to
      // n in that case and not to j + 1.
      i = j < n ? j + 1 : n;
    } else if (c >= '0' && c <= '9') {
      // Numbers, with their digits and letters (16#FF, 1.5E3), are no identifiers.
      while (i < n && IsIdentifierChar(static_cast<unsigned char>(text[i]))) ++i;
    } else if (IsIdentifierStart(c)) {
      // The token is taken to its full length before visit sees it. A search for Foo therefore
      // never stops inside FooBar.
      std::size_t j = i + 1;
      while (j < n && IsIdentifierChar(static_cast<unsigned char>(text[j]))) ++j;
      // visit compares and may note the length as well; returning false lets the scan go on behind
      // the token.
      if (visit(i, j - i)) return i;
      i = j;
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

// Folds ASCII letters only, which is enough for type names such as dint and DINT. Equal strings
// have equal length, and SetEnumBaseType depends on that when it replaces oldType.size() bytes at
// the match.
bool SameKeyword(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Building the members of an object aside

// The lists of a unit that a parsed variable goes to.
enum class UnitTarget { Variables, Constants, Inputs, Outputs, InOuts, Externals, Result };

// A converted variable together with its destination. It owns the variable until InstallUnitVars
// hands it to a list, so an exception half way through a text frees what was built so far.
struct StagedVar {
  VarPtr var;
  UnitTarget target;
};

// utf8Text is the UTF-8 form of the committed text, converted once per commit.
VarPtr NewVarFrom(const std::string& utf8Text, const parser::CParserDeclVariable& decl, bool userInitText) {
  // The variable is held by a smart pointer before the declaration is read into it, so nothing
  // leaks when the conversion throws.
  VarPtr var = std::make_unique<CPlcVar>();
  var->UpdateUsingIECDeclaration(utf8Text, &decl, userInitText);
  return var;
}

// Maps a target to the list of the unit at hand. Variables and constants exist on each unit; the
// other lists belong to function blocks and functions, which keep them in separate classes, hence
// the two casts. For a plain program both casts give null, and so do the targets for inputs,
// outputs, in-outs and externals.
CPlcObjList* ListOf(CPlcProgram& unit, UnitTarget target) {
  CPlcFunctionBlock* fb = dynamic_cast<CPlcFunctionBlock*>(&unit);
  CPlcFunction* function = dynamic_cast<CPlcFunction*>(&unit);
  switch (target) {
    case UnitTarget::Variables: return &unit.AccessVarList();
    case UnitTarget::Constants: return &unit.AccessConstList();
    case UnitTarget::Inputs:
      return fb != nullptr ? &fb->AccessInputVars() : function != nullptr ? &function->AccessInputVars() : nullptr;
    case UnitTarget::Outputs:
      return fb != nullptr ? &fb->AccessOutputVars() : function != nullptr ? &function->AccessOutputVars() : nullptr;
    case UnitTarget::InOuts:
      return fb != nullptr ? &fb->AccessInOutVars() : function != nullptr ? &function->AccessInOutVars() : nullptr;
    case UnitTarget::Externals:
      return fb != nullptr ? &fb->AccessExternalVars()
                           : function != nullptr ? &function->AccessExternalVars() : nullptr;
    // The result is one variable and not a list; InstallUnitVars deals with it before it asks for
    // a list.
    case UnitTarget::Result: break;
  }
  return nullptr;
}

// Replaces the unit's variables by the staged ones; nothing here can fail
// for a reason of the text.
void InstallUnitVars(CPlcProgram& unit, std::vector<StagedVar>& staged) {
  // The old variables have to go before the first new one is added, because the staged set
  // replaces them whole. Whatever can be wrong in the text must have been thrown by now, as the
  // old content cannot be brought back from here on.
  unit.ResetVariables();
  for (StagedVar& entry : staged) {
    entry.var->SetOwner(&unit);
    if (entry.target == UnitTarget::Result) {
      CPlcFunction* function = dynamic_cast<CPlcFunction*>(&unit);
      if (function == nullptr) {
        ProgramError(kSource, __LINE__, L"a result on a unit that is no function");
        continue;
      }
      // The function keeps its result variable as a fixed member, so the staged one is copied into
      // it and then freed with the staging vector. If several results were staged, the last one
      // would stand.
      function->AccessResultVar() = *entry.var;
      // The owner is set again on the function's own variable, so it is right whatever the
      // assignment carries over.
      function->AccessResultVar().SetOwner(&unit);
      continue;
    }
    CPlcObjList* list = ListOf(unit, entry.target);
    if (list == nullptr) {
      ProgramError(kSource, __LINE__, L"no list for a variable of the unit");
      continue;
    }
    // Ownership passes by hand: the smart pointer lets go first, the list keeps the variable if
    // AddTail returns true, and on a refusal it is deleted here.
    CPlcVar* var = entry.var.release();
    if (!list->AddTail(var)) {
      ProgramError(kSource, __LINE__, L"a unit list refused a variable");
      delete var;
    }
  }
}

// The list of a unit variable by its block's flags, tested in the order of
// the unit's kind; throws "Invalid variable class" for any other block.
UnitTarget TargetOf(const parser::CParserDeclVariable& decl, const std::vector<std::pair<uint32_t, UnitTarget>>& order) {
  // The order decides when a block carries several flags. With the pairs (ATTR_CONSTANT,
  // Constants) and (ATTR_VAR, Variables), a block that has both flags goes to Constants, because
  // that pair is tested first.
  const parser::CParserDeclVarBlock* block = decl.GetVarBlock();
  if (block != nullptr)
    for (const auto& [flags, target] : order)
      if (block->HasAttribute(flags)) return target;
  // Reached for a variable without a block as well as for a block whose flags are not in the
  // order, such as VAR_INPUT in a program.
  ThrowAtVariable("Invalid variable class", decl);
}

// Converts the variables in text order without touching the unit. It throws at the first variable
// that has no place in this kind of unit, and the caller then never reaches InstallUnitVars.
void StageUnitVars(const Blocks& blocks, const CString& text,
                   const std::vector<std::pair<uint32_t, UnitTarget>>& order, std::vector<StagedVar>& staged) {
  // The parser's offsets count bytes of the UTF-8 form, so the conversion of the variables needs
  // the text in that form.
  const std::string utf8 = TStringToUtf8(text);
  for (const parser::CParserDeclVarBlock* block : blocks) {
    if (block == nullptr || block->GetDeclVariableList() == nullptr) continue;
    for (const parser::CParserDeclVariable* decl : *block->GetDeclVariableList()) {
      if (decl == nullptr) continue;
      const UnitTarget target = TargetOf(*decl, order);
      staged.push_back({NewVarFrom(utf8, *decl, true), target});
    }
  }
}

std::string LocationText(const CPlcVar& var) { return TStringToUtf8(var.GetLocation().ToString()); }

// ---------------------------------------------------------------------------
// Generating texts

void AppendBlock(CString& text, const CPlcObjList& list, PlcSourceVarType block, ATTVAR attr) {
  // The generated block is empty when no variable of the list has the attribute, so the callers
  // append their blocks without testing the lists first.
  text += CIECDeclarationUtils::ComputeIECDeclaration(list, block, attr, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifetime

CIECTextVarManager::CIECTextVarManager() = default;
CIECTextVarManager::CIECTextVarManager(const CIECTextVarManager& other) = default;
CIECTextVarManager::CIECTextVarManager(CIECTextVarManager&& other) noexcept = default;
CIECTextVarManager& CIECTextVarManager::operator=(const CIECTextVarManager& other) = default;
CIECTextVarManager& CIECTextVarManager::operator=(CIECTextVarManager&& other) noexcept = default;
CIECTextVarManager::~CIECTextVarManager() = default;

// An empty callback switches the name check off, see CheckVariableNamesValidity.
void CIECTextVarManager::SetNameValidityCallback(NameValidityCallback callback) {
  m_nameIsValid = std::move(callback);
}

// Puts the declared names to the callback in text order and throws at the first one it refuses,
// pointing at that declaration. The Commit operations call it before they build variables, so a
// refused name costs nothing.
void CIECTextVarManager::CheckVariableNamesValidity(const Blocks& blocks) const {
  if (!m_nameIsValid) return;
  for (const parser::CParserDeclVarBlock* block : blocks) {
    if (block == nullptr || block->GetDeclVariableList() == nullptr) continue;
    // The result of a function is no name that the user adds to the unit's variables, so it is not
    // put to the callback.
    if (block->HasAttribute(parser::ATTR_RESULT | parser::ATTR_RESULT_DEFAULT)) continue;
    for (const parser::CParserDeclVariable* decl : *block->GetDeclVariableList()) {
      if (decl == nullptr) continue;
      if (!m_nameIsValid(Utf8ToCString(decl->GetName())))
        ThrowAtVariable("duplicated or invalid variable name \"" + decl->GetName() + "\"", *decl);
    }
  }
}

// ---------------------------------------------------------------------------
// Units

void CIECTextVarManager::Commit(const CString& text, CPlcProgram* unit) {
  // The factory owns the blocks in parsed and must therefore live until the inner Commit has
  // returned.
  parser::CParserDeclFactory factory;
  // Passing the unit makes the parse also test the name in the header: a text that declares
  // another name than the unit's is refused with an exception.
  const auto parsed = CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, unit);
  Commit(text, parsed.second, unit);
}

// Takes blocks that were parsed before. They must stem from this same text, because the offsets in
// them are applied to it, and their factory must still be alive.
void CIECTextVarManager::Commit(const CString& text, const Blocks& blocks, CPlcProgram* unit) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no unit to commit to");
    return;
  }
  switch (unit->GetObjectType()) {
    case PLCOBJ_PROGRAM:
      CheckVariableNamesValidity(blocks);
      CommitProgram(blocks, unit, text);
      return;
    case PLCOBJ_FB: {
      CPlcFunctionBlock* fb = dynamic_cast<CPlcFunctionBlock*>(unit);
      // If the kind and the class of the object disagree, control leaves the switch and ends in
      // the ProgramError below with the unit unchanged.
      if (fb == nullptr) break;
      CheckVariableNamesValidity(blocks);
      CommitFunctionBlock(blocks, fb, text);
      return;
    }
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
    case PLCOBJ_METHODPROTOTYPE: {
      CPlcFunction* function = dynamic_cast<CPlcFunction*>(unit);
      if (function == nullptr) break;
      CheckVariableNamesValidity(blocks);
      CommitFunction(blocks, function, text);
      return;
    }
    default:
      break;
  }
  // Programming errors are reported this way and leave the unit alone; errors in the text are
  // thrown as CParserException.
  ProgramError(kSource, __LINE__, L"not a unit kind that takes a declaration");
}

// A program takes constants and plain variables only. Any other block, VAR_INPUT for one, is
// refused by TargetOf.
void CIECTextVarManager::CommitProgram(const Blocks& blocks, CPlcProgram* unit, const CString& text) {
  static const std::vector<std::pair<uint32_t, UnitTarget>> kOrder = {
      {parser::ATTR_CONSTANT, UnitTarget::Constants},
      {parser::ATTR_VAR, UnitTarget::Variables},
  };
  std::vector<StagedVar> staged;
  StageUnitVars(blocks, text, kOrder, staged);
  InstallUnitVars(*unit, staged);
}

// ATTR_CONSTANT stands first, so a constant block is stored as constants whatever other flags it
// has. There is no entry for a result, so a block that has only result flags is refused.
void CIECTextVarManager::CommitFunctionBlock(const Blocks& blocks, CPlcFunctionBlock* unit, const CString& text) {
  static const std::vector<std::pair<uint32_t, UnitTarget>> kOrder = {
      {parser::ATTR_CONSTANT, UnitTarget::Constants},  {parser::ATTR_VAR_INPUT, UnitTarget::Inputs},
      {parser::ATTR_VAR_OUTPUT, UnitTarget::Outputs},  {parser::ATTR_VAR_IN_OUT, UnitTarget::InOuts},
      {parser::ATTR_VAR_EXTERNAL, UnitTarget::Externals}, {parser::ATTR_VAR, UnitTarget::Variables},
  };
  std::vector<StagedVar> staged;
  StageUnitVars(blocks, text, kOrder, staged);
  InstallUnitVars(*unit, staged);
}

// Serves functions, methods and method prototypes. In contrast to function blocks it accepts a
// result, which goes to the function's result variable and not to a list.
void CIECTextVarManager::CommitFunction(const Blocks& blocks, CPlcFunction* unit, const CString& text) {
  static const std::vector<std::pair<uint32_t, UnitTarget>> kOrder = {
      {parser::ATTR_CONSTANT, UnitTarget::Constants},
      {parser::ATTR_VAR_INPUT, UnitTarget::Inputs},
      {parser::ATTR_VAR_IN_OUT, UnitTarget::InOuts},
      {parser::ATTR_VAR_OUTPUT, UnitTarget::Outputs},
      {parser::ATTR_RESULT | parser::ATTR_RESULT_DEFAULT, UnitTarget::Result},
      {parser::ATTR_VAR_EXTERNAL, UnitTarget::Externals},
      {parser::ATTR_VAR, UnitTarget::Variables},
  };
  std::vector<StagedVar> staged;
  StageUnitVars(blocks, text, kOrder, staged);
  InstallUnitVars(*unit, staged);
}

// The counterpart of Commit for units: picks the writer by kind and class. The text is built anew
// from the model, so nothing of an earlier text, such as its layout, is looked at.
CString CIECTextVarManager::Update(const CPlcProgram* unit) {
  if (unit == nullptr) {
    ProgramError(kSource, __LINE__, L"no unit to generate");
    return CString();
  }
  switch (unit->GetObjectType()) {
    case PLCOBJ_PROGRAM:
      return UpdateProgram(unit);
    case PLCOBJ_FB:
      if (const auto* fb = dynamic_cast<const CPlcFunctionBlock*>(unit)) return UpdateFunctionBlock(fb);
      break;
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
    case PLCOBJ_METHODPROTOTYPE:
      if (const auto* function = dynamic_cast<const CPlcFunction*>(unit)) return UpdateFunction(function);
      break;
    default:
      break;
  }
  ProgramError(kSource, __LINE__, L"not a unit kind that has a declaration");
  // For a kind without a writer the caller still gets the header line, without variable blocks.
  return CIECDeclarationUtils::ComputeIECPouDeclaration(const_cast<CPlcProgram*>(unit));
}

// The const_cast is needed because ComputeIECPouDeclaration takes a non-const pointer. Constants
// and variables are written as two blocks, which CommitProgram sorts back into the two lists by
// their flags.
CString CIECTextVarManager::UpdateProgram(const CPlcProgram* unit) {
  CString text = CIECDeclarationUtils::ComputeIECPouDeclaration(const_cast<CPlcProgram*>(unit));
  AppendBlock(text, unit->GetConstList(), SRCVAR_LOCAL_CONST, ATTVAR_CONSTANT);
  AppendBlock(text, unit->GetVarList(), SRCVAR_LOCAL, ATTVAR_NONE);
  return text;
}

// One block for each list that CommitFunctionBlock can fill, so a variable returns to its list
// when the text is committed again.
CString CIECTextVarManager::UpdateFunctionBlock(const CPlcFunctionBlock* unit) {
  CString text = CIECDeclarationUtils::ComputeIECPouDeclaration(const_cast<CPlcFunctionBlock*>(unit));
  AppendBlock(text, unit->GetConstList(), SRCVAR_LOCAL_CONST, ATTVAR_CONSTANT);
  AppendBlock(text, unit->GetVarList(), SRCVAR_LOCAL, ATTVAR_NONE);
  AppendBlock(text, unit->GetInputVars(), SRCVAR_INPUT, ATTVAR_NONE);
  AppendBlock(text, unit->GetOutputVars(), SRCVAR_OUTPUT, ATTVAR_NONE);
  AppendBlock(text, unit->GetInOutVars(), SRCVAR_INOUT, ATTVAR_NONE);
  AppendBlock(text, unit->GetExternalVars(), SRCVAR_EXTERNAL, ATTVAR_NONE);
  return text;
}

// No block is written for the result variable here: the header line names the result type, as in
// "FUNCTION F: INT".
CString CIECTextVarManager::UpdateFunction(const CPlcFunction* unit) {
  CString text = CIECDeclarationUtils::ComputeIECPouDeclaration(const_cast<CPlcFunction*>(unit));
  AppendBlock(text, unit->GetConstList(), SRCVAR_LOCAL_CONST, ATTVAR_CONSTANT);
  AppendBlock(text, unit->GetVarList(), SRCVAR_LOCAL, ATTVAR_NONE);
  AppendBlock(text, unit->GetInOutVars(), SRCVAR_INOUT, ATTVAR_NONE);
  AppendBlock(text, unit->GetInputVars(), SRCVAR_INPUT, ATTVAR_NONE);
  AppendBlock(text, unit->GetOutputVars(), SRCVAR_OUTPUT, ATTVAR_NONE);
  AppendBlock(text, unit->GetExternalVars(), SRCVAR_EXTERNAL, ATTVAR_NONE);
  return text;
}

// ---------------------------------------------------------------------------
// Variable groups

void CIECTextVarManager::Commit(const CString& text, CPlcVarGroup* group) {
  parser::CParserDeclFactory factory;
  // A group text has no header and so no name to compare; null leaves out the name test. The
  // factory again has to live until the inner Commit is done.
  const auto parsed = CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr);
  Commit(text, parsed.second, group);
}

void CIECTextVarManager::Commit(const CString& text, const Blocks& blocks, CPlcVarGroup* group) {
  if (group == nullptr) {
    ProgramError(kSource, __LINE__, L"no group to commit to");
    return;
  }
  // Three kinds of error can stop the commit: a refused name, a block that is not VAR_GLOBAL and a
  // clash with another group. They are tested in this order, and the group is reset only after the
  // last test.
  CheckVariableNamesValidity(blocks);

  const std::string utf8 = TStringToUtf8(text);
  // Two parallel vectors: declarations[i] is the place in the text that staged[i] was built from.
  // Both grow together, and the clash test below uses the index to report a variable where it is
  // declared.
  std::vector<VarPtr> staged;
  std::vector<const parser::CParserDeclVariable*> declarations;
  for (const parser::CParserDeclVarBlock* block : blocks) {
    if (block == nullptr || block->GetDeclVariableList() == nullptr) continue;
    for (const parser::CParserDeclVariable* decl : *block->GetDeclVariableList()) {
      if (decl == nullptr) continue;
      // A group holds global variables only, whatever further flags the block has.
      if (!block->HasAttribute(parser::ATTR_VAR_GLOBAL)) ThrowAtVariable("Invalid variable class", *decl);
      staged.push_back(NewVarFrom(utf8, *decl, true));
      declarations.push_back(decl);
    }
  }

  // A name that another group of the same global list holds would be refused
  // by the group: the commit fails naming them, before anything is changed.
  if (const CPlcGlobalVars* globals = group->GetGlobalVarContainer()) {
    // Clashes are collected and reported together, at the position of the first. If another group
    // holds A and C of the declared A, B, C, the message ends in "A, C" and points at A.
    std::string names;
    const parser::CParserDeclVariable* first = nullptr;
    for (std::size_t i = 0; i < staged.size(); ++i) {
      const CPlcObject* holder = globals->FindByName(staged[i]->GetName());
      const CPlcVar* other = CPlcObject::GetAsVar(const_cast<CPlcObject*>(holder));
      // A name held by this very group is no clash, since the reset below removes its holder. A
      // holder that is no variable does count as one.
      if (holder == nullptr || (other != nullptr && other->GetParentGroup() == group)) continue;
      if (first == nullptr) first = declarations[i];
      if (!names.empty()) names += ", ";
      names += declarations[i]->GetName();
    }
    if (first != nullptr) ThrowAtVariable("Variable names used by another group of the global list: " + names, *first);
  }

  // From here on the old members are gone; the new ones are added in text order.
  group->Reset();
  for (VarPtr& var : staged) {
    // The group keeps the variable when AddVar returns true; otherwise it still belongs to this
    // loop and is deleted.
    CPlcVar* raw = var.release();
    if (!group->AddVar(raw)) {
      // The names were checked above: a refusal here is an inconsistency of the lists.
      ProgramError(kSource, __LINE__, L"the group refused a checked variable");
      delete raw;
    }
  }
}

// Sorts the members by attribute first, because ComputeIECDeclaration writes one block with one
// attribute per call. The text therefore has plain, constant and retain variables in this order,
// even if they are mixed in the group.
CString CIECTextVarManager::Update(const CPlcVarGroup* group) {
  if (group == nullptr) {
    ProgramError(kSource, __LINE__, L"no group to generate");
    return CString();
  }
  CPlcObjList plain(true, L"");
  CPlcObjList constants(true, L"");
  CPlcObjList retains(true, L"");
  // The three lists take the pointers of the group's own variables; no variables are created for
  // the text.
  for (CPlcObject* obj : *group->GetVarList()) {
    const CPlcVar* var = CPlcObject::GetAsVar(obj);
    if (var == nullptr) {
      ProgramError(kSource, __LINE__, L"a group member that is no variable");
      continue;
    }
    switch (var->GetAttr()) {
      case ATTVAR_CONSTANT: constants.AddTail(obj); break;
      case ATTVAR_RETAIN: retains.AddTail(obj); break;
      default: plain.AddTail(obj); break;
    }
  }
  CString text;
  AppendBlock(text, plain, SRCVAR_GLOBAL, ATTVAR_NONE);
  AppendBlock(text, constants, SRCVAR_GLOBAL_CONST, ATTVAR_CONSTANT);
  AppendBlock(text, retains, SRCVAR_GLOBAL_RETAIN, ATTVAR_RETAIN);
  return text;
}

// ---------------------------------------------------------------------------
// Structures and enumerations

void CIECTextVarManager::Commit(const CString& text, CPlcStruct* structure) {
  if (structure == nullptr) {
    ProgramError(kSource, __LINE__, L"no structure to commit to");
    return;
  }
  parser::CParserDeclFactory factory;
  // The structure is passed for the name test, so a text that defines another type name is
  // refused.
  const parser::CParserDeclUserDataDefinition* definition =
      CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, text, structure);
  std::vector<VarPtr> staged;
  if (definition != nullptr && definition->GetElements() != nullptr) {
    const Blocks blocks = BlocksOf(definition);
    CheckVariableNamesValidity(blocks);
    // The definition tells what the text declares; the class of the target does not settle it. A
    // structure may have relative locations, the other kinds may not.
    const bool isStruct = definition->GetType() == parser::CParserDeclUserDataDefinition::UDT_STRUCT;
    const parser::CParserDeclVariableList* list = definition->GetElements()->GetDeclVariableList();
    const std::string utf8 = TStringToUtf8(text);
    if (list != nullptr) {
      for (const parser::CParserDeclVariable* decl : *list) {
        if (decl == nullptr) continue;
        VarPtr member = NewVarFrom(utf8, *decl, true);
        // The location is known only once the declaration has been read into the member, so it is
        // tested on the finished variable and not on the parse result.
        const CLocVar& loc = member->GetLocation();
        if (isStruct) {
          if (loc.IsDataBlock()) ThrowAtVariable("Invalid datablock location: " + LocationText(*member), *decl);
          // Relative locations are limited to the bit and byte data types; a relative word
          // location, for example, is thrown back with its position.
          if (loc.IsRelative() && loc.GetDataBlockDataType() != BTYVAR_X && loc.GetDataBlockDataType() != BTYVAR_B)
            ThrowAtVariable("A relative location shall have BIT or BYTE type: " + LocationText(*member), *decl);
        } else {
          if (loc.IsDataBlock()) ThrowAtVariable("Invalid datablock location: " + LocationText(*member), *decl);
          if (loc.IsRelative()) ThrowAtVariable("Invalid relative location: " + LocationText(*member), *decl);
        }
        staged.push_back(std::move(member));
      }
    }
  }
  // The locations have been tested by now. A null definition leaves the structure without members,
  // and the overlap flag is then not set.
  structure->Reset();
  if (definition != nullptr) structure->SetOverlapped(definition->IsOverlapped(), false);
  for (VarPtr& member : staged) structure->AddVar(member.release());
}

// Works like the commit of a structure, but the elements have no type of their own in the model:
// they share the base type, which is therefore settled before the first element is built.
void CIECTextVarManager::Commit(const CString& text, CPlcEnum* enumeration) {
  if (enumeration == nullptr) {
    ProgramError(kSource, __LINE__, L"no enumeration to commit to");
    return;
  }
  parser::CParserDeclFactory factory;
  const parser::CParserDeclUserDataDefinition* definition =
      CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, text, enumeration);
  // Without a definition the enumeration is emptied; its base type is not set here.
  if (definition == nullptr) {
    enumeration->Reset();
    return;
  }
  // DINT holds when the text names no base type or gives an empty name for one.
  TYVAR base = TYVAR_DINT;
  if (definition->GetBaseType() != nullptr) {
    const CString name = Utf8ToCString(definition->GetBaseType()->ToString());
    if (!name.IsEmpty()) base = CPlcType::GetTypeFromName(name);
  }
  std::vector<VarPtr> staged;
  if (definition->GetElements() != nullptr) {
    CheckVariableNamesValidity(BlocksOf(definition));
    const parser::CParserDeclVariableList* list = definition->GetElements()->GetDeclVariableList();
    if (list != nullptr) {
      for (const parser::CParserDeclVariable* decl : *list) {
        if (decl == nullptr) continue;
        VarPtr element = NewVarFrom(std::string(), *decl, false);
        element->GetType().SetType(base, TYVAR_NONE, 0);  // string length 0, the base type's code
        // An element carries the code of the base type but the name of the enumeration, so its
        // type reads as the enumeration and is stored as, say, an INT.
        element->GetType().SetName(enumeration->GetName());
        staged.push_back(std::move(element));
      }
    }
  }
  enumeration->Reset();
  // The base type is set after the reset and before the elements arrive, so they are added to an
  // enumeration that already has their type.
  enumeration->SetBaseType(base, false);
  for (VarPtr& element : staged) {
    CPlcVar* raw = element.release();
    // A refused element still belongs to the caller and is deleted.
    if (!enumeration->AddElement(raw)) delete raw;
  }
}

CString CIECTextVarManager::Update(const CPlcStruct* structure) {
  if (structure == nullptr) {
    ProgramError(kSource, __LINE__, L"no structure to generate");
    return CString();
  }
  // The definition text comes ready-made from the utilities, whose function takes a non-const
  // pointer; hence the const_cast here and in the other type updates.
  return CIECDeclarationUtils::ComputeIECDefDeclaration(const_cast<CPlcStruct*>(structure));
}

CString CIECTextVarManager::Update(const CPlcEnum* enumeration) {
  if (enumeration == nullptr) {
    ProgramError(kSource, __LINE__, L"no enumeration to generate");
    return CString();
  }
  return CIECDeclarationUtils::ComputeIECDefDeclaration(const_cast<CPlcEnum*>(enumeration));
}

// ---------------------------------------------------------------------------
// Typedefs and subranges

void CIECTextVarManager::Commit(const CString& text, CPlcTypeDef* typeDef) {
  if (typeDef == nullptr) {
    ProgramError(kSource, __LINE__, L"no typedef to commit to");
    return;
  }
  parser::CParserDeclFactory factory;
  const parser::CParserDeclUserTypeDef* definition =
      CIECDeclarationUtils::ParseDeclUserTypeDefAndCheckForErrors(&factory, text, typeDef);
  // Without a definition the typedef keeps its old content.
  if (definition == nullptr) return;
  // The type is tried on a scratch variable first, so that refused array
  // bounds leave the typedef as it was.
  CPlcVar scratch;
  // Refused bounds throw at this line. When the same call runs on the typedef further down, it
  // repeats a conversion that has already succeeded.
  scratch.UpdateTypeUsingIECDeclaration(definition->GetType());

  const parser::CParserInitComponent* init = definition->GetInit();
  const std::string initText = init != nullptr ? init->ToString() : std::string();
  // An alias declared without an initial value must lose the one it had before, so the empty case
  // clears it explicitly.
  if (initText.empty())
    typeDef->GetInit().Empty();
  else
    typeDef->GetInit().SetInitString(Utf8ToCString(initText));
  // A new definition replaces the old one whole: an alias that was an array
  // and is now declared scalar has no dimensions left.
  typeDef->GetDims().Clear();
  typeDef->UpdateTypeUsingIECDeclaration(definition->GetType());
}

void CIECTextVarManager::Commit(const CString& text, CPlcSubrange* subrange) {
  if (subrange == nullptr) {
    ProgramError(kSource, __LINE__, L"no subrange to commit to");
    return;
  }
  parser::CParserDeclFactory factory;
  const parser::CParserDeclUserSubrange* definition =
      CIECDeclarationUtils::ParseDeclUserSubrangeAndCheckForErrors(&factory, text, subrange);
  if (definition == nullptr) return;
  CPlcVar scratch;
  // The scratch variable does two jobs: it throws on a bad type before the subrange is touched,
  // and it then supplies the base type.
  scratch.UpdateTypeUsingIECDeclaration(definition->GetType());

  // The name as the text spells it (it equals the old one but for case).
  const CString name = Utf8ToCString(definition->GetName());
  if (name != subrange->GetName().Get()) subrange->SetName(name.GetString());
  subrange->SetBaseType(scratch.GetType());
  // The bounds are stored as the text of the declaration and not as numbers. For a range 0..100
  // the minimum gets "0" and the maximum "100".
  CPlcInit minimum;
  minimum.SetInitString(Utf8ToCString(definition->GetLowerBound()));
  subrange->SetValMin(minimum);
  CPlcInit maximum;
  maximum.SetInitString(Utf8ToCString(definition->GetUpperBound()));
  subrange->SetValMax(maximum);
}

CString CIECTextVarManager::Update(const CPlcTypeDef* typeDef) {
  if (typeDef == nullptr) {
    ProgramError(kSource, __LINE__, L"no typedef to generate");
    return CString();
  }
  return CIECDeclarationUtils::ComputeIECDefDeclaration(const_cast<CPlcTypeDef*>(typeDef));
}

CString CIECTextVarManager::Update(const CPlcSubrange* subrange) {
  if (subrange == nullptr) {
    ProgramError(kSource, __LINE__, L"no subrange to generate");
    return CString();
  }
  return CIECDeclarationUtils::ComputeIECDefDeclaration(const_cast<CPlcSubrange*>(subrange));
}

// ---------------------------------------------------------------------------
// Editing texts

CString CIECTextVarManager::AddVar(const CString& text, const CPlcVar* var) {
  if (var == nullptr) {
    ProgramError(kSource, __LINE__, L"no variable to add");
    return text;
  }
  // The text is parsed only to find the place of insertion; no object is given, so its header name
  // is not tested. Parse errors reach the caller.
  parser::CParserDeclFactory factory;
  const auto parsed = CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr);
  // Position 0 means that the text has no block of the variable's kind. InsertVar then appends a
  // new block instead of inserting at the start.
  const unsigned position = CIECDeclarationUtils::GetIECVariableBlockPosition(var, parsed.second);
  return CIECDeclarationUtils::InsertVar(text, var, position);
}

CString CIECTextVarManager::RenameVar(const CString& text, const CString& oldName, const CString& newName,
                                      const CPlcObject* owner) {
  // Changes the declaration alone. Other places in the text that mention the old name, such as
  // comments or initial values, stay as they are.
  parser::CParserDeclFactory factory;
  const parser::CParserDeclVariable* decl = ParseAndFind(factory, text, oldName, owner);
  if (decl == nullptr) ThrowWithoutPosition("Could not find variable to rename: " + TStringToUtf8(oldName));
  // The declared name is replaced as it is spelled in the text, which may
  // differ in case from oldName.
  std::string utf8 = TStringToUtf8(text);
  // Both values count UTF-8 bytes. In "VAR", a line break and "  Foo : INT;" the name is at
  // position 6 with length 3, so renaming it to Bar1 replaces the bytes 6 to 8 by four new ones.
  const std::size_t position = decl->GetAbsolutePosition();
  const std::size_t length = decl->GetName().size();
  // The bytes are compared before they are overwritten. If the parser's position and the text do
  // not agree, the text comes back unchanged and is not spliced at the wrong place.
  if (position + length > utf8.size() || utf8.compare(position, length, decl->GetName()) != 0) {
    ProgramError(kSource, __LINE__, L"declared name not at its position");
    return text;
  }
  utf8.replace(position, length, TStringToUtf8(newName));
  return Utf8ToCString(utf8);
}

CString CIECTextVarManager::DeleteVar(const CString& text, const CString& name) {
  // There is no owner argument, so the text is read as a unit or group text. The factory must live
  // through the final call, which works on the parsed variable.
  parser::CParserDeclFactory factory;
  const auto parsed = CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, nullptr);
  const parser::CParserDeclVariable* decl = FindVariable(parsed.second, name);
  if (decl == nullptr) ThrowWithoutPosition("Could not find variable to delete: " + TStringToUtf8(name));
  return CIECDeclarationUtils::DeleteVar(text, decl);
}

// Has to be called while the object still has its old name, because the parse compares the name in
// the text with the object's. Only the text is changed; giving the object its new name is left to
// the caller.
CString CIECTextVarManager::RenameObject(const CString& text, const CString& newName, CPlcObject* object) {
  if (object == nullptr) {
    ProgramError(kSource, __LINE__, L"no object to rename");
    return text;
  }
  const enuPLCObjType kind = object->GetObjectType();
  parser::CParserDeclFactory factory;
  std::string utf8 = TStringToUtf8(text);

  if (IsUnitKind(kind)) {
    const parser::CParserDeclPou* header =
        CIECDeclarationUtils::ParseAndCheckForErrors(&factory, text, object).first;
    // A unit text can only be renamed if it has a header with the unit's present name, so a
    // missing header is thrown as an error too.
    if (header == nullptr || !SameIdentifier(header->GetName(), object->GetName().Get()))
      ThrowWithoutPosition("Could not find CPlcObject to rename: " + TStringToUtf8(object->GetName().Get()));
    const std::size_t position = header->GetAbsolutePosition();
    const std::size_t length = header->GetName().size();
    if (position + length > utf8.size() || utf8.compare(position, length, header->GetName()) != 0) {
      ProgramError(kSource, __LINE__, L"header name not at its position");
      return text;
    }
    utf8.replace(position, length, TStringToUtf8(newName));
    return Utf8ToCString(utf8);
  }

  // Type definitions are parsed here only for the name as the text spells it. Its position is then
  // found by scanning for the token.
  std::string declared;
  switch (kind) {
    case PLCOBJ_STRUCT:
    case PLCOBJ_ENUM: {
      const parser::CParserDeclUserDataDefinition* definition =
          CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, text, object);
      if (definition != nullptr) declared = definition->GetName();
      break;
    }
    case PLCOBJ_TYPEDEF: {
      const auto* typeDef = dynamic_cast<const CPlcTypeDef*>(object);
      const parser::CParserDeclUserTypeDef* definition =
          typeDef != nullptr ? CIECDeclarationUtils::ParseDeclUserTypeDefAndCheckForErrors(&factory, text, typeDef)
                             : nullptr;
      if (definition != nullptr) declared = definition->GetName();
      break;
    }
    case PLCOBJ_SUBRANGE: {
      const auto* subrange = dynamic_cast<const CPlcSubrange*>(object);
      const parser::CParserDeclUserSubrange* definition =
          subrange != nullptr ? CIECDeclarationUtils::ParseDeclUserSubrangeAndCheckForErrors(&factory, text, subrange)
                              : nullptr;
      if (definition != nullptr) declared = definition->GetName();
      break;
    }
    default:
      // Reached by variable groups, for instance, whose text names no object.
      ProgramError(kSource, __LINE__, L"not a kind whose declaration names it");
      return text;
  }
  const CString declaredName = Utf8ToCString(declared);
  // The lambda overwrites length at each token it visits, so the value is that of the match only
  // when a position was found.
  std::size_t length = 0;
  // In "TYPE Color : ..." the token TYPE is visited first and rejected, then Color matches at
  // position 5 with length 5. The same word in a comment before it is skipped by the scan.
  const std::size_t position = declared.empty() ? std::string::npos
                                                : FindIdentifierToken(utf8, 0, [&](std::size_t first, std::size_t n) {
                                                    length = n;
                                                    return SameIdentifier(utf8.substr(first, n), declaredName);
                                                  });
  if (position == std::string::npos) {
    ProgramError(kSource, __LINE__, L"the declared name is not in the text");
    return text;
  }
  utf8.replace(position, length, TStringToUtf8(newName));
  return Utf8ToCString(utf8);
}

// Replaces only the word of the base type, so comments and layout of the text survive. The
// enumeration object is not changed; it is needed for the name test of the parse.
CString CIECTextVarManager::SetEnumBaseType(const CString& text, TYVAR baseType, CPlcEnum* enumeration) {
  if (enumeration == nullptr || enumeration->GetObjectType() != PLCOBJ_ENUM) {
    ProgramError(kSource, __LINE__, L"no enumeration");
    return text;
  }
  parser::CParserDeclFactory factory;
  const parser::CParserDeclUserDataDefinition* definition =
      CIECDeclarationUtils::ParseDeclUserDataDefinitionAndCheckForErrors(&factory, text, enumeration);
  if (definition == nullptr || definition->GetBaseType() == nullptr) {
    ProgramError(kSource, __LINE__, L"the text defines no enumeration base type");
    return text;
  }
  // The type's name as the parser renders it; its spelling in the text may differ in case, which
  // SameKeyword allows for.
  const std::string oldType = definition->GetBaseType()->ToString();
  const wchar_t* newType = CPlcType::GetTypeName(baseType);
  if (newType == nullptr) {
    ProgramError(kSource, __LINE__, L"no name for the base type");
    return text;
  }
  std::string utf8 = TStringToUtf8(text);
  // The base type follows the enumeration's own name.
  const CString declaredName = Utf8ToCString(definition->GetName());
  std::size_t nameLength = 0;
  const std::size_t namePosition = FindIdentifierToken(utf8, 0, [&](std::size_t first, std::size_t n) {
    nameLength = n;
    return SameIdentifier(utf8.substr(first, n), declaredName);
  });
  // Starting behind the name keeps the search from matching a word in front of it. If the name is
  // not found, the whole text is searched.
  const std::size_t from = namePosition == std::string::npos ? 0 : namePosition + nameLength;
  const std::size_t position = FindIdentifierToken(
      utf8, from, [&](std::size_t first, std::size_t n) { return SameKeyword(utf8.substr(first, n), oldType); });
  if (position == std::string::npos) {
    ProgramError(kSource, __LINE__, L"the base type is not written in the text");
    return text;
  }
  // The match has exactly as many bytes as oldType, so int in the text is replaced as three bytes
  // when INT becomes DINT.
  utf8.replace(position, oldType.size(), TStringToUtf8(newType));
  return Utf8ToCString(utf8);
}

CSourceRef CIECTextVarManager::GetSourceReference(const CString& text, const CString& name) {
  // Without an owner the text is read as a unit or group text; members of a structure or
  // enumeration need the overload with the owner.
  return GetSourceReference(text, name, nullptr);
}

CSourceRef CIECTextVarManager::GetSourceReference(const CString& text, const CString& name,
                                                  const CPlcObject* owner) {
  parser::CParserDeclFactory factory;
  const parser::CParserDeclVariable* decl = ParseAndFind(factory, text, name, owner);
  CSourceRef ref;
  // A text that does not declare the name gives a default reference, while a text that cannot be
  // parsed throws.
  if (decl == nullptr) return ref;
  ref.m_nSrcLine = static_cast<int32_t>(decl->GetLine());
  ref.m_nCol = static_cast<int32_t>(decl->GetColumn());
  // The end column is the start column plus the length in the text: with column 3 and absolute
  // positions 6 and 9 it becomes 6.
  ref.m_nEndCol = ref.m_nCol + static_cast<int32_t>(decl->GetLastAbsolutePosition() - decl->GetAbsolutePosition());
  // The reference carries the name as the caller spelled it, which may differ in case from the
  // text.
  ref.SetNameInfo(name.GetString());
  ref.SetHeader(true);
  return ref;
}

// ---------------------------------------------------------------------------
// The declaration hooks of the object classes

namespace {

// A cast across the class hierarchy: the declaration part is a separate base class, and null tells
// that the object's class does not have it.
CPlcObjectWithIECDeclaration* DeclarationPart(CPlcObject& object) {
  return dynamic_cast<CPlcObjectWithIECDeclaration*>(&object);
}

// Units.

CString UnitRenameObject(const CString& text, const CPlcIdent& newName, CPlcObject& unit) {
  // No exception leaves this hook. If the text cannot be parsed or names another unit, the problem
  // is reported and the text is handed back as it was.
  try {
    return CIECTextVarManager().RenameObject(text, newName.Get(), &unit);
  } catch (const parser::CParserException&) {
    ProgramError(kSource, __LINE__, L"the unit's name could not be changed in its declaration text");
    return text;
  }
}

CString UnitRenameVar(const CString& text, const CPlcIdent& oldName, const CPlcIdent& newName, CPlcObject* owner) {
  try {
    return CIECTextVarManager().RenameVar(text, oldName.Get(), newName.Get(), owner);
  } catch (const parser::CParserException&) {
    return text;  // a text that does not declare the old name stays as it is
  }
}

// In contrast to the rename hooks of units, exceptions pass through here, so that the caller
// learns where the text is wrong. The unit is then unchanged.
void UnitCommit(const CString& text, CPlcProgram& unit, const std::function<bool(const CString&)>& nameCheck) {
  CIECTextVarManager manager;
  if (nameCheck) manager.SetNameValidityCallback(nameCheck);
  manager.Commit(text, &unit);
}

CString UnitUpdate(CPlcProgram& unit) { return CIECTextVarManager().Update(&unit); }

// Variable groups.

void GroupCommit(const CString& text, CPlcVarGroup& group, const std::function<bool(const CString&)>& nameIsValid) {
  CIECTextVarManager manager;
  if (nameIsValid) manager.SetNameValidityCallback(nameIsValid);
  manager.Commit(text, &group);
}

CString GroupUpdate(const CPlcVarGroup& group) { return CIECTextVarManager().Update(&group); }

// Lets parse errors and a missing old name through to the caller, where UnitRenameVar returns the
// text unchanged.
CString GroupRenameVar(const CString& text, const CString& oldName, const CString& newName, CPlcObject* owner) {
  return CIECTextVarManager().RenameVar(text, oldName, newName, owner);
}

CString GroupDeleteVar(const CString& text, const CString& name) { return CIECTextVarManager().DeleteVar(text, name); }

CString GroupAddVar(const CString& text, const CPlcVar& var) { return CIECTextVarManager().AddVar(text, &var); }

// Variables.

void VarRenamed(CPlcObject& holder, CPlcVar& var, const CPlcIdent& oldName) {
  // The text belongs to the holder and not to the variable, so the change is passed to the
  // holder's declaration part, together with the former name.
  CPlcObjectWithIECDeclaration* declaration = DeclarationPart(holder);
  if (declaration == nullptr) {
    ProgramError(kSource, __LINE__, L"a declaration holder without declaration text");
    return;
  }
  declaration->UpdateVarIECDeclaration(&var, oldName.Get());
}

bool VarSourceReference(const CPlcObject& holder, const CPlcVar& var, CSourceRef& ref) {
  const CPlcObjectWithIECDeclaration* declaration = DeclarationPart(const_cast<CPlcObject&>(holder));
  // With an inactive declaration ref is not touched, and false tells the caller that the text gave
  // no answer.
  if (declaration == nullptr || !declaration->GetIECDeclaration().GetIECDeclarationActive()) return false;
  ref = CIECTextVarManager().GetSourceReference(declaration->GetIECDeclaration().GetIECDeclarationString(),
                                                var.GetName().Get(), &holder);
  // True means that the text was consulted. If it does not declare the variable, ref has become a
  // default reference.
  return true;
}

}  // namespace

// Puts this file's hooks into the three classes. For units and variables the current table is
// read, only the entries served here are replaced and the table is put back, so hooks installed by
// others survive.
void CIECTextVarManager::InstallServices() {
  const CPlcProgram::DeclarationTextServices unitDefaults = CPlcProgram::DefaultDeclarationTextServices();
  CPlcProgram::DeclarationTextServices units = CPlcProgram::GetDeclarationTextServices();
  units.pfnRenameObject = unitDefaults.pfnRenameObject;
  units.pfnRenameVar = unitDefaults.pfnRenameVar;
  units.pfnCommit = unitDefaults.pfnCommit;
  units.pfnUpdate = unitDefaults.pfnUpdate;
  CPlcProgram::InstallDeclarationTextServices(units);

  // The group table is replaced as a whole, as no other entries are merged in.
  CPlcVarGroup::InstallDeclarationTextServices(CPlcVarGroup::DefaultDeclarationTextServices());

  const CPlcVar::DeclarationServices varDefaults = CPlcVar::DefaultDeclarationServices();
  // The entry for the array declaration text is left as it stands;
  // CIECDeclarationUtils::InstallVarDeclarationServices sets that one. As both keep the entries of
  // the other, they can be called in either order.
  CPlcVar::DeclarationServices vars = CPlcVar::GetDeclarationServices();
  vars.pfnUpdateVarIECDeclaration = varDefaults.pfnUpdateVarIECDeclaration;
  vars.pfnGetSourceReference = varDefaults.pfnGetSourceReference;
  CPlcVar::InstallDeclarationServices(vars);
}

}  // namespace plc

// The hook functions are in an unnamed namespace and can be named only inside this source file,
// which is why the default tables of the object classes are defined here.
CPlcProgram::DeclarationTextServices CPlcProgram::DefaultDeclarationTextServices() {
  DeclarationTextServices units;
  units.pfnRenameObject = &plc::UnitRenameObject;
  units.pfnRenameVar = &plc::UnitRenameVar;
  units.pfnCommit = &plc::UnitCommit;
  units.pfnUpdate = &plc::UnitUpdate;
  return units;
}

CPlcVarGroup::DeclarationTextServices CPlcVarGroup::DefaultDeclarationTextServices() {
  // These five hooks let commit, rename and delete errors reach the caller as exceptions; none of
  // them catches.
  DeclarationTextServices groups;
  groups.pfnCommit = &plc::GroupCommit;
  groups.pfnUpdate = &plc::GroupUpdate;
  groups.pfnRenameVar = &plc::GroupRenameVar;
  groups.pfnDeleteVar = &plc::GroupDeleteVar;
  groups.pfnAddVar = &plc::GroupAddVar;
  return groups;
}

// The array-declaration text of the address string comes from the declaration
// utilities; renames and links from this manager.
CPlcVar::DeclarationServices CPlcVar::DefaultDeclarationServices() {
  DeclarationServices vars;
  vars.pfnUpdateVarIECDeclaration = &plc::VarRenamed;
  vars.pfnGetSourceReference = &plc::VarSourceReference;
  vars.pfnCreateIECArrayDeclarationString = &plc::CIECDeclarationUtils::VarArrayDeclarationString;
  return vars;
}
