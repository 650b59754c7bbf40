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

struct LoadCase {
  const char* label;
  bool icon;
  int width;
  int height;
  const char* format;
  std::size_t padTo;
  CPlcImageLoadCode expected;
};

class PictureLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PictureLoadTest, LimitsOfSizeAndPixels) {
  const LoadCase& c = GetParam();
  ScratchFolder folder;
  const std::vector<BYTE> bytes = MakePicture(c.width, c.height, c.format, c.padTo);
  const CString path = folder.Write("picture.bin", bytes);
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
  EXPECT_EQ(image.LoadFromFile(folder.Folder()), IMAGE_LOAD_UNREADABLE);
  // A picture's leading bytes with nothing behind them decode to no size.
  std::vector<BYTE> head = MakePicture(10, 10);
  head.resize(12);
  EXPECT_EQ(image.LoadFromFile(folder.Write("cut.png", head)), IMAGE_LOAD_UNREADABLE);
  EXPECT_EQ(image.GetBufferSize(), 0);
}

TEST(PictureLoad, NameIsTheFileNameWithExtension) {
  ScratchFolder folder;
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
  EXPECT_NE(copy.GetBuffer(), image.GetBuffer());
  EXPECT_EQ(BytesOf(copy), BytesOf(image));
  EXPECT_EQ(copy.GetName(), image.GetName());
  EXPECT_EQ(copy.GetWidth(), 12);
  CPlcImage assigned(true);
  assigned = image;
  EXPECT_FALSE(assigned.isIcon());
  EXPECT_EQ(BytesOf(assigned), BytesOf(image));
  {
    CPlcImage dropped(image);
  }
  EXPECT_EQ(BytesOf(image), BytesOf(copy));
}

TEST(PictureBytes, Base64RoundTripAndRefusals) {
  const std::vector<BYTE> bytes = MakePicture(9, 4, "GIF");
  CPlcImage image(false);
  ASSERT_EQ(image.LoadFromFile(nullptr), IMAGE_LOAD_UNREADABLE);
  const CString text = encodeBase64(bytes.data(), bytes.size());
  ASSERT_TRUE(image.LoadFromBase64String(L"x.gif", text, 9, 4));
  EXPECT_EQ(BytesOf(image), bytes);
  EXPECT_EQ(image.SerializeBase64(), text);
  EXPECT_EQ(image.GetName(), CString(L"x.gif"));
  EXPECT_EQ(image.GetHeight(), 4);

  // Text that is no base64, and empty text, leave no bytes behind.
  EXPECT_FALSE(image.LoadFromBase64String(L"y.gif", L"**not base64**", 1, 1));
  EXPECT_EQ(image.GetBufferSize(), 0);
  EXPECT_EQ(image.GetBuffer(), nullptr);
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
  folder.WriteText("out.jpg", std::string(9000, 'z'));  // truncated by the save
  ASSERT_TRUE(image.SaveToFile(folder.File("out.jpg")));
  EXPECT_EQ(folder.Read("out.jpg"), bytes);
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
  ASSERT_TRUE(words.LoadFromBase64String(
      L"w.png", encodeBase64(reinterpret_cast<const BYTE*>(text.data()), text.size()), 1, 1));
  EXPECT_FALSE(words.CreateImage(bitmap));
  EXPECT_FALSE(CPlcImage(true).CreateImage(bitmap));
}

}  // namespace
