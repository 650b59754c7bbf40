#pragma once
// Static operations on the IEC declaration text of one object: the texts of
// a VAR block, of a unit's header line and of a type definition generated
// from the model (through the project's IEC text writer, with its pragmas
// turned into IEC comments); the parse of a declaration text with the name
// rules of the model; and the splicing of single variable declarations into
// a text by the byte offsets the parser reports.
//
// Positions are byte offsets into the UTF-8 form of a text: every operation
// that cuts or splices converts the text to UTF-8, edits that form and
// converts the result back.

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "parse/ParserDeclComponent.h"
#include "parse/ParserDeclTypeDefinition.h"
#include "platform/CString.h"
#include "types/PlcSourceVarType.h"
#include "types/PlcVar.h"

class CPlcObject;
class CPlcObjList;
class CPlcProgram;
class CPlcEnum;
class CPlcTypeDef;
class CPlcSubrange;

namespace parser {
class CParserDeclFactory;
}

namespace plc {

class CIECDeclarationUtils {
 public:
  // Error codes raised through parser::CParserException.
  static constexpr int32_t kErrDuplicateName = 4102;  // two variables of the text have the same name
  static constexpr int32_t kErrInvalidName = 4113;    // a variable name fails the name check
  static constexpr int32_t kErrObjectName = 16393;    // the text declares another name than the object's

  CIECDeclarationUtils() = delete;

  // Generated texts.
  // One VAR block of the variables of vars whose attribute is attr; empty
  // when there is none, else ending in one blank line.
  static CString ComputeIECDeclaration(const CPlcObjList& vars, PlcSourceVarType block, ATTVAR attr, bool withTypes);
  // The header line of a unit ("FUNCTION F: INT") and a blank line.
  static CString ComputeIECPouDeclaration(CPlcProgram* pou);
  // The definition text of a typedef, structure, enumeration or subrange
  // (called by those classes for their generated declaration).
  static CString ComputeIECDefDeclaration(CPlcObject* type);
  static CString ComputeIECEnumDeclaration(CPlcEnum* enumeration);
  // The type part of a declaration: "STRING[80]", "ARRAY[0..9, 1..3] OF INT".
  static CString CreateIECArrayDeclarationString(const CPlcVar* var);
  static CString FormatDescriptionForGrid(const CString& description);
  // Trimmed, with one blank before and one after.
  static CString FormatDescriptionForText(const CString& description);

  // Editing texts.
  // Inserts the declaration of var at byte position of the UTF-8 form of
  // text; position 0 appends a new block of the variable's kind.
  static CString InsertVar(const CString& text, const CPlcVar* var, unsigned position);
  // Removes a variable of a parse of text; var leaves its block's list.
  static CString DeleteVar(const CString& text, const parser::CParserDeclVariable* var);
  // The first position after the ":=" at position that is no white space.
  static unsigned FindInitStart(const char* utf8Text, unsigned position);
  // The position just after the "]" of a STRING[...] length that starts
  // before the next ";", else position.
  static int FindStringEnd(const CString& text, int position);
  // The insertion position of the first block of the variable's kind; 0 when none.
  static unsigned GetIECVariableBlockPosition(const CPlcVar* var,
                                              const std::list<parser::CParserDeclVarBlock*>& blocks);
  // The attribute flags of the block that declares the variable.
  static parser::AttributeFlags TranslateVarAttributes(const CPlcVar* var);

  // Parsing and checking; the results belong to the factory. Parse and name
  // errors are thrown as parser::CParserException.
  static void ParseDeclaration(const CString& text);
  static std::pair<const parser::CParserDeclPou*, std::list<parser::CParserDeclVarBlock*>> ParseAndCheckForErrors(
      parser::CParserDeclFactory* factory, const CString& text, const CPlcObject* object);
  static parser::CParserDeclUserDataDefinition* ParseDeclUserDataDefinitionAndCheckForErrors(
      parser::CParserDeclFactory* factory, const CString& text, const CPlcObject* object);
  static parser::CParserDeclUserTypeDef* ParseDeclUserTypeDefAndCheckForErrors(parser::CParserDeclFactory* factory,
                                                                               const CString& text,
                                                                               const CPlcTypeDef* object);
  static parser::CParserDeclUserSubrange* ParseDeclUserSubrangeAndCheckForErrors(
      parser::CParserDeclFactory* factory, const CString& text, const CPlcSubrange* object);

  // Puts CreateIECArrayDeclarationString into the variable's declaration
  // services, keeping the other entries (the services start out with it).
  static void InstallVarDeclarationServices();
  // The type text of a variable's address string (ARRAY [..] OF type).
  static CString VarArrayDeclarationString(const CPlcVar& var);

 private:
  static void AdjustPlcSourceString(CString* text);
  static void RemoveAllTrailingNewlines(CString* text);
  static void DeclVariableList2map(const parser::CParserDeclVariableList& list,
                                   std::unordered_map<CString, parser::CParserDeclVariable*>* names);
  // Throws 16393 when name (UTF-8, from the text) is not the object's name.
  static void CheckObjectName(const std::string& name, const CPlcObject* object);
};

}  // namespace plc
