#include "exchange/PlcProjectXMLWriter.h"

#include <string>

#include "build/PlcBinaryBlob.h"
#include "build/PlcMacro.h"
#include "core/PlcFunction.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcModule.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "platform/XMLDocument.h"
#include "types/PlcGlobalVars.h"

namespace {

void CollectUnconverted(const CPlcObjList& list, std::vector<CString>& names) {
  for (const CPlcObject* object : list) {
    const CPlcProgram* unit = object != nullptr ? object->GetAsPOU() : nullptr;
    if (unit == nullptr) continue;
    if (CPlcSource::HasUnconvertedGraphicalBody(unit)) names.push_back(unit->GetName().Get());
    if (!unit->IsFunctionBlock()) continue;
    for (const CPlcObject* item : static_cast<const CPlcFunctionBlock*>(unit)->GetMethods()) {
      const auto* method = dynamic_cast<const CPlcMethod*>(item);
      // A method keeps an SFC body as text, in whatever form.
      if (method == nullptr || method->GetSrcType() == TYSOURCE_SFC) continue;
      if (CPlcSource::HasUnconvertedGraphicalBody(method))
        names.push_back(unit->GetName().Get() + L"." + method->GetName().Get());
    }
  }
}

// The markup of an element's children, one after the other.
CString ChildrenMarkup(const CXMLElement& element) {
  CString markup;
  for (CXMLNode node = element.getFirstChild(); !node.empty(); node = node.getNextSibling()) markup += node.GetXML();
  return markup;
}

}  // namespace

std::vector<CString> CPlcProjectXMLWriter::FindUnconvertedGraphicalBodies(const CPlcModule& module) {
  std::vector<CString> names;
  CollectUnconverted(module.GetFunctionsList(), names);
  CollectUnconverted(module.GetFunctionBlocksList(), names);
  CollectUnconverted(module.GetProgramsList(), names);
  return names;
}

void CPlcProjectXMLWriter::Write(CPlcModule& module, const CPlcResource* resource, bool library,
                                 CXMLDocument& document) {
  document.appendChild(document.createProcessingInstruction(L"xml", L"version=\"1.0\" encoding=\"UTF-8\""));
  CXMLElement root = document.appendChild(library ? L"lib" : L"main");

  if (!library) {
    CXMLElement resourceElement;
    if (resource != nullptr) {
      resourceElement = root.appendChild(L"resources").appendChild(L"resource");
      resourceElement.setAttribute(L"name", resource->GetTargetName());
      m_source.XMLSaveTaks(&resource->GetTasksList(), resourceElement);
    }
    // Without a task list the loader gives the module copies of the
    // resource's tasks, so the list is written unless the module's tasks are
    // such copies: the loader reads only the names and programs of a listed
    // task, and writing copies would lose their other fields on the next
    // load (and make a second save differ from the first).
    CXMLElement tasks = root.appendChild(L"tasks");
    m_source.XMLSaveTaks(&module.GetTasksList(), tasks);
    if (resource != nullptr && !resource->GetTasksList().IsEmpty() &&
        ChildrenMarkup(tasks) == ChildrenMarkup(resourceElement))
      root.removeChild(tasks);
  }

  m_source.XMLSaveGlobalVarGroups(const_cast<CPlcObjList*>(&module.GetGlobalVars().GetVarGroups()), document, root);

  if (!module.GetBinariesList().empty()) {
    CXMLElement binaries = root.appendChild(L"binaries");
    for (const std::shared_ptr<CPlcBinaryBlob>& blob : module.GetBinariesList())
      m_source.XMLSaveBinaryBlob(blob, document, binaries);
  }

  auto units = [&](const wchar_t* section, const wchar_t* child, CPlcObjList& list, auto write) {
    CXMLElement element = root.appendChild(section);
    for (CPlcObject* object : list) {
      CXMLElement item = element.appendChild(child);
      item.setAttribute(L"name", object->GetName().Get());
      write(object, item);
    }
  };
  units(L"functions", L"function", module.AccessFunctionsList(), [&](CPlcObject* object, CXMLElement& item) {
    m_source.XMLSaveFunction(dynamic_cast<CPlcFunction*>(object), document, item);
  });
  units(L"functionBlocks", L"functionBlock", module.AccessFunctionBlocksList(),
        [&](CPlcObject* object, CXMLElement& item) {
          m_source.XMLSaveFunctionBlock(dynamic_cast<CPlcFunctionBlock*>(object), document, item);
        });
  units(L"programs", L"program", module.AccessProgramsList(), [&](CPlcObject* object, CXMLElement& item) {
    m_source.XMLSaveProgram(dynamic_cast<CPlcProgram*>(object), document, item);
  });
  units(L"macros", L"macro", module.AccessMacrosList(), [&](CPlcObject* object, CXMLElement& item) {
    m_source.XMLSaveMacro(dynamic_cast<CPlcMacro*>(object), document, item);
  });

  CXMLElement structs = root.appendChild(L"structs");
  m_source.XMLSaveStructs(&module.AccessStructsList(), document, structs);
  CXMLElement typedefs = root.appendChild(L"typedefs");
  m_source.XMLSaveTypedefs(&module.AccessTypeDefsList(), document, typedefs);
  CXMLElement enums = root.appendChild(L"enums");
  m_source.XMLSaveEnums(&module.AccessEnumsList(), document, enums);
  CXMLElement subranges = root.appendChild(L"subranges");
  m_source.XMLSaveSubranges(&module.AccessSubrangesList(), document, subranges);

  units(L"interfaces", L"interface", module.AccessInterfacesList(), [&](CPlcObject* object, CXMLElement& item) {
    m_source.XMLSaveInterface(dynamic_cast<CPlcInterface*>(object), document, item);
  });

  if (!library) return;
  // Written also when empty: without it the loader would keep a new
  // module's version, so the document would not read back as written.
  root.setAttribute(L"version", module.GetVersion());
  if (!module.GetDescription().IsEmpty()) root.appendChild(L"descr").SetText(module.GetDescription().GetString());
  // A library document without a workspace is given the minimal one when it
  // is read: the same one is written, so that the document reads back as it
  // was written.
  if (module.GetWksDOM() == nullptr) module.CreateMinimalLibraryWKSDOM(false, nullptr);
  if (const CXMLDocument* workspace = module.GetWksDOM(); workspace != nullptr) {
    const CXMLElement source = workspace->getDocumentElement();
    if (!source.empty()) {
      // The workspace root is stored as "libWorkspace" with its attributes
      // and children.
      CXMLElement target = root.appendChild(L"libWorkspace");
      for (const auto& [name, value] : source.GetAllAttributes()) target.setAttribute(name.GetString(), value);
      for (CXMLNode node = source.getFirstChild(); !node.empty(); node = node.getNextSibling())
        target.appendChild(node.cloneNode(true));
    }
  }
  root.setAttribute(L"KTRtemplateName", module.GetKTRtemplateName());
  if (!module.GetEmbeddedFilesData().IsEmpty())
    root.appendChild(L"embeddedFilesData").SetText(module.GetEmbeddedFilesData().GetString());
}

std::string CPlcProjectXMLWriter::ToUtf8(const CXMLDocument& document) {
  const CString text = document.GetXML(true);
  return WideToUtf8(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}
