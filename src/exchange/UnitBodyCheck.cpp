#include "exchange/UnitBodyCheck.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "fbd/PlcFBDCode.h"
#include "fbd/PlcFBDPreprocess.h"
#include "ld2/PlcLD2Preprocess.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/SourceRef.h"
#include "platform/Support.h"
#include "platform/XMLDocument.h"
#include "sfc/PlcSFCCode.h"

namespace {

const PLCERR_TAB kBodyMessages[] = {
    {L'C', BODY_ERR_CHARACTER, L"the body holds the character %s on line %s of its text, which XML cannot carry"},
    {L'C', BODY_ERR_NO_PLACE, L"the document has no place for the text of a %s body here"},
};

void InstallBodyMessages(CPlcErrors& errors) {
  errors.SetErrTab(kBodyMessages, static_cast<int>(sizeof(kBodyMessages) / sizeof(kBodyMessages[0])));
}

// Every unit of the module that has a body: functions, function blocks with
// their methods, programs.
std::vector<CPlcProgram*> Units(CPlcModule& module) {
  std::vector<CPlcProgram*> units;
  for (const CPlcObjList* list :
       {&module.GetFunctionsList(), &module.GetFunctionBlocksList(), &module.GetProgramsList()}) {
    for (CPlcObject* object : *list) {
      CPlcProgram* unit = CPlcObject::GetAsPOU(object);
      if (unit == nullptr) continue;
      units.push_back(unit);
      if (CPlcFunctionBlock* block = unit->GetAsFunctionBlock())
        for (CPlcObject* method : block->GetMethods())
          if (CPlcProgram* body = CPlcObject::GetAsPOU(method)) units.push_back(body);
    }
  }
  return units;
}

bool IsGraphicalLanguage(TYSOURCE type) {
  return type == TYSOURCE_FBD || type == TYSOURCE_LD || type == TYSOURCE_LD2 || type == TYSOURCE_SFC;
}

// A chart body as the unit stores it (XML or network text), read; null when
// it does not read.
std::unique_ptr<CPlcSFCParsingResult> ReadChart(CPlcProgram& unit) {
  return std::unique_ptr<CPlcSFCParsingResult>(
      CPlcSFCCode::Deserialize(unit.GetSourceCode().GetString(), &unit, nullptr, nullptr, nullptr));
}

// The build's message for a graphical body that does not read.
void ReportUnreadableGraphicalBody(CPlcErrors& errors, CPlcProgram& unit) {
  const CString& text = unit.GetSourceCode();
  switch (unit.GetSrcType()) {
    case TYSOURCE_FBD:
    case TYSOURCE_LD: {
      CString message;
      std::unique_ptr<CPlcFBDCode> body(CPlcFBDCode::Deserialize(
          text.GetString(), &message, nullptr, unit.GetSrcType() == TYSOURCE_LD ? NET_LD : NET_FBD));
      if (!body) CPlcFBDPreprocess::ReportUnreadableBody(errors, unit, message);
      return;
    }
    case TYSOURCE_LD2:
      CPlcLD2Preprocess::ReportUnreadableBody(errors, unit, L"not XML");
      return;
    case TYSOURCE_SFC: {
      int code = 1;
      CSourceRef position;
      std::unique_ptr<CPlcSFCParsingResult> chart(
          CPlcSFCCode::Deserialize(text.GetString(), &unit, &code, &position, nullptr));
      if (chart) return;
      if (!position.m_pObject) position.m_pObject = &unit;
      if (position.GetSourceName().IsEmpty()) position.SetSourceName(unit.GetFullObjPath().GetString());
      errors.AddError(code, L'C', &position);
      return;
    }
    default:
      return;
  }
}

bool IsXMLCharacter(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// C16400 for the first character of the text that XML cannot carry.
bool CheckCharacters(CPlcErrors& errors, const CPlcProgram& unit, const CString& text) {
  const wchar_t* p = text.GetString();
  int line = 1;
  for (int i = 0; i < text.GetLength(); ++i) {
    const std::uint32_t c = static_cast<std::uint32_t>(p[i]);
    if (c == L'\n') ++line;
    if (IsXMLCharacter(c)) continue;
    InstallBodyMessages(errors);
    CString character, where;
    character.Format(L"U+%04X", static_cast<unsigned>(c));
    where.Format(L"%d", line);
    const CSourceRef position = CPlcErrors::MessagePosition(unit);
    errors.AddError(BODY_ERR_CHARACTER, L'C', &position, unit.GetFullObjPath().GetString(), character.GetString(),
                    where.GetString());
    return false;
  }
  return true;
}

bool IsBlank(const CString& text) {
  for (const wchar_t* p = text.GetString(); *p != 0; ++p)
    if (*p != L' ' && *p != L'\t' && *p != L'\n' && *p != L'\r') return false;
  return true;
}

void ReportNoPlace(CPlcErrors& errors, const CPlcProgram& unit) {
  InstallBodyMessages(errors);
  const CSourceRef position = CPlcErrors::MessagePosition(unit);
  errors.AddError(BODY_ERR_NO_PLACE, L'C', &position, unit.GetFullObjPath().GetString(),
                  unit.GetSourceTypeString(false));
}

// Nested charts deeper than this are left to the chart writer's own limit.
constexpr int kMaxChartDepth = 32;

// The step and transition bodies of a chart, and the charts in its steps.
bool CheckChartBodies(CPlcErrors& errors, CPlcSFCParsingResult& chart, int depth) {
  bool ok = true;
  const auto check = [&](CPlcObjList* list, bool steps) {
    if (list == nullptr) return;
    for (CPlcObject* object : *list) {
      CPlcProgram* body = CPlcObject::GetAsPOU(object);
      if (body == nullptr) continue;
      const TYSOURCE language = body->GetSrcType();
      if (language == TYSOURCE_UNSET) {
        CPPlcModule::ReportNoLanguage(errors, *body);
        ok = false;
        continue;
      }
      if (!CheckCharacters(errors, *body, body->GetSourceCode())) {
        ok = false;
        continue;
      }
      if (language == TYSOURCE_IL || language == TYSOURCE_ST || language == TYSOURCE_FBD ||
          language == TYSOURCE_LD || language == TYSOURCE_LD2)
        continue;
      // A transition body in SFC is written as its language alone.
      if (!steps) continue;
      if (language != TYSOURCE_SFC) {
        ReportNoPlace(errors, *body);
        ok = false;
        continue;
      }
      if (depth >= kMaxChartDepth) continue;
      std::unique_ptr<CPlcSFCParsingResult> nested = ReadChart(*body);
      if (nested && !CheckChartBodies(errors, *nested, depth + 1)) ok = false;
    }
  };
  check(chart.GetStepsList(), true);
  check(chart.GetTransList(), false);
  return ok;
}

// A unit without language is named as the build names it (C16398).
bool HasLanguage(CPlcErrors& errors, const CPlcProgram& unit) {
  if (unit.GetSrcType() != TYSOURCE_UNSET) return true;
  CPPlcModule::ReportNoLanguage(errors, unit);
  return false;
}

}  // namespace

bool ReportUnreadableBodies(CPlcModule& module, CPlcErrors& errors) {
  bool ok = true;
  for (CPlcProgram* unit : Units(module)) {
    const TYSOURCE language = unit->GetSrcType();
    if (!HasLanguage(errors, *unit)) {
      ok = false;
      continue;
    }
    // A method keeps its chart as text; an encoded body is not read here.
    if (!IsGraphicalLanguage(language) || unit->IsEncoded() || (language == TYSOURCE_SFC && unit->IsMethod()))
      continue;
    const CString& text = unit->GetSourceCode();
    if (!IsXMLString(text.GetString())) continue;
    CXMLDocument document;
    if (document.loadXML(text.GetString())) continue;
    ReportUnreadableGraphicalBody(errors, *unit);
    ok = false;
  }
  return ok;
}

bool ReportUnstorableBodies(CPlcModule& module, CPlcErrors& errors) {
  bool ok = true;
  for (CPlcProgram* unit : Units(module)) {
    const TYSOURCE language = unit->GetSrcType();
    if (!HasLanguage(errors, *unit)) {
      ok = false;
      continue;
    }
    const CString& text = unit->IsEncoded() ? unit->GetEncodedSourceCode() : unit->GetSourceCode();
    if (!CheckCharacters(errors, *unit, text)) {
      ok = false;
      continue;
    }
    // A program's element holds the text of an IL or ST body only, and the
    // markup of the other languages: an embedded or binary text has no place.
    if ((language == TYSOURCE_EMBEDDED || language == TYSOURCE_BINARY) && unit->IsProgram() && !IsBlank(text)) {
      ReportNoPlace(errors, *unit);
      ok = false;
      continue;
    }
    // A graphical body held as network text is stored as its markup: a text
    // that does not read cannot be, and gets the build's message. (A method
    // keeps its chart as text; an encoded body is not converted.)
    const bool graphical = language == TYSOURCE_FBD || language == TYSOURCE_LD || language == TYSOURCE_SFC;
    if (graphical && !unit->IsEncoded() && !(language == TYSOURCE_SFC && unit->IsMethod()) && !IsBlank(text) &&
        !IsXMLString(text.GetString())) {
      const int before = errors.NumErrors();
      ReportUnreadableGraphicalBody(errors, *unit);
      if (errors.NumErrors() != before) {
        ok = false;
        continue;
      }
    }
    if (language != TYSOURCE_SFC || unit->IsEncoded() || unit->IsMethod()) continue;
    std::unique_ptr<CPlcSFCParsingResult> chart = ReadChart(*unit);
    if (chart && !CheckChartBodies(errors, *chart, 0)) ok = false;
  }
  return ok;
}
