/*
 * Reads and writes an SFC chart together with its step and transition bodies, as XML or as text.
 * Reading tries XML first and then the text reader of the body services. Writing starts with the
 * networks and then adds the bodies, each in the form its language needs. A step body may itself
 * be a chart: it is read into a temporary result, written by the same functions and deleted, so
 * the writers call themselves, and a shared depth counter bounds that nesting. Failures go to
 * ProgramError, and a body that fails does not stop the ones after it.
 */
#include "sfc/PlcSFCCode.h"

#include "core/PlcIdent.h"
#include "core/PlcProgram.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"
#include "sfc/PlcSFCBodyServices.h"
#include "sfc/PlcSFCObject.h"
#include "sfc/PlcSFCSourceText.h"
#include "sfc/PlcSFCTrace.h"
#include "sfc/PlcXMLSFCCode.h"

namespace {

constexpr const char* kSource = "PlcSFCObject";

// How many charts the XML writer is writing, one inside the other.
int g_writeDepth = 0;

// Ties the depth count to a scope, so it drops again on every return and also when an exception
// leaves the writer. The text writer uses it as well as the XML writer.
class WriteDepthGuard {
 public:
  WriteDepthGuard() { ++g_writeDepth; }
  ~WriteDepthGuard() { --g_writeDepth; }
  WriteDepthGuard(const WriteDepthGuard&) = delete;
  WriteDepthGuard& operator=(const WriteDepthGuard&) = delete;
};

// The value of the "type" attribute of a sourceCode element; a language not listed gives an empty
// text.
const wchar_t* LanguageText(TYSOURCE language) {
  switch (language) {
    case TYSOURCE_IL: return L"IL";
    case TYSOURCE_FBD: return L"FBD";
    case TYSOURCE_LD: return L"LD";
    case TYSOURCE_ST: return L"ST";
    case TYSOURCE_SFC: return L"SFC";
    case TYSOURCE_LD2: return L"LD2";
    default: return L"";
  }
}

// Appends the root element of the XML text under parent; false when the text does not load.
bool AppendXML(CXMLElement& parent, const CString& xml) {
  CXMLDocument document;
  if (!document.loadXML(xml.GetString())) return false;
  CXMLElement root = document.getDocumentElement();
  if (root.empty()) return false;
  // The root belongs to the local document, so appendChild imports a deep copy, which stays with
  // the parent's document after this one is gone.
  parent.appendChild(root);
  return true;
}

}  // namespace

CPlcSFCParsingResult::~CPlcSFCParsingResult() = default;

CPlcSFCCode::CPlcSFCCode()
    : m_networks(false), m_steps(false, false, nullptr), m_transitions(false, false, nullptr) {}

CPlcSFCCode::CPlcSFCCode(const CPlcSFCCode& other)
    : m_networks(other.m_networks), m_steps(other.m_steps), m_transitions(other.m_transitions) {}

CPlcSFCCode& CPlcSFCCode::operator=(const CPlcSFCCode& other) {
  if (this == &other) return *this;
  m_networks = other.m_networks;
  m_steps = other.m_steps;
  m_transitions = other.m_transitions;
  return *this;
}

CPlcSFCCode::~CPlcSFCCode() = default;

void CPlcSFCCode::AddNetwork(CPlcSFCNetwork* network) {
  // Null is dropped here because the loops over the networks call through each pointer without a
  // check.
  if (network) m_networks.AddTail(network);
}

CString CPlcSFCCode::Serialize(bool xml) { return xml ? XMLSerialize() : Serialize(); }

CString CPlcSFCCode::Serialize() {
  CString text;
  for (CPlcSFCObject* network : m_networks) text += network->Serialize();
  return text;
}

void CPlcSFCCode::MakeUpper() {
  for (CPlcSFCObject* network : m_networks) network->MakeUpper();
}

// Gives the name of the first initial step in network order. A chart without one is reported as an
// error, so callers that accept such a chart ask HasInitialStep first.
CString CPlcSFCCode::GetInitPrgName() {
  for (CPlcSFCObject* object : m_networks) {
    auto* network = static_cast<CPlcSFCNetwork*>(object);
    for (CPlcSFCObject* step : network->GetSteps()) {
      auto* action = static_cast<CPlcSFCAction*>(step);
      if (action->IsInitType()) return action->GetNAction();
    }
  }
  ProgramError(kSource, __LINE__, L"SFC chart without initial step");
  return CString();
}

bool CPlcSFCCode::HasInitialStep() {
  for (CPlcSFCObject* object : m_networks)
    for (CPlcSFCObject* step : static_cast<CPlcSFCNetwork*>(object)->GetSteps())
      if (static_cast<CPlcSFCAction*>(step)->IsInitType()) return true;
  return false;
}

void CPlcSFCCode::Dump(const wchar_t* path) {
  CStdioFile& file = SFCTrace_File();
  // A path that cannot be opened gives no dump and no error message.
  if (!file.Open(path, CStdioFile::modeCreate | CStdioFile::modeWrite)) return;
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"\n\n***** SFC CODE DUMPING *****\n\n");
  SFCTrace_SetLevel(0);
  for (CPlcSFCObject* network : m_networks) network->Dump(true);
  SFCTrace_PrintIndent();
  SFCTrace_Print(L"\n\n***** SFC CODE END DUMP *****\n\n");
  file.Close();
}

// Writes the networks only; the "steps" and "transitions" sections are added by
// XMLSerializeSFCwithStepsAndTrans.
CString CPlcSFCCode::XMLSerialize() {
  try {
    CXMLDocument document;
    CXMLElement root = document.appendChild(L"SFC");
    for (CPlcSFCObject* network : m_networks) network->XMLSerialize(root);
    return root.GetXML(false);
  } catch (const CXMLException& error) {
    // A text that XML cannot hold (a control character in a comment, say).
    ProgramError(kSource, __LINE__, error.Description().GetString());
    // The empty text does not load as XML, so the writer that builds on it stops as well.
    return CString();
  }
}

// For callers that need a chart: a missing text reader is an error here, while DeserializeBody
// only flags it, so that the XML writer can keep the stored text instead. The caller owns the
// result.
CPlcSFCParsingResult* CPlcSFCCode::Deserialize(const wchar_t* text, CPlcProgram* owner, int* messageCode,
                                               CSourceRef* position, CString* message) {
  bool noTextReader = false;
  CPlcSFCParsingResult* result = DeserializeBody(text, owner, messageCode, position, message, &noTextReader);
  if (noTextReader) ProgramError(kSource, __LINE__, L"no reader of the SFC text form");
  return result;
}

CPlcSFCParsingResult* CPlcSFCCode::DeserializeBody(const wchar_t* text, CPlcProgram* owner, int* messageCode,
                                                   CSourceRef* position, CString* message, bool* noTextReader) {
  if (noTextReader) *noTextReader = false;
  auto* holder = new CPlcXMLSFCCode(owner);
  // Only the text reader below is handed messageCode, position and message: after a successful XML
  // read they are as the caller left them, and for a text that is neither form they come from the
  // text reader.
  if (holder->ParseXMLGraphCode(text, owner)) return holder;
  delete holder;

  CPlcSFCParsingResult* result = nullptr;
  SFCBodyConversion read = CPlcSFCBodyServices::Get().ReadSFCText(CString(text), owner, messageCode, position,
                                                                   message, &result);
  // Told apart from a failed read: the text may be correct although nothing is in place to read
  // it.
  if (read == SFCBodyConversion::Unavailable) {
    if (noTextReader) *noTextReader = true;
    delete result;
    return nullptr;
  }
  if (read != SFCBodyConversion::Done || !result) {
    delete result;
    return nullptr;
  }
  // A result without a chart counts as not read, so a non-null return has a chart that the writers
  // can use.
  if (!result->GetSFCCode()) {
    delete result;
    return nullptr;
  }
  return result;
}

CString CPlcSFCCode::SerializeSFC(CPlcSFCParsingResult* result, bool xml) {
  return xml ? XMLSerializeSFC(result) : OLDSerializeSFC(result);
}

CString CPlcSFCCode::SerializeSFCwithStepsAndTrans(CPlcSFCParsingResult* result, CPlcObjList* steps,
                                                   CPlcObjList* transitions) {
  return XMLSerializeSFCwithStepsAndTrans(result, steps, transitions);
}

CString CPlcSFCCode::XMLSerializeSFC(CPlcSFCParsingResult* result) {
  if (!result) {
    ProgramError(kSource, __LINE__, L"no SFC chart to write");
    return CString();
  }
  // Writes the result's own lists; SerializeSFCwithStepsAndTrans lets the caller give others.
  return XMLSerializeSFCwithStepsAndTrans(result, result->GetStepsList(), result->GetTransList());
}

CString CPlcSFCCode::OLDSerializeSFC(CPlcSFCParsingResult* result) {
  if (!result) {
    ProgramError(kSource, __LINE__, L"no SFC chart to write");
    return CString();
  }
  CString text;
  // Goes through the services so that an installed writer can take over; the built-in one comes
  // back to WriteTextForm.
  if (CPlcSFCBodyServices::Get().WriteSFCText(result, text) != SFCBodyConversion::Done) {
    ProgramError(kSource, __LINE__, L"no writer of the SFC text form");
    return CString();
  }
  return text;
}

CString CPlcSFCCode::WriteTextForm(CPlcSFCParsingResult* result) {
  if (!result) {
    ProgramError(kSource, __LINE__, L"no SFC chart to write");
    return CString();
  }
  WriteDepthGuard depth;
  CPlcSFCCode* chart = result->GetSFCCode();
  CString text = chart ? chart->Serialize() : CString();
  const CPlcSFCBodyServices& services = CPlcSFCBodyServices::Get();

  // Appends one body to the text. The CODE marker is added here for FBD, LD and SFC step bodies;
  // other bodies, including an SFC body of a transition, are left to SFCBodySourceText.
  auto writeBody = [&](CPlcProgram& body, bool step) {
    const TYSOURCE language = body.GetSrcType();
    const CString& source = body.GetSourceCode();
    if (language == TYSOURCE_FBD || language == TYSOURCE_LD) {
      text += language == TYSOURCE_LD ? L"\t{ CODE:LD }" : L"\t{ CODE:FBD }";
      CString legacy;
      SFCBodyConversion converted = services.GraphBodyToText(source, language, legacy);
      if (converted == SFCBodyConversion::Done)
        text += legacy;
      else if (converted == SFCBodyConversion::Unavailable)
        text += source;  // kept as stored until the FBD model converts it
      else
        ProgramError(kSource, __LINE__, L"SFC body does not convert to network text");
      return;
    }
    if (language == TYSOURCE_SFC && step) {
      text += L"\t{ CODE:SFC }";
      // This chart is already counted, so the outermost one is at depth 1. With a limit of N, the
      // chart at depth N no longer writes its SFC step bodies, which ends the recursion.
      if (g_writeDepth >= kMaxNestingDepth) {
        ProgramError(kSource, __LINE__, L"SFC step bodies nested too deep");
        return;
      }
      CPlcSFCParsingResult* nested = Deserialize(source.GetString(), &body, nullptr, nullptr, nullptr);
      if (!nested) {
        ProgramError(kSource, __LINE__, L"SFC step body does not read");
        return;
      }
      // Runs through OLDSerializeSFC and the services, and with the built-in ones enters
      // WriteTextForm again one level deeper.
      text += SerializeSFC(nested, false);
      delete nested;
      return;
    }
    text += SFCBodySourceText(&body);
  };

  CPlcObjList* steps = result->GetStepsList();
  if (steps && !steps->IsEmpty()) {
    // HasInitialStep is asked first because GetInitPrgName would report an error for a chart
    // without an initial step.
    const CPlcIdent initial(chart && chart->HasInitialStep() ? chart->GetInitPrgName() : CString());
    if (!chart) ProgramError(kSource, __LINE__, L"SFC step bodies without chart");
    for (CPlcObject* object : *steps) {
      auto* body = dynamic_cast<CPlcProgram*>(object);
      if (!body) continue;
      // With S1 as the initial step, its block opens with "INITIAL_STEP S1 :" and that of S2 with
      // "STEP S2 :"; both close with END_STEP.
      text += CPlcIdent(body->GetName().Get()) == initial ? L"\nINITIAL_" : L"\n";
      text.AppendFormat(L"STEP %s :\n", body->GetName().Get().GetString());
      writeBody(*body, true);
      text += L"\nEND_STEP\n";
    }
  }
  CPlcObjList* transitions = result->GetTransList();
  if (transitions && !transitions->IsEmpty()) {
    for (CPlcObject* object : *transitions) {
      auto* body = dynamic_cast<CPlcProgram*>(object);
      if (!body) continue;
      text.AppendFormat(L"TRANSITION %s :\n", body->GetName().Get().GetString());
      writeBody(*body, false);
      text += L"\nEND_TRANSITION\n";
    }
  }
  return text;
}

// Builds the complete XML of a chart, with the bodies taken from the given lists. Either list may
// be null or empty, and its section is then left out.
CString CPlcSFCCode::XMLSerializeSFCwithStepsAndTrans(CPlcSFCParsingResult* result, CPlcObjList* steps,
                                                      CPlcObjList* transitions) {
  if (!result || !result->GetSFCCode()) {
    ProgramError(kSource, __LINE__, L"no SFC chart to write");
    return CString();
  }
  WriteDepthGuard depth;
  CPlcSFCCode* chart = result->GetSFCCode();
  CXMLDocument document;
  // The networks come as text, so they are parsed again to get a tree that the body sections can
  // be added to.
  if (!document.loadXML(chart->XMLSerialize().GetString())) {
    ProgramError(kSource, __LINE__, L"SFC chart XML does not load");
    return CString();
  }
  CXMLElement root = document.getDocumentElement();
  const CPlcSFCBodyServices& services = CPlcSFCBodyServices::Get();

  // Adds one step or transition item with its name and a sourceCode child, whose "type" tells the
  // language and whose content depends on it: CDATA for IL and ST, an XML element for a converted
  // graphical body or a nested chart.
  auto writeBodyContent = [&](CXMLElement& section, const wchar_t* itemName, CPlcProgram& body, bool step,
                              const CString& initial) {
    CXMLElement item = section.appendChild(itemName);
    const CString name = body.GetName().Get();
    item.setAttribute(L"name", name);
    // Non-initial steps get no "initial" attribute at all, not one set to false.
    if (step && !initial.IsEmpty() && name == initial) item.setAttribute(L"initial", L"true");
    CXMLElement source = item.appendChild(L"sourceCode");
    const TYSOURCE language = body.GetSrcType();
    source.setAttribute(L"type", LanguageText(language));
    const CString& text = body.GetSourceCode();
    switch (language) {
      case TYSOURCE_IL:
      case TYSOURCE_ST:
        // CDATA keeps characters such as < and & in the source as they are, without escaping.
        source.appendCDATA(text.GetString());
        return;
      case TYSOURCE_FBD:
      case TYSOURCE_LD: {
        CString xml;
        SFCBodyConversion converted = services.GraphBodyToXML(text, language, xml);
        if (converted == SFCBodyConversion::Unavailable) {
          // Kept as stored until its converter is in place; read back unchanged.
          source.appendCDATA(text.GetString());
        } else if (converted != SFCBodyConversion::Done || !AppendXML(source, xml)) {
          ProgramError(kSource, __LINE__, L"SFC body does not convert to XML");
        }
        return;
      }
      case TYSOURCE_LD2:
        // An empty body cannot be loaded as XML, so an empty LD2 element stands for it.
        if (text.IsEmpty())
          source.appendChild(L"LD2");
        else if (!AppendXML(source, text))
          ProgramError(kSource, __LINE__, L"LD2 body of an SFC chart does not load");
        return;
      default:
        break;
    }
    // SFC and the languages not listed above come here. Only a step body is tried as a nested
    // chart; for a transition, sourceCode stays without content.
    if (!step) return;
    // Checked before the nested chart is read, against the same counter as in the text writer.
    if (g_writeDepth >= kMaxNestingDepth) {
      ProgramError(kSource, __LINE__, L"SFC step bodies nested too deep");
      return;
    }
    bool noTextReader = false;
    CPlcSFCParsingResult* nested =
        DeserializeBody(text.GetString(), &body, nullptr, nullptr, nullptr, &noTextReader);
    if (!nested) {
      // Only a body marked as SFC is kept as stored when no text reader is in place; for another
      // language the same outcome is an error.
      if (noTextReader && language == TYSOURCE_SFC)
        source.appendCDATA(text.GetString());  // SFC text form, kept as stored
      else
        ProgramError(kSource, __LINE__, L"SFC step body does not read");
      return;
    }
    // Enters the XML writer again for the nested chart. The resulting text is independent of it,
    // so the chart can be deleted before the text is added.
    CString xml = SerializeSFC(nested, true);
    delete nested;
    if (xml.IsEmpty() || !AppendXML(source, xml)) ProgramError(kSource, __LINE__, L"SFC step body does not load");
  };
  // Wraps each body on its own, so an exception ends that body and not the loop. What was appended
  // before the exception stays in the tree: when the source text is refused, the item keeps its
  // name and its sourceCode type.
  auto writeBody = [&](CXMLElement& section, const wchar_t* itemName, CPlcProgram& body, bool step,
                       const CString& initial) {
    try {
      writeBodyContent(section, itemName, body, step, initial);
    } catch (const CXMLException& error) {
      // A text that XML cannot hold: this body is left out, the others are written.
      ProgramError(kSource, __LINE__, error.Description().GetString());
    }
  };

  if (steps && !steps->IsEmpty()) {
    // Looked up once for the whole list; an empty name means that no step is marked as initial.
    const CString initial = chart->HasInitialStep() ? chart->GetInitPrgName() : CString();
    CXMLElement section = root.appendChild(L"steps");
    for (CPlcObject* object : *steps)
      if (auto* body = dynamic_cast<CPlcProgram*>(object)) writeBody(section, L"step", *body, true, initial);
  }
  if (transitions && !transitions->IsEmpty()) {
    CXMLElement section = root.appendChild(L"transitions");
    // Transitions are never initial, so they pass an empty name. Objects in the list that are not
    // a CPlcProgram are skipped.
    for (CPlcObject* object : *transitions)
      if (auto* body = dynamic_cast<CPlcProgram*>(object)) writeBody(section, L"transition", *body, false, CString());
  }
  // The tree was loaded from the markup of the root element alone, so the text has no XML
  // declaration and an enclosing chart can take it in through AppendXML.
  return document.GetXML(false);
}
