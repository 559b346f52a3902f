// The command line: what each argument list asks for, and the texts.
#include "yazvil/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "temp_dir.h"
#include "yazvil/app_info.h"

namespace yazvil {
namespace {

using Action = CommandLine::Action;

// Parsing and answering are checked separately. Argument lists go through parseCommandLine, and
// the action, the automation flag and the problem text are compared with a table. Parsed lines are
// then handed to answerCommandLine with files in place of the output and error streams, so that
// the bytes on each stream and the returned status can be read back. A stream that refuses writes
// stands for output that fails.
struct Case {
  std::vector<std::string> args;
  Action action;
  bool automation;
  std::string problem;
};

TEST(CommandLine, ReadsEachArgumentListFromTheLeft) {
  // The first element is the program's name, so an empty list and the name alone both mean Run.
  // The leftmost deciding argument wins: "--version --help" is Version, and "--help --bogus" is
  // Help because the bad option is never reached, while "--bogus --help" is Misuse. "--automation"
  // only sets its flag and lets reading go on, so "--automation --version" gives Version with the
  // flag set.
  const std::vector<Case> cases = {
      {{"yazvil"}, Action::Run, false, ""},
      {{}, Action::Run, false, ""},
      {{"yazvil", "--automation"}, Action::Run, true, ""},
      {{"yazvil", "--help"}, Action::Help, false, ""},
      {{"yazvil", "-h"}, Action::Help, false, ""},
      {{"yazvil", "--version"}, Action::Version, false, ""},
      {{"yazvil", "--version", "--help"}, Action::Version, false, ""},
      {{"yazvil", "--help", "--bogus"}, Action::Help, false, ""},
      {{"yazvil", "--automation", "--version"}, Action::Version, true, ""},
      {{"yazvil", "--bogus", "--help"}, Action::Misuse, false, "unknown option '--bogus'"},
      {{"yazvil", "-v"}, Action::Misuse, false, "unknown option '-v'"},
      {{"yazvil", "--"}, Action::Misuse, false, "unknown option '--'"},
      {{"yazvil", "--version=2"}, Action::Misuse, false, "option '--version' takes no value"},
      {{"yazvil", "--automation=yes"}, Action::Misuse, false, "option '--automation' takes no value"},
      {{"yazvil", "notes.txt"}, Action::Misuse, false, "unexpected argument 'notes.txt'; the program opens no files"},
      {{"yazvil", "-"}, Action::Misuse, false, "unexpected argument '-'; the program opens no files"},
      {{"yazvil", ""}, Action::Misuse, false, "unexpected argument ''; the program opens no files"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets keep an empty argument visible in a failure message: {"yazvil", ""} is shown as
    // [yazvil][].
    for (const auto& a : c.args) shown += "[" + a + "]";
    const auto line = parseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.automation, c.automation) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
}

TEST(CommandLine, TextsNameTheOptionsTheVersionAndTheWayToHelp) {
  const auto help = helpText();
  // The comma in "-h," matters: a bare "-h" would also be found inside "--help" and prove nothing
  // about the short option.
  for (const char* option : {"--help", "-h,", "--version", "--automation", "com.inkvale.yazvil"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(help.starts_with("Usage: yazvil "));
  EXPECT_EQ(versionText(), "Yazvil " + std::string(app::kVersion) + "\n");

  const auto misuse = misuseText(parseCommandLine(std::vector<std::string>{"yazvil", "--bogus"}));
  EXPECT_EQ(misuse,
            "yazvil: unknown option '--bogus'\n"
            "Usage: yazvil [--help | --version]\n"
            "Try 'yazvil --help' for more information.\n");
}

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Binary mode keeps line ends as written, so the comparison is byte for byte. A file that cannot
// be opened reads as empty, just like one that received nothing.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CommandLine, AnswersOnTheRightStreamWithItsStatus) {
  struct Answer {
    std::vector<std::string> args;
    // nullopt means there was nothing to answer and the program should go on to start; a number is
    // the status to exit with.
    std::optional<int> status;
    std::string out, err;
  };
  const std::vector<Answer> answers = {
      {{"yazvil"}, std::nullopt, "", ""},
      {{"yazvil", "--automation"}, std::nullopt, "", ""},
      {{"yazvil", "--help"}, 0, helpText(), ""},
      {{"yazvil", "--version"}, 0, versionText(), ""},
      {{"yazvil", "--bogus"}, kExitMisuse, "", misuseText(parseCommandLine(std::vector<std::string>{"yazvil", "--bogus"}))},
  };
  for (const auto& a : answers) {
    TempDir dir;
    const auto outPath = dir.path / "out", errPath = dir.path / "err";
    std::optional<int> status;
    {
      // The inner block closes both files before they are read back. stdio buffers its output, so
      // reading earlier could find them still empty.
      File out(std::fopen(outPath.string().c_str(), "wb")), err(std::fopen(errPath.string().c_str(), "wb"));
      ASSERT_TRUE(out && err);
      status = answerCommandLine(parseCommandLine(a.args), out.get(), err.get());
    }
    // back() needs a non-empty list, so each entry in this table must hold at least the program's
    // name.
    EXPECT_EQ(status, a.status) << a.args.back();
    EXPECT_EQ(contents(outPath), a.out) << a.args.back();
    EXPECT_EQ(contents(errPath), a.err) << a.args.back();
  }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsAFailure) {
  // A stream open only for reading refuses every write, as a closed pipe does.
  TempDir dir;
  const auto path = dir.path / "read-only";
  // The file has to exist before it can be opened with "rb". The temporary stream creates it and
  // closes it at the end of this statement.
  std::ofstream(path) << "";
  for (const char* option : {"--help", "--version"}) {
    File stream(std::fopen(path.string().c_str(), "rb"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(answerCommandLine(parseCommandLine(std::vector<std::string>{"yazvil", option}), stream.get(), stream.get()), 1)
        << option;
  }
  File stream(std::fopen(path.string().c_str(), "rb"));
  // Misuse keeps its own status even when its text cannot be written; only the answers to --help
  // and --version turn into 1.
  EXPECT_EQ(answerCommandLine(parseCommandLine(std::vector<std::string>{"yazvil", "--bogus"}), stream.get(), stream.get()),
            kExitMisuse);
  EXPECT_EQ(reportFailure(stream.get(), "cannot start"), 1);
}

TEST(CommandLine, AFailureIsOneLineNamingTheProgram) {
  TempDir dir;
  const auto path = dir.path / "err";
  {
    File err(std::fopen(path.string().c_str(), "wb"));
    ASSERT_TRUE(err);
    EXPECT_EQ(reportFailure(err.get(), "cannot open the display"), 1);
  }
  EXPECT_EQ(contents(path), "yazvil: cannot open the display\n");
}

}  // namespace
}  // namespace yazvil
