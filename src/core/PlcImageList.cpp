#include "core/PlcImageList.h"

#include "platform/ProgramError.h"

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
  images.swap(m_images);
  for (CPlcImage* image : images) delete image;
}

const CPlcImage* CPlcImageList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_images[static_cast<std::size_t>(index)];
}
