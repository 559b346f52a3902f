// The program's options and the texts that describe them.
#include "yazvil/command_line.h"

#include "yazvil/app_info.h"

namespace yazvil {

namespace {

// Parses the program's arguments into an action and answers the actions that end the program at
// once. parseCommandLine only records what was asked; answerCommandLine then prints the matching
// text and returns an exit status, or returns nothing when the program should go on and run.
// Misuse goes to the error stream, help and version to the output stream.
constexpr std::string_view kUsage = "Usage: yazvil [--help | --version]\n";

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  // Starts at 1 because the first element is the program's name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      line.action = CommandLine::Action::Help;
    } else if (arg == "--version") {
      line.action = CommandLine::Action::Version;
    } else if (arg == "--automation") {
      line.automation = true;
      // Scanning goes on only after this option. The others return at once, so "--help --bogus"
      // gives help and the unknown option is never seen.
      continue;
    } else if (arg.starts_with("--help=") || arg.starts_with("--version=") || arg.starts_with("--automation=")) {
      line.action = CommandLine::Action::Misuse;
      // Cuts the argument at the equals sign: "--help=x" is reported as '--help'.
      line.problem = "option '" + arg.substr(0, arg.find('=')) + "' takes no value";
    } else if (arg.starts_with("-") && arg != "-") {
      line.action = CommandLine::Action::Misuse;
      line.problem = "unknown option '" + arg + "'";
    } else {
      // A lone "-" ends up here too, since the branch above excludes it.
      line.action = CommandLine::Action::Misuse;
      line.problem = "unexpected argument '" + arg + "'; the program opens no files";
    }
    return line;
  }
  return line;
}

std::string helpText() {
  std::string text(kUsage);
  text +=
      "Start Yazvil, a typing tutor for Uyghur, Arabic, Turkish and English.\n"
      "\n"
      "Options:\n"
      "  -h, --help      print this help and exit\n"
      "  --version       print the version and exit\n"
      "  --automation    let WebKitWebDriver drive the window; refused unless the\n"
      "                  driver started the program (for the program's own tests)\n"
      "\n"
      "The learner's data is kept in $XDG_DATA_HOME/com.inkvale.yazvil\n"
      "(~/.local/share/com.inkvale.yazvil by default). A second start brings the\n"
      "running copy's window forward. See yazvil(1) for the files and the\n"
      "environment variables it reads.\n";
  return text;
}

std::string versionText() { return std::string(app::kProductName) + " " + std::string(app::kVersion) + "\n"; }

std::string misuseText(const CommandLine& line) {
  // kUsage brings its own line break, so the hint starts on a new line.
  return "yazvil: " + line.problem + "\n" + std::string(kUsage) + "Try 'yazvil --help' for more information.\n";
}

namespace {

int write(std::FILE* stream, const std::string& text, int status) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  // Output may sit in the stream's buffer until the flush, so an error such as a full disk can
  // first show here. The flush runs even after a short write, and either failure turns the status
  // into 1.
  if (std::fflush(stream) != 0 || !written) return 1;
  return status;
}

}  // namespace

std::optional<int> answerCommandLine(const CommandLine& line, std::FILE* out, std::FILE* err) {
  switch (line.action) {
    case CommandLine::Action::Help: return write(out, helpText(), 0);
    case CommandLine::Action::Version: return write(out, versionText(), 0);
    case CommandLine::Action::Misuse: {
      // Already failing: the status stays a misuse whether or not it was read.
      write(err, misuseText(line), kExitMisuse);
      return kExitMisuse;
    }
    case CommandLine::Action::Run: break;
  }
  // An empty result tells the caller that nothing was printed and the program should start.
  return std::nullopt;
}

int reportFailure(std::FILE* err, const std::string& message) {
  write(err, "yazvil: " + message + "\n", 1);
  // The status is 1 whether or not the message could be written.
  return 1;
}

}  // namespace yazvil
