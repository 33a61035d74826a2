/*
 * Builds the program's fixed message lines and ends the process through one path. Each stopProgram
 * form writes what failed, then the stop's message and any text after it, and exitWith flushes
 * output and exits with the stop's status. Lost standard output is said once on standard error and
 * turns a success status into kStatusFileError. Names and added text pass through visibleText or
 * visibleLines before they reach the output.
 */
#include "dialogue/stops.h"

#include <new>
#include <string>

#include "dialogue/visible_text.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace vask {
namespace {

// Set once the output failure has been written to standard error, so later checks do not say it
// again.
bool outputFailureTold = false;

// Says once, on standard error, that standard output failed; whether it has.
bool tellOutputFailure() {
  // An empty reason means standard output has not failed; any other reason counts as a failure,
  // whether it is said now or was said before.
  try {
    std::string reason = platform::outputFailure();
    if (reason.empty()) return false;
    if (!outputFailureTold) {
      outputFailureTold = true;
      platform::writeErrorOutput(outputFailureLine(reason));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory as well: the status still says that something failed.
  }
  // Also reached after bad_alloc, so the caller still treats output as failed when its reason
  // could not be fetched or said.
  return true;
}

}  // namespace

// StandardOutput has no name, so its two pieces join directly: "Cannot write standard output: "
// followed by the reason and a line end.
std::string outputFailureLine(std::string_view reason) {
  FailureText text = failureText(Failure::StandardOutput);
  std::string line(text.beforeName);
  line += text.beforeReason;
  line += reason;
  line += "\n";
  return line;
}

std::string nothingMatchedLine(Unmatched unmatched, std::string_view what, std::string_view where) {
  switch (unmatched) {
    case Unmatched::File:
      return "No file matches " + std::string(where) + ": nothing written.";
    case Unmatched::Line:
      return "No line equals \"" + std::string(what) + "\" in " + std::string(where) + ": nothing written.";
  }
  return {};  // not reached: every kind is listed above
}

std::string chainInOneFolderLine(std::string_view folder) {
  return "The chain makes its files in one folder, not in every folder below " + std::string(folder);
}

// Worded like a Read failure: "Cannot read NAME: it is not valid UTF-16."
std::string notUtf16Line(std::string_view name) {
  std::string line(failureText(Failure::Read).beforeName);
  line += name;
  line += ": it is not valid UTF-16.";
  return line;
}

std::string noConversionLine(std::string_view charset, std::string_view name) {
  return "Cannot convert the text to " + std::string(charset) + ", the charset of " + std::string(name) +
         ": this system has no conversion to it";
}

std::string notConvertedLine(std::string_view charset, std::string_view name) {
  return "Cannot convert the text to " + std::string(charset) + " for " + std::string(name);
}

std::string noSuchCharacterLine(std::string_view codePoint, std::string_view character, std::string_view name,
                                std::string_view charset) {
  return "Cannot write " + std::string(codePoint) + " " + std::string(character) + " into " + std::string(name) +
         ": its charset " + std::string(charset) + " has no such character, and it is no web page";
}

std::string newContentKeptText(std::string_view name, std::string_view keptIn) {
  std::string text = "\nThe complete new content of ";
  text += name;
  text += " is kept in:\n";
  text += keptIn;
  text += "\n";
  return text;
}

std::string oldContentText(std::string_view name, OldContentIs old) {
  std::string text = "\n";
  text += name;
  switch (old) {
    case OldContentIs::Back:
      text += " is back as it was before this run.\n";
      break;
    case OldContentIs::InRecord:
      text +=
          " may be partly written: its old content is kept in the record of this run, and the next start of "
          "vask puts it back unless it holds its whole new content.\n";
      break;
  }
  return text;
}

namespace {

// The stop's own status, unless it is success while the output was lost.
[[noreturn]] void exitWith(int status) {
  platform::flushOutput();
  // Output is flushed before the check. A failure then changes only a success status, to
  // kStatusFileError; any other status is kept.
  if (tellOutputFailure() && status == kStatusOk) status = kStatusFileError;
  platform::exitProcess(status);
}

}  // namespace

// The plain stop is the ThenSay form with nothing after the message.
void stopProgram(Stop stop) { stopProgramThenSay(stop, {}); }

void stopProgram(Stop stop, std::string_view lineBefore) {
  // A line end before and after the failure line keeps it apart from earlier output and from the
  // stop's message.
  platform::writeOutput("\n");
  // The line names a file, which must not reach a terminal raw.
  platform::writeOutput(visibleLines(lineBefore));
  platform::writeOutput("\n");
  stopProgram(stop);
}

void sayFailure(Failure failure, std::string_view name, std::string_view reason) {
  FailureText text = failureText(failure);
  std::string line = "\n";
  line += text.beforeName;
  // A name that must not reach a terminal raw.
  line += visibleText(name);
  line += text.beforeReason;
  line += reason;
  line += "\n";
  platform::writeOutput(line);
}

void stopProgram(Stop stop, Failure failure, std::string_view name, std::string_view reason) {
  sayFailure(failure, name, reason);
  stopProgram(stop);
}

void stopForLastFailure(Stop stop, Failure failure, std::string_view name) {
  stopProgram(stop, failure, name, platform::lastFailure().reason);
}

void stopProgramThenSay(Stop stop, std::string_view textAfter) {
  // Message and status come only from stopText. For NothingMatched and RunDone the message is
  // empty, so only textAfter is written.
  StopText text = stopText(stop);
  platform::writeOutput(text.message);
  platform::writeOutput(visibleLines(textAfter));
  exitWith(text.status);
}

void stopForSignal() {
  // The platform's status, not 0, reaches exitWith, so an output failure is still said on standard
  // error but does not change this status.
  platform::writeOutput(kInterruptedMessage);
  exitWith(platform::stopExitStatus());
}

void stopIfInterrupted() {
  // The signal is checked first, so an interrupted process ends with the signal's status even when
  // its output has also failed.
  if (platform::stopRequested()) stopForSignal();
  stopIfOutputFailed();
}

void stopIfOutputFailed() {
  // Ends at once, with no stop message written to the output that failed.
  if (tellOutputFailure()) platform::exitProcess(kStatusFileError);
}

}  // namespace vask
