/*
 * Keeps an ordered list of pictures through raw pointers that the list owns, and moves them to and
 * from XML and picture files. New pictures are built under a unique_ptr and handed to AddTail only
 * when their bytes have loaded, so a failed load destroys just the new one. Removal ignores case
 * in names while lookup does not. Pointers given out by the getters last only until that picture
 * is removed or the list is destroyed.
 */
#include "core/PlcImageList.h"

#include <algorithm>
#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcObject.h"
#include "core/PlcUnitXMLReader.h"
#include "core/RKPlcCmpApp.h"
#include "platform/ProgramError.h"
#include "platform/XMLDocument.h"

CPlcImageList::~CPlcImageList() { RemoveAll(); }

bool CPlcImageList::AddTail(CPlcImage* image) {
  if (image == nullptr) {
    ProgramError("PlcImageList", __LINE__, L"null picture");
    return false;
  }
  m_images.push_back(image);
  return true;
}

bool CPlcImageList::RemoveByName(const wchar_t* name) {
  const CString wanted(name != nullptr ? name : L"");
  for (auto it = m_images.begin(); it != m_images.end(); ++it) {
    if ((*it)->GetName().CompareNoCase(wanted) == 0) {
      // The pointer is kept aside because erase invalidates the iterator. The search ends here, so
      // a second picture of the same name stays.
      CPlcImage* image = *it;
      m_images.erase(it);
      delete image;
      return true;
    }
  }
  return false;
}

void CPlcImageList::RemoveAll() {
  std::vector<CPlcImage*> images;
  // Swapping first leaves the list already empty while the pictures are being destroyed.
  images.swap(m_images);
  for (CPlcImage* image : images) delete image;
}

const CPlcImage* CPlcImageList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_images[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------
// Picture operations shared by units and variable groups

void CPlcImageList::LoadFromXML(const CXMLElement& ownerElement, CPlcErrors* errors, const CPlcObject* owner) {
  for (const CXMLElement& element : ownerElement.selectNodes(L"images/image")) {
    const CString name = element.getAttribute(L"name");
    const int width = unitxml::DecimalPrefix(element.getAttribute(L"width"));
    const int height = unitxml::DecimalPrefix(element.getAttribute(L"height"));
    const bool icon = unitxml::Flag(element.getAttribute(L"icon"));
    auto image = std::make_unique<CPlcImage>(icon);
    const CString data = element.GetCDATAText();
    if (!image->LoadFromBase64String(name, data, width, height)) {
      // A null errors only silences the message; the picture is dropped either way, destroyed by
      // its unique_ptr, and the loop goes on with the next element.
      if (errors != nullptr) {
        CString text;
        text.Format(LoadTranslatedString(unitxml::kTextPictureDropped).GetString(), name.GetString(),
                    owner != nullptr ? owner->GetName().Get().GetString() : L"");
        errors->AddGenericMsg(text, owner != nullptr ? &owner->GetSourceRef() : nullptr);
      }
      continue;
    }
    AddTail(image.release());
  }
}

bool CPlcImageList::SaveToXML(CXMLElement& ownerElement) const {
  CXMLElement images;
  for (const CPlcImage* image : m_images) {
    // The handle is empty only until the first picture, so later ones go under the same images
    // element.
    if (images.empty()) images = ownerElement.appendChild(L"images");
    CXMLElement element = images.appendChild(L"image");
    element.setAttribute(L"name", image->GetName());
    element.setAttribute(L"width", image->GetWidth());
    element.setAttribute(L"height", image->GetHeight());
    element.setAttribute(L"icon", image->isIcon());
    element.appendCDATA(image->SerializeBase64());
  }
  return true;
}

CStdVector<CString> CPlcImageList::GetNamesList() const {
  CStdVector<CString> names;
  for (const CPlcImage* image : m_images)
    if (!image->isIcon()) names.push_back(image->GetName());
  return names;
}

const CPlcImage* CPlcImageList::GetIcon() const {
  for (const CPlcImage* image : m_images)
    if (image->isIcon()) return image;
  return nullptr;
}

const CPlcImage* CPlcImageList::GetImage(const wchar_t* name) const {
  const CString wanted(name != nullptr ? name : L"");
  // For a picture stored as Pump.png, asking for pump.png gives null here, though RemoveByName
  // would find it.
  for (const CPlcImage* image : m_images)
    if (image->GetName() == wanted) return image;
  return nullptr;
}

CPlcImageLoadCode CPlcImageList::AddFromFile(const CString& path, bool icon) {
  auto image = std::make_unique<CPlcImage>(icon);
  const CPlcImageLoadCode code = image->LoadFromFile(path);
  if (code != IMAGE_LOAD_OK) return code;
  // Nothing is removed before the load has succeeded. With an icon a.png and a picture b.png in
  // the list, adding the icon B.png removes b.png here and a.png below, leaving B.png alone.
  RemoveByName(image->GetName());
  if (icon) {
    // The icon itself goes, not an earlier picture whose name differs from
    // the icon's in case only: a unit keeps a single icon.
    const auto old = std::find_if(m_images.begin(), m_images.end(), [](const CPlcImage* p) { return p->isIcon(); });
    if (old != m_images.end()) {
      CPlcImage* dropped = *old;
      m_images.erase(old);
      delete dropped;
    }
  }
  AddTail(image.release());
  return IMAGE_LOAD_OK;
}

bool CPlcImageList::IsPlainFileName(const CString& name) {
  if (name.IsEmpty() || name == L"." || name == L"..") return false;
  // Two dots in a row are refused anywhere, so a..b.png fails although it has no separator, while
  // a.b.png passes.
  if (name.Find(L"..") >= 0) return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t c = name[i];
    if (c == L'/' || c == L'\\' || c == L'\0') return false;
  }
  return true;
}

bool CPlcImageList::WriteFiles(const wchar_t* folder) const {
  const CString prefix(folder != nullptr ? folder : L"");
  for (const CPlcImage* image : m_images) {
    // A name from a project file must not reach outside the folder.
    if (!IsPlainFileName(image->GetName())) return false;
    // The parts are simply joined: out/ and a.png give out/a.png, but out without its separator
    // gives outa.png. Files written before a failure stay on disk.
    if (!image->SaveToFile(prefix + image->GetName())) return false;
  }
  return true;
}
