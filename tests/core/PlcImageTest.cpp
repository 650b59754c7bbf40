// Pictures: loading picture files under the size limits, the base64 form,
// decoding into a bitmap, the image list and the picture operations of units.

#include <gtest/gtest.h>

#include <Magick++.h>

#include "core/PlcImage.h"
#include "platform/Support.h"
#include "PlcImageTestSupport.h"

using pictures_test::BytesOf;
using pictures_test::MakePicture;
using pictures_test::ScratchFolder;

namespace {

// One picture file to generate and load, with the result expected for it.
struct LoadCase {
  const char* label;
  bool icon;
  int width;
  int height;
  const char* format;
  // Byte count asked of MakePicture, so that a case can sit right at the byte limit; cases about
  // pixels alone pass 0.
  std::size_t padTo;
  CPlcImageLoadCode expected;
};

// GoogleTest finds this by argument-dependent look-up, so it must stay in the namespace of
// LoadCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.label << ": " << (c.icon ? "icon " : "picture ") << c.width << "x" << c.height << " " << c.format << " -> "
      << c.expected;
}

class PictureLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PictureLoadTest, LimitsOfSizeAndPixels) {
  const LoadCase& c = GetParam();
  ScratchFolder folder;
  const std::vector<BYTE> bytes = MakePicture(c.width, c.height, c.format, c.padTo);
  // The extension names no picture format, so the PNG, GIF, JPEG and BMP cases must be recognised
  // by their content.
  const CString path = folder.Write("picture.bin", bytes);
  // The flag given here decides whether the pixel limit applies in the load below.
  CPlcImage image(c.icon);
  EXPECT_EQ(image.LoadFromFile(path), c.expected);
  if (c.expected == IMAGE_LOAD_OK) {
    EXPECT_EQ(image.GetWidth(), c.width);
    EXPECT_EQ(image.GetHeight(), c.height);
    EXPECT_EQ(image.GetBufferSize(), static_cast<int>(bytes.size()));
    EXPECT_EQ(BytesOf(image), bytes);
    EXPECT_EQ(image.GetName(), CString(L"picture.bin"));
  } else {
    // A refused file leaves the picture as it was.
    EXPECT_EQ(image.GetBufferSize(), 0);
    EXPECT_EQ(image.GetBuffer(), nullptr);
    EXPECT_TRUE(image.GetName().IsEmpty());
    EXPECT_EQ(image.GetWidth(), 0);
  }
}

// The cases sit on both sides of each limit: an icon of 100 by 100 pixels loads, 101 in either
// direction is refused, 30000 bytes load and 30001 do not. The 800 by 600 picture shows that the
// pixel limit holds for icons only. The icon of 200 by 20 pixels and 30001 bytes breaks both
// limits and is reported for its pixels. The labels become part of the test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureLoadTest,
    ::testing::Values(LoadCase{"icon100x100", true, 100, 100, "PNG", 0, IMAGE_LOAD_OK},
                      LoadCase{"icon101x10", true, 101, 10, "PNG", 0, IMAGE_LOAD_ICON_TOO_BIG},
                      LoadCase{"icon10x101", true, 10, 101, "GIF", 0, IMAGE_LOAD_ICON_TOO_BIG},
                      LoadCase{"picture800x600of20000bytes", false, 800, 600, "PNG", 20000, IMAGE_LOAD_OK},
                      LoadCase{"pictureOf30000bytes", false, 40, 30, "JPEG", 30000, IMAGE_LOAD_OK},
                      LoadCase{"pictureOf30001bytes", false, 40, 30, "PNG", 30001, IMAGE_LOAD_FILE_TOO_BIG},
                      LoadCase{"bigIconOf30001bytes", true, 200, 20, "PNG", 30001, IMAGE_LOAD_ICON_TOO_BIG},
                      LoadCase{"bitmap", false, 7, 5, "BMP", 0, IMAGE_LOAD_OK}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST(PictureLoad, TextAndMissingFilesAreUnreadable) {
  ScratchFolder folder;
  CPlcImage image(false);
  EXPECT_EQ(image.LoadFromFile(folder.WriteText("notes.txt", "just some text, not a picture\n")),
            IMAGE_LOAD_UNREADABLE);
  // A text file beyond the byte limit is still told apart as no picture.
  EXPECT_EQ(image.LoadFromFile(folder.WriteText("big.txt", std::string(30001, 'x'))), IMAGE_LOAD_UNREADABLE);
  EXPECT_EQ(image.LoadFromFile(folder.File("missing.png")), IMAGE_LOAD_UNREADABLE);
  // A folder exists as a path but has no content to load, and it gets the same code as a missing
  // file.
  EXPECT_EQ(image.LoadFromFile(folder.Folder()), IMAGE_LOAD_UNREADABLE);
  // A picture's leading bytes with nothing behind them decode to no size.
  std::vector<BYTE> head = MakePicture(10, 10);
  head.resize(12);
  EXPECT_EQ(image.LoadFromFile(folder.Write("cut.png", head)), IMAGE_LOAD_UNREADABLE);
  EXPECT_EQ(image.GetBufferSize(), 0);
}

TEST(PictureLoad, NameIsTheFileNameWithExtension) {
  ScratchFolder folder;
  // The dot in the folder name would show up a name that is cut at the wrong dot or separator.
  std::filesystem::create_directories(folder.Path() / "sub.dir");
  CPlcImage image(true);
  ASSERT_EQ(image.LoadFromFile(folder.Write("sub.dir/Valve Open.PNG", MakePicture(16, 16))), IMAGE_LOAD_OK);
  EXPECT_EQ(image.GetName(), CString(L"Valve Open.PNG"));
  EXPECT_TRUE(image.isIcon());
}

TEST(PictureBytes, CopiesOwnTheirBytes) {
  ScratchFolder folder;
  CPlcImage image(false);
  ASSERT_EQ(image.LoadFromFile(folder.Write("a.png", MakePicture(12, 8))), IMAGE_LOAD_OK);
  CPlcImage copy(image);
  // Each copy needs a buffer of its own, since each picture releases its bytes independently.
  EXPECT_NE(copy.GetBuffer(), image.GetBuffer());
  EXPECT_EQ(BytesOf(copy), BytesOf(image));
  EXPECT_EQ(copy.GetName(), image.GetName());
  EXPECT_EQ(copy.GetWidth(), 12);
  // The target starts as an icon, so the check below shows that assignment takes over the flag
  // along with the bytes.
  CPlcImage assigned(true);
  assigned = image;
  EXPECT_FALSE(assigned.isIcon());
  EXPECT_EQ(BytesOf(assigned), BytesOf(image));
  {
    // This copy is destroyed at the end of the block; if it shared the buffer, the comparison that
    // follows would read released memory.
    CPlcImage dropped(image);
  }
  EXPECT_EQ(BytesOf(image), BytesOf(copy));
}

TEST(PictureBytes, Base64RoundTripAndRefusals) {
  const std::vector<BYTE> bytes = MakePicture(9, 4, "GIF");
  CPlcImage image(false);
  // A null path is refused like an unreadable file, and the picture stays empty for the steps
  // below.
  ASSERT_EQ(image.LoadFromFile(nullptr), IMAGE_LOAD_UNREADABLE);
  const CString text = encodeBase64(bytes.data(), bytes.size());
  // Name, width and height are supplied by the caller here, whereas LoadFromFile finds them
  // itself.
  ASSERT_TRUE(image.LoadFromBase64String(L"x.gif", text, 9, 4));
  EXPECT_EQ(BytesOf(image), bytes);
  EXPECT_EQ(image.SerializeBase64(), text);
  EXPECT_EQ(image.GetName(), CString(L"x.gif"));
  EXPECT_EQ(image.GetHeight(), 4);

  // Text that is no base64, and empty text, leave no bytes behind.
  EXPECT_FALSE(image.LoadFromBase64String(L"y.gif", L"**not base64**", 1, 1));
  EXPECT_EQ(image.GetBufferSize(), 0);
  EXPECT_EQ(image.GetBuffer(), nullptr);
  // Loaded once more so that the empty text, too, has bytes to drop.
  ASSERT_TRUE(image.LoadFromBase64String(L"x.gif", text, 9, 4));
  EXPECT_FALSE(image.LoadFromBase64String(L"y.gif", L"", 1, 1));
  EXPECT_EQ(image.GetBufferSize(), 0);
  EXPECT_FALSE(image.LoadFromBase64String(L"y.gif", nullptr, 1, 1));
}

TEST(PictureBytes, SaveWritesTheBytesUnchanged) {
  ScratchFolder folder;
  const std::vector<BYTE> bytes = MakePicture(30, 20, "JPEG", 5000);
  CPlcImage image(false);
  ASSERT_EQ(image.LoadFromFile(folder.Write("in.jpg", bytes)), IMAGE_LOAD_OK);
  // The old content of 9000 bytes is longer than the picture padded to 5000, so a save that only
  // wrote over the start would leave a tail of z behind and fail the comparison.
  folder.WriteText("out.jpg", std::string(9000, 'z'));  // truncated by the save
  ASSERT_TRUE(image.SaveToFile(folder.File("out.jpg")));
  EXPECT_EQ(folder.Read("out.jpg"), bytes);
  // Saving does not create folders; a missing one makes it return false.
  EXPECT_FALSE(image.SaveToFile(folder.File("no-such-folder/out.jpg")));
}

TEST(PictureBytes, CreateImageDecodesTheStoredPicture) {
  const std::vector<BYTE> bytes = MakePicture(33, 17, "PNG");
  CPlcImage image(false);
  ASSERT_TRUE(image.LoadFromBase64String(L"p.png", encodeBase64(bytes.data(), bytes.size()), 33, 17));
  Magick::Image bitmap;
  ASSERT_TRUE(image.CreateImage(bitmap));
  EXPECT_EQ(bitmap.columns(), 33u);
  EXPECT_EQ(bitmap.rows(), 17u);

  // Bytes that are no picture, or no bytes at all, decode to nothing.
  const std::string text = "plain words";
  CPlcImage words(false);
  // Loading from base64 checks only that the text decodes to some bytes, so plain words are
  // accepted here and it is CreateImage that turns them down.
  ASSERT_TRUE(words.LoadFromBase64String(
      L"w.png", encodeBase64(reinterpret_cast<const BYTE*>(text.data()), text.size()), 1, 1));
  EXPECT_FALSE(words.CreateImage(bitmap));
  EXPECT_FALSE(CPlcImage(true).CreateImage(bitmap));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pictures of units: the "images" element, the look-ups and the file operations

#include <memory>

#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcImageList.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcFunction.h"
#include "core/RKPlcCmpApp.h"
#include "platform/XMLDocument.h"

namespace {

// Gives each test a scratch folder for the picture files, and a module and an error list for
// reading units from XML.
class UnitPictures : public ::testing::Test {
 protected:
  // Writes a generated picture into the scratch folder and adds it to the unit from there. A name
  // with a folder part needs that folder to exist beforehand. The result is checked here against
  // the expected code, so callers can also pass a refusal, and the file stays on disk for later
  // comparison.
  CString Add(CPlcProgram& unit, const std::string& name, int width, int height, bool icon,
              CPlcImageLoadCode expected = IMAGE_LOAD_OK, const char* format = "PNG") {
    const CString path = folder.Write(name, MakePicture(width, height, format));
    EXPECT_EQ(unit.AddImageFromFile(path, icon), expected) << name;
    return path;
  }
  // Keeps the order of the list and includes the icon, unlike GetImagesNameList of the unit.
  static std::vector<CString> NamesOf(const CPlcImageList& list) {
    std::vector<CString> names;
    for (const CPlcImage* image : list) names.push_back(image->GetName());
    return names;
  }

  ScratchFolder folder;
  CPlcModule module{L"Lib", PLCMODULE_STANDARD};
  CPlcErrors errors;
};

TEST_F(UnitPictures, TwoPicturesRoundTripThroughTheImagesElement) {
  CPlcFunctionBlock unit;
  Add(unit, "valve.png", 40, 30, false);
  Add(unit, "symbol.gif", 16, 16, true, IMAGE_LOAD_OK, "GIF");

  CXMLDocument doc;
  CXMLElement element = doc.appendChild(L"functionBlock");
  element.setAttribute(L"name", L"Valve");
  EXPECT_TRUE(unit.XMLSaveImages(element));
  // Both pictures have to go into a single images element, not one element each.
  ASSERT_EQ(element.selectNodes(L"images").size(), 1u);
  ASSERT_EQ(element.selectNodes(L"images/image").size(), 2u);
  EXPECT_EQ(element.selectSingleNode(L"images/image").getAttribute(L"icon"), CString(L"false"));

  // Through the text form of the document, as a project file would carry it.
  CXMLDocument reread;
  ASSERT_TRUE(reread.loadXML(doc.GetXML()));
  CPlcFunctionBlock copy;
  ASSERT_TRUE(copy.CreateFromXMLNode(reread.getDocumentElement(), &module, &errors));
  const CPlcImageList& original = *unit.GetImageList();
  const CPlcImageList& read = *copy.GetImageList();
  ASSERT_EQ(read.GetCount(), 2);
  // Compared index by index, so the order of the pictures has to survive as well.
  for (int i = 0; i < 2; ++i) {
    const CPlcImage* a = original.GetAt(i);
    const CPlcImage* b = read.GetAt(i);
    EXPECT_EQ(b->GetName(), a->GetName());
    EXPECT_EQ(b->GetWidth(), a->GetWidth());
    EXPECT_EQ(b->GetHeight(), a->GetHeight());
    EXPECT_EQ(b->isIcon(), a->isIcon());
    EXPECT_EQ(b->GetBufferSize(), a->GetBufferSize());
    EXPECT_EQ(BytesOf(*b), BytesOf(*a));
  }
  EXPECT_TRUE(errors.Empty());
}

TEST_F(UnitPictures, UnitWithoutPicturesWritesNoImagesElement) {
  CPlcProgram unit;
  CXMLDocument doc;
  CXMLElement element = doc.appendChild(L"program");
  EXPECT_TRUE(unit.XMLSaveImages(element));
  EXPECT_TRUE(element.selectSingleNode(L"images").empty());
}

TEST_F(UnitPictures, ImageElementFlagsSizesAndDroppedPictures) {
  const std::vector<BYTE> bytes = MakePicture(5, 6);
  const CString data = encodeBase64(bytes.data(), bytes.size());
  // Each image element tries one variation: a flag in capitals, empty data, data that is no
  // base64, a width that is no number with the height left out, and a picture without a name whose
  // data is plain text instead of CDATA.
  CString xml;
  xml.Format(
      L"<function name='F'><images>"
      L"<image name='a.png' width='5' height='6' icon='YES'><![CDATA[%s]]></image>"
      L"<image name='empty.png' width='5' height='6'><![CDATA[]]></image>"
      L"<image name='broken.png' width='5' height='6'><![CDATA[**]]></image>"
      L"<image name='b.png' width='x' icon='no'><![CDATA[%s]]></image>"
      L"<image width='7' height='8px' icon='1'>%s</image>"
      L"</images></function>",
      data.GetString(), data.GetString(), data.GetString());
  CXMLDocument doc;
  ASSERT_TRUE(doc.loadXML(xml));
  CPlcFunction unit;
  ASSERT_TRUE(unit.CreateFromXMLNode(doc.getDocumentElement(), &module, &errors));
  const CPlcImageList& list = *unit.GetImageList();
  // Only the pictures without usable data are dropped; a missing name is no reason to drop one,
  // and it reads as empty.
  ASSERT_EQ(NamesOf(list), (std::vector<CString>{L"a.png", L"b.png", L""}));
  // YES and 1 both count as set, so the flag is neither case-sensitive nor tied to one spelling.
  EXPECT_TRUE(list.GetAt(0)->isIcon());
  EXPECT_EQ(list.GetAt(0)->GetWidth(), 5);
  EXPECT_EQ(list.GetAt(0)->GetHeight(), 6);
  EXPECT_FALSE(list.GetAt(1)->isIcon());
  // A width of "x" and a missing height both read as 0, and the picture is kept all the same.
  EXPECT_EQ(list.GetAt(1)->GetWidth(), 0);
  EXPECT_EQ(list.GetAt(1)->GetHeight(), 0);
  EXPECT_TRUE(list.GetAt(2)->isIcon());
  // The leading digits count: "8px" reads as 8.
  EXPECT_EQ(list.GetAt(2)->GetHeight(), 8);
  EXPECT_EQ(BytesOf(*list.GetAt(2)), bytes);
  // The two pictures without data are reported.
  EXPECT_EQ(errors.NumGenericMsgs(), 2);
  // Messages come in document order, so the first one names empty.png and not broken.png.
  EXPECT_NE(CString(errors.begin()->GetText()).Find(L"empty.png"), -1);

  // Reading again appends: no duplicate check.
  ASSERT_TRUE(unit.CreateFromXMLNode(doc.getDocumentElement(), &module, nullptr));
  // Three pictures from each reading make 6. The reference taken after the first reading still
  // shows them, because the unit goes on filling the same list object.
  EXPECT_EQ(list.GetCount(), 6);
}

TEST_F(UnitPictures, SecondIconReplacesTheFirst) {
  CPlcProgram unit;
  Add(unit, "first.png", 10, 10, true);
  Add(unit, "photo.png", 300, 200, false);
  Add(unit, "second.png", 20, 20, true);
  // The old icon is removed and the new one goes to the end, so photo.png moves to the front.
  EXPECT_EQ(NamesOf(*unit.GetImageList()), (std::vector<CString>{L"photo.png", L"second.png"}));
  ASSERT_NE(unit.GetIcon(), nullptr);
  EXPECT_EQ(unit.GetIcon()->GetName(), CString(L"second.png"));
  // Pictures that are no icons stay as many as they are.
  Add(unit, "other.png", 30, 30, false);
  EXPECT_EQ(unit.GetImageList()->GetCount(), 3);
  // A refused file changes nothing.
  Add(unit, "huge.png", 101, 10, true, IMAGE_LOAD_ICON_TOO_BIG);
  EXPECT_EQ(unit.GetIcon()->GetName(), CString(L"second.png"));
  EXPECT_EQ(unit.GetImageList()->GetCount(), 3);
}

TEST_F(UnitPictures, IconNamedLikeAnotherPictureInOtherCaseLeavesOneIcon) {
  CPlcProgram unit;
  Add(unit, "logo.png", 10, 10, false);
  Add(unit, "LOGO2.PNG", 10, 10, true);
  // The new icon displaces LOGO2.PNG because a unit holds one icon, whatever the names are;
  // logo.png stays because it is no icon.
  Add(unit, "new.png", 10, 10, true);
  EXPECT_EQ(NamesOf(*unit.GetImageList()), (std::vector<CString>{L"logo.png", L"new.png"}));
}

TEST_F(UnitPictures, CaseRulesOfNames) {
  CPlcProgram unit;
  Add(unit, "Pump.png", 10, 10, false);
  // A separate folder keeps the two files apart even on a file system that ignores case. The
  // folder does not enter the picture's name, so the names still meet in the list.
  std::filesystem::create_directories(folder.Path() / "other");
  Add(unit, "other/PUMP.PNG", 12, 12, false);
  // The name that differs only in case replaced the first picture.
  ASSERT_EQ(NamesOf(*unit.GetImageList()), (std::vector<CString>{L"PUMP.PNG"}));
  // A width of 12 proves that the picture itself was exchanged, not just its name.
  EXPECT_EQ(unit.GetImageList()->GetAt(0)->GetWidth(), 12);
  // Look-ups by name are exact; removal is not.
  EXPECT_EQ(unit.GetImage(L"Pump.png"), nullptr);
  ASSERT_NE(unit.GetImage(L"PUMP.PNG"), nullptr);
  EXPECT_FALSE(unit.RemoveImage(L"valve.png"));
  // The list holds PUMP.PNG, so this removal succeeds only because case is ignored, while the
  // look-up above needed the exact spelling.
  EXPECT_TRUE(unit.RemoveImage(L"pump.png"));
  EXPECT_TRUE(unit.GetImageList()->IsEmpty());
}

TEST_F(UnitPictures, NameListLeavesOutTheIcon) {
  CPlcProgram unit;
  Add(unit, "a.png", 10, 10, false);
  Add(unit, "icon.png", 10, 10, true);
  Add(unit, "b.png", 10, 10, false);
  const CStdVector<CString> names = unit.GetImagesNameList();
  // The icon sits between the two pictures in the list, and leaving it out must not disturb their
  // order.
  EXPECT_EQ(std::vector<CString>(names.begin(), names.end()), (std::vector<CString>{L"a.png", L"b.png"}));
  EXPECT_EQ(unit.GetIcon()->GetName(), CString(L"icon.png"));
  EXPECT_EQ(CPlcProgram().GetIcon(), nullptr);
}

TEST_F(UnitPictures, CreateAllImagesWritesTheBytes) {
  CPlcProgram unit;
  Add(unit, "a.png", 10, 10, false);
  Add(unit, "b.jpg", 11, 9, false, IMAGE_LOAD_OK, "JPEG");
  ScratchFolder out;
  ASSERT_TRUE(unit.CreateAllImages(out.Folder()));
  EXPECT_EQ(out.Read("a.png"), folder.Read("a.png"));
  EXPECT_EQ(out.Read("b.jpg"), folder.Read("b.jpg"));
  // Without a trailing separator the folder's last part prefixes the names.
  std::filesystem::create_directories(out.Path() / "pics");
  // Folder and picture name are joined as plain text: "pics" and "a.png" give "picsa.png" beside
  // the folder, not a file inside it.
  ASSERT_TRUE(unit.CreateAllImages(out.File("pics")));
  EXPECT_TRUE(out.Exists("picsa.png"));
  EXPECT_TRUE(out.Exists("picsb.jpg"));
  EXPECT_FALSE(std::filesystem::exists(out.Path() / "pics" / "a.png"));
  // No pictures: nothing to do. A folder that does not exist: false.
  EXPECT_TRUE(CPlcProgram().CreateAllImages(out.Folder()));
  EXPECT_FALSE(unit.CreateAllImages(out.File("missing/")));
}

TEST_F(UnitPictures, CreateAllImagesRefusesNamesThatLeaveTheFolder) {
  const std::vector<BYTE> bytes = MakePicture(4, 4);
  const CString data = encodeBase64(bytes.data(), bytes.size());
  // The names step up with either kind of slash, enter a subfolder, start at the root, or are no
  // file name at all.
  for (const wchar_t* name : {L"../x", L"..\\x", L"sub/x.png", L"/tmp/x.png", L"..", L""}) {
    CString xml;
    // The names are brought in through XML, which takes them as written; adding from a file would
    // keep only the last part of the path.
    xml.Format(L"<program name='P'><images><image name='%s'><![CDATA[%s]]></image></images></program>", name,
               data.GetString());
    CXMLDocument doc;
    ASSERT_TRUE(doc.loadXML(xml));
    CPlcProgram unit;
    ASSERT_TRUE(unit.CreateFromXMLNode(doc.getDocumentElement(), &module, &errors));
    // Reading accepts such a picture; the name is judged only when files are to be written.
    ASSERT_EQ(unit.GetImageList()->GetCount(), 1);
    // Repeating this in each round does no harm, since create_directories accepts a folder that
    // already exists.
    std::filesystem::create_directories(folder.Path() / "inner");
    EXPECT_FALSE(unit.CreateAllImages(folder.File("inner/"))) << CStringToStdString(CString(name));
  }
  // With "inner/" as the target, "../x" would have landed exactly here.
  EXPECT_FALSE(folder.Exists("x"));
  EXPECT_FALSE(folder.Exists("inner/sub"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "inner"));
  EXPECT_TRUE(CPlcImageList::IsPlainFileName(L"Valve Open.PNG"));
  // Two dots in a row are refused anywhere in a name, even where they would not lead out of the
  // folder.
  EXPECT_FALSE(CPlcImageList::IsPlainFileName(L"a..b"));
}

TEST_F(UnitPictures, CopiesShareTheList) {
  CPlcProgram unit;
  // The copy is made while the unit has no pictures yet, so the list must exist and be shared from
  // the start; if it were created with the first picture, the two units would drift apart.
  CPlcProgram view(unit);
  Add(view, "a.png", 10, 10, false);
  ASSERT_EQ(unit.GetImageList()->GetCount(), 1);
  // CreateCopy returns an object the caller owns, yet its pictures are still those of the
  // original: b.png, added to the copy, shows up in the unit.
  std::unique_ptr<CPlcObject> deep(unit.CreateCopy());
  CPlcProgram* copy = CPlcObject::GetAsProgram(deep.get());
  ASSERT_NE(copy, nullptr);
  Add(*copy, "b.png", 10, 10, false);
  EXPECT_EQ(unit.GetImageList().get(), copy->GetImageList().get());
  EXPECT_EQ(NamesOf(*unit.GetImageList()), (std::vector<CString>{L"a.png", L"b.png"}));
  // Destroying one sharer must not empty or free the list while the other units still hold it.
  deep.reset();
  EXPECT_EQ(unit.GetImageList()->GetCount(), 2);
}

}  // namespace
