// The compressed listing file: its exact text, reading it back, and the
// lines and files the reader refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListingTestSupport.h"
#include "build/FastCodeGenerationListing.h"

namespace {

using listing_test::Compress;
using listing_test::Decompress;
using listing_test::Instr;
using listing_test::ReadBytes;
using listing_test::TempFile;
using listing_test::WriteBytes;

std::wstring W(const CString& text) { return text.str(); }

// The listing of the file format example: unit Main, one record on line 2.
void FillExample(CFastCodeGenerationListing& listing, const CString& comment = L"") {
  // The ids and the generation base become the four header lines of the file: ci, dmi, fmi and ra.
  listing.AddID(0x12AB, 1, 2, CPlcAddrBase(std::uint64_t{0x1000}));
  listing.BeginPouInstructionData(L"Main");
  // A source line must be current before a record is added, otherwise AddEmptyInstrRecord has no
  // place to put it.
  listing.PushSourceLine(2);
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  // The setters that follow act on the current record, so the empty record has to exist first.
  pou->AddEmptyInstrRecord();
  pou->SetSharp(2);
  pou->SetInstruction(L"LD a");
  pou->SetCanBreak(true);
  pou->SetNextLines(3, -1);
  // The record has no machine instruction yet, so selecting 0x1010 creates one. SetAsmInstruction
  // and SetComment below are given no data pointer and act on this one, the last of the record.
  CAsmInstructionData* data = pou->SelectAsmInstructionData(CPlcAddrBase(std::uint64_t{0x1010}));
  data->AddByte(0x05);
  data->AddByte(0xFF);
  pou->SetAsmInstruction(L"NOP");
  pou->SetComment(comment);
  listing.EndPouInstructionData();
}

// Each line is a tag, one blank and a value. Ids take eight hexadecimal digits and the relocation
// address sixteen, while line and sharp numbers are decimal. The empty comment still gets its
// line, so "c " ends in a blank that belongs to the format.
const char kExampleText[] =
    "ci 000012AB\ndmi 00000001\nfmi 00000002\nra 0000000000001000\n"
    "p Main\nl 2\n# 2\ni LD a\nb yes\nn 3 -1\na 0000000000001010\ny 05 FF\ns NOP\nc \n";

// The values after a reset have all bits set: eight F digits for a 32-bit id and sixteen for the
// invalid 64-bit address.
const char kResetHeader[] = "ci FFFFFFFF\ndmi FFFFFFFF\nfmi FFFFFFFF\nra FFFFFFFFFFFFFFFF\n";

TEST(ListingFile, ResetListingWritesTheHeaderOnlyAndReadsBack) {
  TempFile file("reset");
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  // A successful save also marks the listing as initialized; the tests of failed saves below
  // expect the mark to stay off.
  EXPECT_TRUE(listing.IsInitialized());
  EXPECT_EQ(Decompress(file.Path()), kResetHeader);
  const std::string bytes = ReadBytes(file.Path());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1Fu);  // gzip magic
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8Bu);

  CFastCodeGenerationListing read;
  // Other ids are set beforehand, so the checks below pass only if reading really overwrites them
  // with the values of the file.
  read.AddID(1, 2, 3, CPlcAddrBase(std::uint64_t{4}));
  EXPECT_TRUE(CFastCodeGenerationListingUtils::Deserialize(read, file.Wide()));
  EXPECT_EQ(read.GetCodeId(), 0xFFFFFFFFu);
  EXPECT_EQ(read.GetDebugMemId(), 0xFFFFFFFFu);
  EXPECT_EQ(read.GetFullMemId(), 0xFFFFFFFFu);
  // Sixteen F digits must come back as the invalid address, since relocation is skipped for a
  // listing without a valid base.
  EXPECT_TRUE(read.GetRelocationAddress().IsInvalidAddress());
  EXPECT_TRUE(read.GetPouInstructionDataInOrder().empty());
}

TEST(ListingFile, ExampleListingDecompressesToExactlyItsLines) {
  TempFile file("example");
  CFastCodeGenerationListing listing;
  FillExample(listing);
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  // The whole text is compared, so a change in the order of tags, the digit widths or the blanks
  // shows up here.
  EXPECT_EQ(Decompress(file.Path()), kExampleText);
}

TEST(ListingFile, ExampleReadsBackIntoTheSameRecords) {
  TempFile file("example");
  // The file is made from the literal text and not by Serialize, so a mistake shared by writer and
  // reader cannot hide.
  Compress(file.Path(), kExampleText);
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  EXPECT_TRUE(listing.TestApplicationInfo(0x12AB, 1));
  EXPECT_EQ(listing.GetFullMemId(), 2u);
  EXPECT_EQ(listing.GetRelocationAddress().A64(), 0x1000u);
  const CPouInstructionData* pou = listing.FindPouInstructionData(L"Main");
  ASSERT_NE(pou, nullptr);
  ASSERT_EQ(pou->GetRecords().size(), 1u);
  const CILInstructionData& record = *pou->GetRecords()[0];
  EXPECT_EQ(record.GetSharp(), 2u);
  EXPECT_EQ(W(record.GetInstruction()), L"LD a");
  // The state 0 stands for "breakpoint allowed", written as "b yes". A record whose state was
  // never set holds 2.
  EXPECT_EQ(record.GetCanBreak(), 0);
  EXPECT_EQ(static_cast<int>(record.GetNextLine1()), 3);
  EXPECT_EQ(static_cast<int>(record.GetNextLine2()), -1);
  ASSERT_EQ(record.GetAsmInstructions().size(), 1u);
  const CAsmInstructionData& data = *record.GetAsmInstructions()[0];
  EXPECT_EQ(data.GetAddress().A64(), 0x1010u);
  EXPECT_EQ(data.GetBinaryCode(), (std::vector<BYTE>{0x05, 0xFF}));
  EXPECT_EQ(W(data.GetAsmInstruction()), L"NOP");
  EXPECT_EQ(W(data.GetComment()), L"");
  EXPECT_EQ(listing.GetSharpNumber(L"Main", L"{L:2}"), 2);
  // The printed form differs from the file: the address has no leading zeros, the bytes stand
  // without blanks, and "; " is printed even before an empty comment.
  EXPECT_EQ(W(listing.PrettyPrint()), L"1010 05FF NOP ; \n");
  // The address map knows the instruction read.
  listing.PatchInstruction(CPlcAddrBase(std::uint64_t{0x1010}), 0x05FF, 0x1, L"NOP", L"X");
  EXPECT_EQ(W(data.GetAsmInstruction()), L"X");
}

TEST(ListingFile, OnlyLinesWithRecordsAreWritten) {
  TempFile file("line3");
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"Main");
  listing.PushSourceLine(1);  // pushed, never filled
  listing.PushSourceLine(3);
  const auto instr = Instr(L"LD", {L"a"}, 3, 4, -1);
  listing.AddInstruction(instr.get());
  listing.GetCurrentPouInstructionData()->SetGraphicSrcRef(L"3$Box 1");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  EXPECT_EQ(Decompress(file.Path()),
            std::string(kResetHeader) + "p Main\nl 3\n# 3\ni LD a\nb no\nn 4 -1\nr 3$Box 1\n");

  CFastCodeGenerationListing read;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(read, file.Wide()));
  // In "3$Box 1" the number before the $ selects the line and the rest the object, so the r line
  // must have been read back with its blank.
  EXPECT_EQ(read.GetSharpNumber(L"Main", L"3$Box 1"), 3);
  EXPECT_EQ(read.GetSharpNumber(L"Main", L"{L:1}"), -1);
  EXPECT_EQ(read.GetSharpNumber(L"Main", L"{L:3}"), 3);
}

TEST(ListingFile, TextsReadBackExactly) {
  // The cases aim at readers that split on blanks, trim, use a fixed buffer or handle ASCII only.
  // The long ones have 5004 and 70000 characters, the second being more than a 16-bit length can
  // count.
  const std::vector<std::wstring> comments = {
      L"a  b\tc", std::wstring(5000, L'x') + L" end", std::wstring(70000, L'y'), L"  leading and trailing  ", L"\tTab", L"Gr\u00FC\u00DFe \u20AC",
  };
  for (const std::wstring& comment : comments) {
    TempFile file("text");
    CFastCodeGenerationListing listing;
    FillExample(listing, comment.c_str());
    // Beginning a known unit again continues it, so the record made by FillExample is changed here
    // instead of a new one being added.
    listing.BeginPouInstructionData(L"Main");
    CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
    pou->PushILInstructionDataListForSourceLine(2);
    pou->SetInstruction(L"LD  'two  blanks'");
    pou->SetGraphicSrcRef(L"5$Box  A");
    pou->SetAsmInstruction(L"MOV\tr0,  r1");
    ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));

    CFastCodeGenerationListing read;
    ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(read, file.Wide()));
    const CILInstructionData& record = *read.FindPouInstructionData(L"Main")->GetRecords().at(0);
    EXPECT_EQ(W(record.GetInstruction()), L"LD  'two  blanks'");
    EXPECT_EQ(W(record.GetGraphicSrcRef()), L"5$Box  A");
    EXPECT_EQ(W(record.GetAsmInstructions().at(0)->GetAsmInstruction()), L"MOV\tr0,  r1");
    EXPECT_EQ(W(record.GetAsmInstructions().at(0)->GetComment()), comment);
  }
}

TEST(ListingFile, LineBreaksInTextsAreWrittenAsEscapes) {
  TempFile file("breaks");
  CFastCodeGenerationListing listing;
  FillExample(listing, L"first\nsecond\r\nthird");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  const std::string text = Decompress(file.Path());
  // The format gives each text one line, so a raw line feed would end the comment early and turn
  // its rest into an unknown tag. A line feed is written as $n and a carriage return as $r.
  EXPECT_NE(text.find("\nc first$nsecond$r$nthird\n"), std::string::npos) << text;

  CFastCodeGenerationListing read;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(read, file.Wide()));
  const CILInstructionData& record = *read.FindPouInstructionData(L"Main")->GetRecords().at(0);
  // The reader leaves the escapes as they are. A text with line breaks therefore comes back in its
  // escaped form, not in the form first given to SetComment.
  EXPECT_EQ(W(record.GetAsmInstructions().at(0)->GetComment()), L"first$nsecond$r$nthird");
}

TEST(ListingFile, ByteTokensAreReadAsHexadecimal) {
  TempFile file("bytes");
  Compress(file.Path(), "p U\nl 0\n# 1\na 10\ny 0A FF 1ff\ny\n");
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  const CAsmInstructionData& data =
      *listing.FindPouInstructionData(L"U")->GetRecords().at(0)->GetAsmInstructions().at(0);
  EXPECT_EQ(data.GetAddress().A64(), 0x10u);
  // The token 1ff is 0x1FF, of which the low eight bits, 0xFF, are kept. Lower-case digits are
  // accepted, and the second y line without tokens adds no byte and is no error.
  EXPECT_EQ(data.GetBinaryCode(), (std::vector<BYTE>{0x0A, 0xFF, 0xFF}));
}

TEST(ListingFile, UncompressedTextAndCarriageReturnsAreRead) {
  TempFile file("plain");
  // The bytes are written without gzip compression and with CR LF line ends. The carriage return
  // must be dropped before a value is used, or the comment would read back as "note" plus one more
  // character.
  WriteBytes(file.Path(), "ci 00000007\r\np U\r\nl 0\r\n# 4\r\na 10\r\nc note\r\n");
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  EXPECT_EQ(listing.GetCodeId(), 7u);
  const CILInstructionData& record = *listing.FindPouInstructionData(L"U")->GetRecords().at(0);
  EXPECT_EQ(record.GetSharp(), 4u);
  EXPECT_EQ(W(record.GetAsmInstructions().at(0)->GetComment()), L"note");
}

TEST(ListingFile, LastLineWithoutLineFeedIsRead) {
  TempFile file("nolf");
  Compress(file.Path(), "p U\nl 5\n# 8");
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  EXPECT_EQ(listing.GetSharpNumber(L"U", L"{L:5}"), 8);
}

TEST(ListingFile, RefusedLinesEndTheReadingAndKeepWhatWasRead) {
  struct Case {
    const char* name;
    const char* line;
  };
  // Several values lie just outside their range: 2147483648 is one above the largest signed 32-bit
  // number, and both 4294967296 and hexadecimal 100000000 are 2 to the power of 32. Hexadecimal
  // values take no 0x prefix, and a blank line is refused like any malformed one.
  const Case cases[] = {
      {"unknown tag", "x 1"},
      {"tag of two characters", "ll 1"},
      {"next lines with one number", "n 1"},
      {"next lines with three numbers", "n 1 2 3"},
      {"next line not a number", "n 1 two"},
      {"next line beyond 32 bits", "n 1 2147483648"},
      {"header value not hexadecimal", "ci 12G4"},
      {"header value beyond 32 bits", "dmi 100000000"},
      {"relocation address not hexadecimal", "ra 0x1000"},
      {"header key without value", "fmi"},
      {"empty line", ""},
      {"blank line", "  \t"},
      {"unit without name", "p"},
      {"unit with empty name", "p "},
      {"line without number", "l"},
      {"line number not decimal", "l 1A"},
      {"line number beyond 2147483647", "l 2147483648"},
      {"negative line number", "l -1"},
      {"sharp beyond 32 bits", "# 4294967296"},
      {"sharp with two numbers", "# 1 2"},
      {"break state without value", "b"},
      {"address not hexadecimal", "a 10Z"},
      {"byte not hexadecimal", "y 0A ZZ"},
  };
  for (const Case& c : cases) {
    for (bool inUnit : {false, true}) {
      TempFile file("refused");
      // A complete unit first; the refused line comes inside a second unit
      // or at the top level.
      std::string text = "ci 00000005\np Kept\nl 1\n# 3\ni LD a\nb yes\nn 2 -1\n";
      // The second unit has a line, a record and a machine instruction. Lines such as "y 0A ZZ"
      // are thus refused for their value here, and not because there is nothing to attach them to.
      if (inUnit) text += "p Second\nl 0\n# 1\na 20\n";
      text += c.line;
      // This line is valid by itself. If the reader skipped the bad line and went on, the code id
      // would become 9 instead of staying 5.
      text += "\nci 00000009\n";
      Compress(file.Path(), text);
      CFastCodeGenerationListing listing;
      EXPECT_FALSE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()))
          << c.name << (inUnit ? " (in a unit)" : "");
      EXPECT_EQ(listing.GetCodeId(), 5u) << c.name << ": nothing after the refused line is read";
      // Kept was read completely before the refused line, and its record must still be found: a
      // failed reading is not rolled back.
      EXPECT_EQ(listing.GetSharpNumber(L"Kept", L"{L:1}"), 3) << c.name;
    }
  }
}

TEST(ListingFile, RecordLinesNeedTheirUnitLineRecordAndMachineInstruction) {
  // Each text is well formed line by line but misses one level of the nesting: a unit holds lines,
  // a line holds records, a record holds machine instructions, and the bytes, text and comment
  // belong to the last of these.
  const char* texts[] = {
      "ci 00000001\nl 0\n",      // a line before any unit
      "# 1\n",                   // a record before any unit
      "p U\n# 1\n",             // a record before any line
      "p U\nl 0\ni LD a\n",     // IL text before any record
      "p U\nl 0\nb yes\n",      // breakpoint state before any record
      "p U\nl 0\nn 1 2\n",      // next lines before any record
      "p U\nl 0\nr 1$Box\n",    // graphical reference before any record
      "p U\nl 0\na 10\n",       // a machine instruction before any record
      "p U\nl 0\n# 1\ny 05\n",  // bytes before any machine instruction
      "p U\nl 0\n# 1\ns NOP\n",
      "p U\nl 0\n# 1\nc note\n",
      "p U\nl 0\n# 1\nl 1\ni LD a\n",  // the new line has no record yet
  };
  for (const char* text : texts) {
    TempFile file("order");
    Compress(file.Path(), text);
    CFastCodeGenerationListing listing;
    EXPECT_FALSE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide())) << text;
    // The pointers are compared, which is enough to pick out the first entry, the one text that
    // starts with a header line.
    if (text == texts[0]) {
      EXPECT_EQ(listing.GetCodeId(), 1u) << "the header read before stays";
    }
  }
}

TEST(ListingFile, FarLineNumbersReadWithoutEntriesForSkippedLines) {
  TempFile file("far");
  Compress(file.Path(), "p U\nl 2000000000\n# 1\nl 2147483647\n# 2\n");
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  const CPouInstructionData* pou = listing.FindPouInstructionData(L"U");
  // Source lines are stored sparsely, so two records on lines about two billion apart take two
  // entries. A table indexed by line would need an entry for every line between. The second line,
  // 2147483647, is also the highest number the reader accepts.
  EXPECT_EQ(pou->GetSourceLines().size(), 2u);
  EXPECT_EQ(listing.GetSharpNumber(L"U", L"{L:2000000000}"), 1);
  EXPECT_EQ(listing.GetSharpNumber(L"U", L"{L:2147483647}"), 2);
}

TEST(ListingFile, RepeatedSharpNumberReadsBackAsTheFirstRecord) {
  TempFile file("repeat");
  Compress(file.Path(), "p U\nl 0\n# 4\ni first\nl 1\n# 4\ni second\n");
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  // Both records have sharp number 4, and the count goes by distinct numbers, so it is 1 although
  // two records were read.
  EXPECT_EQ(listing.GetNumberOfILInstructions(L"U"), 1u);
  // Seeking the same number twice must succeed both times; the first call may not use up the
  // entry.
  ASSERT_TRUE(listing.Seek(L"U", 4));
  ASSERT_TRUE(listing.Seek(L"U", 4));
  CILInstructionData* record = nullptr;
  ASSERT_TRUE(listing.FindPouInstructionData(L"U")->Seek(4, record));
  // The reader keeps the first record under a repeated number, whereas AddInstruction lets the
  // later one take over. A listing being built and the same listing loaded can therefore answer
  // differently for such numbers.
  EXPECT_EQ(W(record->GetInstruction()), L"first");
}

TEST(ListingFile, ReadingAddsToWhatTheListingHolds) {
  TempFile file("adds");
  Compress(file.Path(), "p B\nl 0\n# 1\na 30\ns B0\nc \n");
  CFastCodeGenerationListing listing;
  // Unit A is filled directly in memory and has no counterpart in the first file, so it survives
  // only if reading adds to the listing without resetting it.
  listing.BeginPouInstructionData(L"A");
  listing.PushSourceLine(0);
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  pou->AddEmptyInstrRecord();
  pou->SelectAsmInstructionData(CPlcAddrBase(0x20))->SetAsmInstruction(L"A0");
  listing.EndPouInstructionData();
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, file.Wide()));
  // No bytes were given to either instruction, which leaves two blanks between address and text. A
  // comes first because it was created first.
  EXPECT_EQ(W(listing.PrettyPrint()), L"20  A0 ; \n30  B0 ; \n");

  // A unit read again under a known name replaces it.
  TempFile again("again");
  Compress(again.Path(), "p A\nl 0\n# 1\na 40\ns A1\nc \n");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Deserialize(listing, again.Wide()));
  // A is replaced as a whole: its instruction at 20 is gone, not merged with the one at 40. It
  // also moves behind B, since the unit read last takes the last place in creation order.
  EXPECT_EQ(W(listing.PrettyPrint()), L"30  B0 ; \n40  A1 ; \n");
}

TEST(ListingFile, PatchedBytesAreSaved) {
  TempFile file("patch");
  CFastCodeGenerationListing listing;
  listing.BeginPouInstructionData(L"U");
  listing.PushSourceLine(0);
  CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
  pou->AddEmptyInstrRecord();
  CAsmInstructionData* data = pou->SelectAsmInstructionData(CPlcAddrBase(0x40));
  // The bytes are stored with the highest first, so EB 00 00 00 corresponds to the word 0xEB000000
  // that the patch below expects as the old value.
  for (BYTE b : {0xEB, 0x00, 0x00, 0x00}) data->AddByte(b);
  data->SetAsmInstruction(L"BL ?");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  EXPECT_NE(Decompress(file.Path()).find("y EB 00 00 00\n"), std::string::npos);
  // The patch changes two things at once: the word becomes 0xEB00001F, and the placeholder "?" in
  // the instruction text becomes the target name.
  listing.PatchInstruction(CPlcAddrBase(0x40), 0xEB000000u, 0xEB00001Fu, L"?", L"Target");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  const std::string text = Decompress(file.Path());
  // The listing has already been saved once, so this also shows that the second save writes the
  // patched bytes and no byte text left from the first.
  EXPECT_NE(text.find("y EB 00 00 1F\ns BL Target\n"), std::string::npos) << text;
}

TEST(ListingFile, MissingOrDamagedFilesReadFalse) {
  TempFile file("damaged");
  CFastCodeGenerationListing listing;
  FillExample(listing, L"a comment long enough to make the compressed stream span some bytes");
  ASSERT_TRUE(CFastCodeGenerationListingUtils::Serialize(listing, file.Wide()));
  const std::string good = ReadBytes(file.Path());

  CFastCodeGenerationListing missing;
  // A missing file makes both ways of reading return false, and Initialize must leave its mark
  // off, so that the listing does not pass for a complete one.
  EXPECT_FALSE(CFastCodeGenerationListingUtils::Deserialize(missing, L"/nonexistent/folder/listing.gz"));
  EXPECT_FALSE(missing.Initialize(L"/nonexistent/folder/listing.gz"));
  EXPECT_FALSE(missing.IsInitialized());

  // A gzip stream ends with a four-byte CRC followed by a four-byte length. Cutting four bytes
  // removes the length, cutting nine removes the whole trailer and one byte of compressed data,
  // and the half file breaks off inside the stream.
  for (std::size_t keep : {good.size() - 4, good.size() - 9, good.size() / 2}) {
    WriteBytes(file.Path(), good.substr(0, keep));
    CFastCodeGenerationListing truncated;
    EXPECT_FALSE(CFastCodeGenerationListingUtils::Deserialize(truncated, file.Wide())) << "kept " << keep;
  }
  std::string corrupt = good;
  // Here the compressed data is complete and would decompress to the right text, so only checking
  // the CRC up to the end of the stream can reveal the damage.
  corrupt[corrupt.size() - 6] = static_cast<char>(corrupt[corrupt.size() - 6] ^ 0x5A);  // in the CRC
  WriteBytes(file.Path(), corrupt);
  CFastCodeGenerationListing badCheck;
  EXPECT_FALSE(CFastCodeGenerationListingUtils::Deserialize(badCheck, file.Wide()));

  // The zero byte is appended separately because a C string literal would end there. The reader
  // must refuse such a line instead of silently cutting the comment to "ab".
  std::string withNul = "p U\nl 0\n# 1\na 10\nc ab";
  withNul += '\0';
  withNul += "cd\n# 2\n";
  Compress(file.Path(), withNul);
  CFastCodeGenerationListing nul;
  EXPECT_FALSE(CFastCodeGenerationListingUtils::Deserialize(nul, file.Wide()));

  // Restoring the untouched bytes shows that the refusals above came from the damage and not from
  // the listing or the path.
  WriteBytes(file.Path(), good);
  CFastCodeGenerationListing intact;
  EXPECT_TRUE(CFastCodeGenerationListingUtils::Deserialize(intact, file.Wide()));
}

TEST(ListingFile, SerializeReportsAFileThatCannotBeCreated) {
  CFastCodeGenerationListing listing;
  FillExample(listing);
  EXPECT_FALSE(CFastCodeGenerationListingUtils::Serialize(listing, L"/nonexistent/folder/listing.gz"));
  // The mark is set on success alone, so a listing whose save failed does not look as if its file
  // existed.
  EXPECT_FALSE(listing.IsInitialized());
}

TEST(ListingFile, SerializeReportsAFailedWrite) {
  // Writes to /dev/full fail as on a full disk although opening it works. This reaches errors that
  // a missing folder cannot, such as one that appears only when buffered output is flushed at
  // closing. The device is not present on every system, hence the skip.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to fail the writes";
  CFastCodeGenerationListing listing;
  FillExample(listing);
  EXPECT_FALSE(CFastCodeGenerationListingUtils::Serialize(listing, L"/dev/full"));
  EXPECT_FALSE(listing.IsInitialized());
}

// Initialize reads like Deserialize and then sets the mark, but only when the whole file was
// accepted. With the mark set, a further call returns true at once.
TEST(ListingFile, InitializeReadsOnceAndMarksTheListing) {
  TempFile file("init");
  Compress(file.Path(), kExampleText);
  CFastCodeGenerationListing listing;
  ASSERT_TRUE(listing.Initialize(file.Wide()));
  EXPECT_TRUE(listing.IsInitialized());
  EXPECT_EQ(listing.GetNumberOfILInstructions(L"Main"), 1u);
  // Complete already: the file is not read a second time.
  EXPECT_TRUE(listing.Initialize(file.Wide()));
  EXPECT_EQ(listing.FindPouInstructionData(L"Main")->GetRecords().size(), 1u);

  Compress(file.Path(), "p U\nx\n");
  CFastCodeGenerationListing refused;
  EXPECT_FALSE(refused.Initialize(file.Wide()));
  EXPECT_FALSE(refused.IsInitialized());
  EXPECT_NE(refused.FindPouInstructionData(L"U"), nullptr);  // what was read stays
}

}  // namespace
