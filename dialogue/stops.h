#pragma once
// Every way the process ends, with its message and exit status, in one table:
// a stop is named here and nowhere else gets to choose its words or status.
// The manual's EXIT STATUS is the one list of them for the user.
#include <string>
#include <string_view>

namespace vask {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusNothingMatched = 1;
inline constexpr int kStatusFileError = 2;
inline constexpr int kStatusOutOfRange = 3;

enum class Stop {
  Farewell,         // '~' in the main menu
  DataIncorrect,    // 'n' on the summary screen
  EndOfInput,       // standard input ended
  OpenFailed,       // a file to edit, the scratch file or a folder could not be opened
  ChainOpenFailed,  // a chain file could not be created
  WriteFailed,
  ReadFailed,
  TextOutOfRange,   // a text read from a file does not fit
  ChainOutOfRange,  // a chain number above 99
  OutOfMemory,      // an allocation failed (a tight ulimit -v, say)
  InputFailed,      // a read of standard input failed (not its end)
  ConvertFailed,    // the text cannot be written in a file's charset
  NothingMatched,   // --must-match, and nothing to edit: said by nothingMatchedLine, before
  RunDone,          // the one run of --batch has ended
};

struct StopText {
  std::string_view message;
  int status;
};

constexpr StopText stopText(Stop stop) {
  switch (stop) {
    case Stop::Farewell:
      return {"\n\nMERO Vask\tbatch editing for folders of text files and web pages\n\nHave a nice day!", kStatusOk};
    case Stop::DataIncorrect:
      return {"\nData incorrect. Program terminated.", kStatusOk};
    case Stop::EndOfInput:
      return {"\nEnd of input. Program terminated.", kStatusOk};
    case Stop::OpenFailed:
      return {"Error open file. Program terminated.", kStatusFileError};
    case Stop::ChainOpenFailed:
      return {"Error open file. Program terminated", kStatusFileError};
    case Stop::WriteFailed:
      return {"Error write file. Program terminated.", kStatusFileError};
    case Stop::ReadFailed:
      return {"Error read file. Program terminated", kStatusFileError};
    case Stop::TextOutOfRange:
      return {"Run out of range. Program terminated", kStatusOutOfRange};
    case Stop::ChainOutOfRange:
      return {"Out of range. Program terminated.", kStatusOutOfRange};
    case Stop::OutOfMemory:
      return {"\nOut of memory. Program terminated.", kStatusFileError};
    case Stop::InputFailed:
      return {"Error read input. Program terminated.", kStatusFileError};
    case Stop::ConvertFailed:
      return {"Error convert text. Program terminated.", kStatusFileError};
    case Stop::NothingMatched:
      return {"", kStatusNothingMatched};
    case Stop::RunDone:
      return {"", kStatusOk};
  }
  return {"", kStatusFileError};  // not reached: every stop is listed above
}

inline constexpr std::string_view kInterruptedMessage = "\nInterrupted. Program terminated.";

// The line said before a stop's message, on a line of its own: what failed,
// on which file, and why ("Cannot write NAME: reason").
enum class Failure {
  OpenForWriting,   // a file at its turn (and before the first edit)
  Write,            // a file at its turn
  Read,             // a file at its turn
  CreateChainFile,  // the name is the chain file's
  ScratchFull,      // the name is the scratch file's folder
  ScratchWrite,     // the same, for any other reason
  CreateScratch,    // the name is the folder the scratch file goes in
  WriteRecord,      // the name is the state folder
  ReadRecord,       // the name is the record's
  UpdateRecord,     // the record an undo notes its files in: the name is its path
  ReadRecords,      // the name is the state folder
  ReadFolder,       // a folder searched
  LookAtEntry,      // a name listed in a folder searched
  StandardInput,    // no name
  StandardOutput,   // no name; said on standard error
};

struct FailureText {
  std::string_view beforeName;
  std::string_view beforeReason;
};

constexpr FailureText failureText(Failure failure) {
  switch (failure) {
    case Failure::OpenForWriting:
      return {"Cannot open ", " for writing: "};
    case Failure::Write:
      return {"Cannot write ", ": "};
    case Failure::Read:
      return {"Cannot read ", ": "};
    case Failure::CreateChainFile:
      return {"Cannot create the chain file ", ": "};
    case Failure::ScratchFull:
      return {"The scratch file in ", " is full: "};
    case Failure::ScratchWrite:
      return {"Cannot write the scratch file in ", ": "};
    case Failure::CreateScratch:
      return {"Cannot create the scratch file in ", ": "};
    case Failure::WriteRecord:
      return {"Cannot write the record of this run in ", ": "};
    case Failure::ReadRecord:
      return {"Cannot read the record ", ": "};
    case Failure::UpdateRecord:
      return {"Cannot write the record ", ": "};
    case Failure::ReadRecords:
      return {"Cannot read the records in ", ": "};
    case Failure::ReadFolder:
      return {"Cannot read folder ", ": "};
    case Failure::LookAtEntry:
      return {"Cannot find out what ", " is: "};
    case Failure::StandardInput:
      return {"Cannot read standard input", ": "};
    case Failure::StandardOutput:
      return {"Cannot write standard output", ": "};
  }
  return {"", ": "};  // not reached: every failure is listed above
}

// What --must-match found nothing of, and where: the line before its stop.
enum class Unmatched {
  File,  // what: empty
  Line,  // what: the fragment, or the "from" fragment
};
std::string nothingMatchedLine(Unmatched unmatched, std::string_view what, std::string_view where);

// The lines said before a stop in the program's own words, where no
// failure's words and system's reason fit (without their line ends).
inline constexpr std::string_view kNoNullDeviceLine = "Cannot open /dev/null for a closed standard input or output.";
inline constexpr std::string_view kNoDiscardingOutputLine = "Cannot open an output that discards what it is given";
// A chain asked for in a tree's walk: folder as typed.
std::string chainInOneFolderLine(std::string_view folder);
// A file read as UTF-16 (its mark says so) that is not.
std::string notUtf16Line(std::string_view name);
// The text cannot be put into a file of that charset: the system has no
// conversion to it; it has none for the text; the file is no web page, and
// the charset has no such character (a code point as "U+00E9", and its UTF-8).
std::string noConversionLine(std::string_view charset, std::string_view name);
std::string notConvertedLine(std::string_view charset, std::string_view name);
std::string noSuchCharacterLine(std::string_view codePoint, std::string_view character, std::string_view name,
                                std::string_view charset);

// What a failed write of a file leaves, said after the stop's message (with
// its line ends): the new content whole in the scratch file named; the file
// as it was, or partly written with its old content in the record.
std::string newContentKeptText(std::string_view name, std::string_view keptIn);
enum class OldContentIs { Back, InRecord };
std::string oldContentText(std::string_view name, OldContentIs old);

// A typed name (file type, folder, chain name, file to read) holding a
// control character is refused with this, the old value kept: the system
// would take a NUL as the end of the name and use a shorter one.
inline constexpr std::string_view kControlCharacterRefused =
    "\nRefused: a name cannot hold a control character (Ctrl-@ or Ctrl-Space types one, unseen). "
    "The old value is kept.\n";

// Reasons that are the program's own, not the system's.
inline constexpr std::string_view kChangedWhileEdited = "it changed while it was being edited";
inline constexpr std::string_view kChangedWhileShown = "it changed while it was being shown";

// The line, with its line end, that says on standard error that standard
// output failed, and why.
std::string outputFailureLine(std::string_view reason);

// What failed, on a line of its own: the failure's words, the name and the
// reason, between line ends.
void sayFailure(Failure failure, std::string_view name, std::string_view reason);

// Writes the stop's message and ends the process with its status.
[[noreturn]] void stopProgram(Stop stop);
// The same, after a line of its own that says what failed ("\n" + line + "\n").
[[noreturn]] void stopProgram(Stop stop, std::string_view lineBefore);
// The same, the line being the failure's words, the name and the reason.
[[noreturn]] void stopProgram(Stop stop, Failure failure, std::string_view name, std::string_view reason);
// The same, the reason being the system's for the last failure of a file
// call (platform::lastFailure).
[[noreturn]] void stopForLastFailure(Stop stop, Failure failure, std::string_view name);
// The same, with more text after the message.
[[noreturn]] void stopProgramThenSay(Stop stop, std::string_view textAfter);

// A stop signal (or console event) that has arrived: "Interrupted. Program
// terminated." and the status the platform gives it (128 plus the signal's
// number on POSIX).
[[noreturn]] void stopForSignal();

// Ends the process the way a stop signal asks, if one has arrived; and ends
// it, status 2, when standard output has failed. Called only where stopping
// leaves no file half written.
void stopIfInterrupted();

// Standard output failed (a full disk, a closed pipe): said once, on standard
// error, and the process ended with status 2. Nothing when it has not.
void stopIfOutputFailed();

}  // namespace vask
