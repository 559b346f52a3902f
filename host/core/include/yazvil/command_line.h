// What the program's arguments ask for. Read before anything else, so that
// --help and --version answer in a terminal without a display, a profile or
// a running copy to hand over to.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace yazvil {

struct CommandLine {
  enum class Action { Run, Help, Version, Misuse };
  Action action = Action::Run;
  // --automation was given (it still needs the driver; see gtk/automation.h).
  bool automation = false;
  // For Misuse: what was wrong, one line without the program name.
  std::string problem;
};

// The first of --help, --version or a mistake decides, as a terminal user
// reads the line from the left. The program takes no file names, so any
// argument that is not one of its options is a mistake.
CommandLine parseCommandLine(std::span<const std::string> args);

// The texts for standard output (help, version) and standard error (misuse).
std::string helpText();
std::string versionText();
std::string misuseText(const CommandLine& line);

// Exit statuses: a misuse is 2, as for other command-line programs.
inline constexpr int kExitMisuse = 2;

// Answers a line that is not a run (help and version on `out`, a misuse on
// `err`) and gives the exit status; nothing for a run. A failed write (a
// closed pipe, a full disk) is a failure, so a script reading the output is
// not handed a silent half.
std::optional<int> answerCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err);

// Why the program cannot start, one line on `err`; the exit status, 1.
int reportFailure(std::FILE* err, const std::string& message);

}  // namespace yazvil
