/*
 * Small functions paste LD2 elements together as XML text from the inside out: contacts and coils
 * go into an assignment, assignments into a network, networks into a body. The struct at the end
 * sets that body as the source of a unit, has the LD2 preprocessor translate it, and keeps the IL
 * text and the messages for the test to look at. Two more helpers cut the IL into lines and look
 * for a run of lines in it, so a test can pin down one stretch of IL and leave the rest open.
 */
#pragma once
// A unit with an LD2 body written as XML, translated into IL.

#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcProgram.h"
#include "ld2/PlcLD2Preprocess.h"
#include "types/PlcVar.h"

namespace ld2test {

// Markup helpers for bodies: "<LD2 version='1'>" networks "</LD2>".
inline std::wstring Body(const std::wstring& networks) { return L"<LD2 version=\"1\">" + networks + L"</LD2>"; }
inline std::wstring Network(const std::wstring& id, const std::wstring& assignments,
                            const std::wstring& attributes = L"") {
  return L"<network id=\"" + id + L"\" " + attributes + L">" + assignments + L"</network>";
}
// The fromTmpVar attribute is written even when from is empty. The arguments go in as they are, so
// markup characters in a name have to arrive escaped.
inline std::wstring Assignment(const std::wstring& input, const std::wstring& outputs,
                               const std::wstring& from = L"") {
  return L"<assignment fromTmpVar=\"" + from + L"\"><input>" + input + L"</input><outputs>" + outputs +
         L"</outputs></assignment>";
}
inline std::wstring ContactX(const std::wstring& id, const std::wstring& name, const std::wstring& type = L"Normal") {
  return L"<contact name=\"" + name + L"\" type=\"" + type + L"\" id=\"" + id + L"\"/>";
}
inline std::wstring CoilX(const std::wstring& id, const std::wstring& name, const std::wstring& type = L"Normal") {
  return L"<coil name=\"" + name + L"\" type=\"" + type + L"\" id=\"" + id + L"\"/>";
}
inline std::wstring AndX(const std::wstring& id, const std::wstring& operands) {
  return L"<and id=\"" + id + L"\">" + operands + L"</and>";
}
inline std::wstring OrX(const std::wstring& id, const std::wstring& operands) {
  return L"<or id=\"" + id + L"\">" + operands + L"</or>";
}
inline std::wstring TmpVarX(const std::wstring& id) { return L"<tmpVar id=\"" + id + L"\"/>"; }
inline std::wstring JumpX(const std::wstring& id, const std::wstring& target, bool neg = false) {
  return L"<jump name=\"" + target + L"\" id=\"" + id + L"\" neg=\"" + (neg ? L"true" : L"false") + L"\"/>";
}
inline std::wstring ReturnX(const std::wstring& id, bool neg) {
  return L"<return id=\"" + id + L"\" neg=\"" + (neg ? L"true" : L"false") + L"\"/>";
}

// The lines of a text, without their line feeds.
inline std::vector<std::wstring> Lines(const CString& text) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (wchar_t c : text.str()) {
    if (c == L'\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // An unterminated last line is kept, while text ending in a line feed gets no extra empty line.
  // Empty lines in the middle stay and count in HasSequence.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Whether the lines of want stand in text one after the other.
inline bool HasSequence(const CString& text, const std::vector<std::wstring>& want) {
  const std::vector<std::wstring> lines = Lines(text);
  if (want.empty()) return true;
  // Adding on the left keeps the unsigned sizes from wrapping: with 2 lines and 3 wanted, 0 + 3 <=
  // 2 fails at once, where 2 - 3 would be huge.
  for (std::size_t i = 0; i + want.size() <= lines.size(); ++i) {
    bool all = true;
    for (std::size_t k = 0; k < want.size() && all; ++k) all = lines[i + k] == want[k];
    if (all) return true;
  }
  return false;
}

struct Translation {
  // symbols is built from the address of module, and members are constructed in order of
  // declaration, so module has to stay declared before symbols.
  Translation() : module(L"TEST", PLCMODULE_STANDARD), symbols(&module, false, false) { unit.SetName(L"Main"); }

  bool Run(const std::wstring& body, bool perNetwork = false, bool byRef = false) {
    unit.SetSourceType(TYSOURCE_LD2);
    unit.SetSourceCode(CString(body.c_str()));
    symbols.SetPlcObjectContext(&unit);
    CPlcLD2Preprocess translator(byRef, perNetwork);
    translator.errors = &errors;
    // Run empties il but not errors, so a test that wants the codes of one run takes a new
    // Translation.
    il.Empty();
    return translator.Process(&unit, &symbols, il);
  }

  // The codes of the messages, in order.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const PLCERRREC& record : errors) codes.push_back(record.code);
    return codes;
  }

  // The generated variable of that name, or null.
  const CPlcVar* Generated(const wchar_t* name) const {
    return static_cast<const CPlcVar*>(unit.GetGeneratedVarsList().FindByName(name));
  }

  CPlcModule module;
  CPlcModuleSymbols symbols;
  CPlcProgram unit;
  CPlcErrors errors;
  CString il;
};

}  // namespace ld2test
