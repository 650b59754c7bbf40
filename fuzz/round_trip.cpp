// What plcc writes, plcc reads back: module text in, every writer out (save,
// save --lib, export, and the export imported as module text and as a native
// document), each written file compared with the first load as plcc compare
// compares it. A written file that does not load, a difference that none of
// the round trip's normalisations explains (tests/cli/RoundTripNormalisations.h,
// the list the README gives) and a second save that differs from the first
// are faults: the target stops on them. It runs plcc's own commands on files
// in a scratch folder of its own.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "RoundTripNormalisations.h"
#include "cli/CompareCommand.h"
#include "cli/ExportCommand.h"
#include "cli/ImportCommand.h"
#include "cli/SaveCommand.h"

namespace {

// The scratch folder of this process, removed when it ends (the text lives
// on until then: it is never destroyed).
const std::string& Folder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/fuzz_round_trip_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    const std::string* path = new std::string(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return path;
  }();
  return *folder;
}

std::string File(const char* name) { return Folder() + "/" + name; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Standard output (and, with errors, standard error) going to a file for as
// long as it lives: they come back however the scope is left, an exception
// included, or the fuzzer's own reports would go to that file from then on.
class Redirect {
 public:
  Redirect(const std::string& path, bool errors) : m_errors(errors) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (file < 0) std::abort();
    m_out = ::dup(1);
    m_err = errors ? ::dup(2) : -1;
    ::dup2(file, 1);
    if (errors) ::dup2(file, 2);
    ::close(file);
  }
  ~Redirect() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_out, 1);
    ::close(m_out);
    if (m_errors) {
      ::dup2(m_err, 2);
      ::close(m_err);
    }
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  bool m_errors;
  int m_out = -1;
  int m_err = -1;
};

// Runs body with standard output (and, with errors, standard error) going to
// a file; returns what was written there.
template <typename Body>
std::string Captured(bool errors, Body&& body) {
  const std::string path = File("captured.txt");
  {
    Redirect redirect(path, errors);
    body();
  }
  return ReadAll(path);
}

int Compare(const std::string& first, const std::string& second, std::string& records) {
  int code = 0;
  records = Captured(true, [&] { code = RunCompare(first, second); });
  return code;
}

// Differences known for now, whose mends are under way elsewhere: each
// leaves this list once its mend is in.
struct KnownForNow {
  const char* reason;
  bool (*matches)(unsigned writers, const std::string& line, const std::string& messages);
};

// Differences a fault not yet mended makes, each with its reason; none now.
const KnownForNow kKnownForNow[] = {
    {"", [](unsigned, const std::string&, const std::string&) { return false; }},
};

bool IsKnownForNow(unsigned writers, const std::string& line, const std::string& messages) {
  for (const KnownForNow& known : kKnownForNow)
    if (known.matches(writers, line, messages)) return true;
  return false;
}

[[noreturn]] void Fault(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "round trip: %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

// Compares what a writer wrote with the input; stops on a fault. False when
// a difference known for now was met.
bool CheckWritten(const std::string& in, const std::string& out, unsigned writers, const std::string& messages) {
  std::string records;
  const int code = Compare(in, out, records);
  const std::vector<roundtrip::Record> parsed = roundtrip::ParseCompareRecords(records);
  if (code != 0 && parsed.empty()) Fault("what the writer wrote does not load", messages + ReadAll(out));
  roundtrip::Context context;
  context.writer = writers;
  context.notCarried = roundtrip::NotCarriedParts(messages);
  bool clean = true;
  for (const std::string& line : roundtrip::Unexplained(parsed, context)) {
    if (!IsKnownForNow(writers, line, messages)) Fault("a difference no normalisation explains: " + line, records);
    clean = false;
  }
  return clean;
}

// Runs a command and gives its messages, the internal errors it reported
// among them as plcc prints them; these are then reported again, to
// whatever handler the target runs with.
template <typename Body>
std::string Messages(Body&& body) {
  std::vector<ProgramErrorRecord> internal;
  std::string messages;
  {
    ProgramErrorCapture capture;
    messages = Captured(true, body);
    internal = capture.Records();
  }
  for (const ProgramErrorRecord& record : internal) {
    messages += "internal error: " + record.file + "(" + std::to_string(record.line) + "): " +
                WideToUtf8(record.text.data(), record.text.size()) + "\n";
    ProgramError(record.file.c_str(), record.line, record.text.c_str());
  }
  return messages;
}

void SaveTwice(const std::string& in, bool library) {
  const std::string first = File(library ? "lib.xml" : "save.xml");
  const std::string second = File(library ? "lib2.xml" : "save2.xml");
  std::remove(first.c_str());
  int code = 1;
  const std::string messages = Messages([&] { code = RunSave(in, first, library); });
  // A module whose graphical body does not convert is not saved.
  if (code != 0) return;
  // A document that lost a part the first time may lose more the second.
  if (!CheckWritten(in, first, library ? roundtrip::kSaveLib : roundtrip::kSave, messages)) return;
  const std::string again = Messages([&] { code = RunSave(first, second, library); });
  if (code != 0 || ReadAll(second) != ReadAll(first)) Fault("saving what save wrote gives other bytes", again);
}

void ExportAndImport(const std::string& in) {
  ExportOptions options;
  options.path = in;
  options.out = File("export.xml");
  std::remove(options.out.c_str());
  int code = 1;
  const std::string exported = Messages([&] { code = RunExport(options); });
  // Export, like save, refuses a module whose bodies cannot be stored (a
  // unit without language, a body the format cannot hold), naming each; a
  // refusal without such a message is a fault.
  if (code != 0) {
    if (exported.find(": error: ") != std::string::npos) return;
    Fault("export refuses a module that loads, without a message", exported);
  }
  CheckWritten(in, options.out, roundtrip::kExport, exported);
  for (const bool xml : {false, true}) {
    const std::string out = File(xml ? "import.xml" : "import.st");
    std::remove(out.c_str());
    const std::string imported = Messages([&] { code = RunImport(options.out, out, xml); });
    // import exits 1 when it leaves a part out, OUT holding the rest.
    if (!Exists(out)) Fault("import of the export writes nothing", imported);
    CheckWritten(in, out, roundtrip::kExport | (xml ? roundtrip::kImportXML : roundtrip::kImportText),
                 exported + imported);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::RecordProgramErrors();
  const std::string in = File("input.st");
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fuzz::AsPlccMain([&] {
    // Only a module that loads is written.
    std::string records;
    if (Compare(in, in, records) != 0) return;
    SaveTwice(in, false);
    SaveTwice(in, true);
    ExportAndImport(in);
  });
  return 0;
}
