#pragma once
// Keeps an object's IEC declaration text and its model in step, in both
// directions: Commit parses a text and rebuilds the object's members from it,
// Update generates the text from the model, and the edit operations patch an
// existing text in place so that the user's layout and comments survive.
//
// The objects served are the units (program, function block, function,
// method, method prototype), variable groups, structures, enumerations,
// typedefs and subranges. A manager is a short-lived value: the objects make
// one per operation. Errors are thrown as parser::CParserException with a
// UTF-8 message.
//
// A commit either succeeds completely or leaves the object as it was: the
// new members are built aside and only replace the old ones once the whole
// text has been accepted.

#include <functional>
#include <list>
#include <string>

#include "platform/CString.h"
#include "platform/SourceRef.h"
#include "types/PlcType.h"

class CPlcObject;
class CPlcProgram;
class CPlcFunctionBlock;
class CPlcFunction;
class CPlcVar;
class CPlcVarGroup;
class CPlcStruct;
class CPlcEnum;
class CPlcTypeDef;
class CPlcSubrange;

namespace parser {
class CParserDeclVarBlock;
}

namespace plc {

class CIECTextVarManager {
 public:
  using NameValidityCallback = std::function<bool(const CString&)>;

  CIECTextVarManager();
  CIECTextVarManager(const CIECTextVarManager& other);
  CIECTextVarManager(CIECTextVarManager&& other) noexcept;
  CIECTextVarManager& operator=(const CIECTextVarManager& other);
  CIECTextVarManager& operator=(CIECTextVarManager&& other) noexcept;
  ~CIECTextVarManager();

  // Every variable name of a committed text must pass the callback (the
  // result blocks of functions excepted); an empty callback accepts all.
  void SetNameValidityCallback(NameValidityCallback callback);

  // Text to model.
  void Commit(const CString& text, CPlcProgram* unit);
  void Commit(const CString& text, const std::list<parser::CParserDeclVarBlock*>& blocks, CPlcProgram* unit);
  void Commit(const CString& text, CPlcVarGroup* group);
  void Commit(const CString& text, const std::list<parser::CParserDeclVarBlock*>& blocks, CPlcVarGroup* group);
  void Commit(const CString& text, CPlcStruct* structure);
  void Commit(const CString& text, CPlcEnum* enumeration);
  void Commit(const CString& text, CPlcTypeDef* typeDef);
  void Commit(const CString& text, CPlcSubrange* subrange);

  // Model to text.
  CString Update(const CPlcProgram* unit);
  CString Update(const CPlcVarGroup* group);
  CString Update(const CPlcStruct* structure);
  CString Update(const CPlcEnum* enumeration);
  CString Update(const CPlcTypeDef* typeDef);
  CString Update(const CPlcSubrange* subrange);

  // Editing a text; each returns the new text.
  CString AddVar(const CString& text, const CPlcVar* var);
  // The declaration of oldName (found by identifier key) gets the name newName.
  CString RenameVar(const CString& text, const CString& oldName, const CString& newName, const CPlcObject* owner);
  CString DeleteVar(const CString& text, const CString& name);
  // The object's own name in its declaration text, as a whole identifier
  // outside comments and strings.
  CString RenameObject(const CString& text, const CString& newName, CPlcObject* object);
  CString SetEnumBaseType(const CString& text, TYVAR baseType, CPlcEnum* enumeration);
  // Where the variable is declared in the text; a default reference when it
  // is not declared there.
  CSourceRef GetSourceReference(const CString& text, const CString& name);
  // The same for the text of owner, read as a structure or enumeration
  // definition when owner is one.
  CSourceRef GetSourceReference(const CString& text, const CString& name, const CPlcObject* owner);

  // Puts the manager behind the declaration hooks of units, variable groups
  // and variables (keeping entries others installed). The hooks start out
  // with it; this restores them after a test replaced them.
  static void InstallServices();

 private:
  void CommitProgram(const std::list<parser::CParserDeclVarBlock*>& blocks, CPlcProgram* unit, const CString& text);
  void CommitFunctionBlock(const std::list<parser::CParserDeclVarBlock*>& blocks, CPlcFunctionBlock* unit,
                           const CString& text);
  void CommitFunction(const std::list<parser::CParserDeclVarBlock*>& blocks, CPlcFunction* unit,
                      const CString& text);
  void CheckVariableNamesValidity(const std::list<parser::CParserDeclVarBlock*>& blocks) const;

  CString UpdateProgram(const CPlcProgram* unit);
  CString UpdateFunctionBlock(const CPlcFunctionBlock* unit);
  CString UpdateFunction(const CPlcFunction* unit);

  NameValidityCallback m_nameIsValid;
};

}  // namespace plc
