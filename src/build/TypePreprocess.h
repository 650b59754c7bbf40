#pragma once
// The type preprocessing of a build: it rewrites the module's type
// information in place so that the later phases see only elementary types,
// function blocks, structures and array dimensions.
//
// - ProcessNestedTypes resolves typedefs whose base is another typedef and
//   puts the typedef list into dependency order;
// - ProcessEnumTypes turns every enumeration element into global constants
//   ("Enum#Element", and the plain element name where no other enumeration
//   uses it);
// - ProcessModuleVariables replaces, in every variable of the module, a
//   typedef by its definition and an enumeration or subrange by its base
//   type, and gives enumeration and subrange variables their default value.
//
// User errors go into the error collection with the letter 'G'. Nothing is
// undone on failure: what was rewritten stays rewritten.

class CPlcModule;
class CPlcErrors;
class CPlcObject;
class CPlcObjList;
class CPlcVar;
class CPlcTypeDef;
class CPlcFunction;

class CTypePreprocessor {
 public:
  // Message codes (letter 'G').
  static constexpr int kErrUnknownBase = 8193;      // base neither elementary nor a module type
  static constexpr int kErrTooManyDims = 8194;      // more than three dimensions
  static constexpr int kErrCircular = 8195;         // typedefs refer to each other
  static constexpr int kErrPointerToPointer = 8196;  // pointer to a pointer typedef
  static constexpr int kErrEmptyEnum = 8197;         // enumeration without elements
  static constexpr int kWarnEnumConstHidden = 8200;  // plain constant named like a global variable
  static constexpr wchar_t kLetter = L'G';

  // Both pointers are borrowed.
  CTypePreprocessor(CPlcModule* module, CPlcErrors* errors);
  CTypePreprocessor(const CTypePreprocessor&) = default;
  CTypePreprocessor(CTypePreprocessor&&) = default;
  CTypePreprocessor& operator=(const CTypePreprocessor&) = default;
  CTypePreprocessor& operator=(CTypePreprocessor&&) = default;
  ~CTypePreprocessor() = default;

  void SetModule(CPlcModule* module, CPlcErrors* errors);
  CPlcModule* GetModule() const { return m_pModule; }
  CPlcErrors* GetErrors() const { return m_pErrors; }

  // The three steps in order; false at the first that fails. A missing
  // module or error collection is an internal error.
  bool PreProcess();
  bool ProcessNestedTypes();
  bool ProcessEnumTypes();
  bool ProcessModuleVariables();

 private:
  bool ProcessVarType(CPlcVar* var);
  bool TypeSubstitution(CPlcVar* var, const CPlcTypeDef* typeDef);
  bool RangeSubstitution(CPlcVar* var, const CPlcObject* range);

  // Whether the typedef with that base may be processed and, if so, does it.
  bool ResolveTypeDef(CPlcTypeDef* typeDef, const CPlcObjList& done);
  bool ProcessList(const CPlcObjList& list);
  bool ProcessFunctionVars(CPlcFunction* function);
  bool HasModuleAndErrors() const;

  CPlcErrors* m_pErrors;
  CPlcModule* m_pModule;
};
