#include "editor/batch_run.h"

#include <map>
#include <optional>
#include <vector>

#include "dialogue/command_form.h"
#include "dialogue/console_conventions.h"
#include "dialogue/job.h"
#include "dialogue/progress.h"
#include "dialogue/visible_text.h"
#include "editor/binary_file.h"
#include "editor/chain.h"
#include "editor/file_charset.h"
#include "editor/file_encoding.h"
#include "editor/file_lock.h"
#include "editor/file_processor.h"
#include "editor/file_search.h"
#include "editor/must_match.h"
#include "editor/preview.h"
#include "editor/run_report.h"
#include "editor/scratch.h"
#include "editor/scratch_rewrite.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/system_path.h"
#include "record/run_record.h"

namespace vask {
namespace {

void writeFragments(const Job& job) {
  switch (job.method) {
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
      write("\nText to delete: ");
      write(job.replaceFragment);
      break;
    case EditMethod::InsertFromTo:
      write("\nText to delete: ");
      write(job.fromFragment);
      write(" <---> ");
      write(job.toFragment);
      break;
    case EditMethod::None:
    case EditMethod::InsertAtBeginning:
    case EditMethod::InsertAtEnd:
    case EditMethod::ReplaceFiles:
    case EditMethod::CreateChain:
      break;
  }
}

void writeSummary(const Job& job) {
  write("\n\nYou've enter...\nDirectory: ");
  write(job.directory);
  write("\nFiletype: ");
  write(fileTypesText(job));
  writeFragments(job);
  write("\nText to insert: ");
  write(job.insertText);
  // At a terminal, the way from the menus to a script.
  if (!job.choices.batch && platform::outputIsTerminal()) write("\nAs a command: " + commandFor(job));
  // What the settings alone warn of, while a no still touches nothing; the
  // preview says it after its diffs instead.
  if (saysCounts(job) && !job.choices.preview) {
    write("\n");
    writeSettingWarnings(job, Tense::Run, std::nullopt);
    write("This information is correct (y/n)? ");
    return;
  }
  write("\nThis information is correct (y/n)? ");
}

void announce(std::string_view shownPath) {
  write("\nWorking on ");
  write(visibleText(shownPath));
}

// The check keeps only so many files open (none on Windows); the charset of
// one it did not keep is read from the file opened once more.
FileCharset charsetOfCheckedFile(platform::SearchResult& found, const platform::FoundFile& file,
                                 const platform::OpenFile& checked) {
  if (checked.isOpen()) return charsetOfFile(checked, shownPath(found, file));
  platform::EditTarget target = platform::openFoundFile(found, file);
  if (target.outcome != platform::EditOpen::Opened)
    stopProgram(Stop::OpenFailed, Failure::OpenForWriting, shownPath(found, file), target.reason);
  return charsetOfFile(target.file, shownPath(found, file));
}

// A read-only file must not stop the run half-way: every file is opened for
// reading and writing, unchanged, before the first one is edited. As many as
// the system allows stay open for their turn, which then need no second open.
// Over thousands of files the check takes a while, so a stop asked for
// meanwhile ends the run at once, with every file untouched.
// Where the texts' charset matters, each file's charset is learned there too,
// from the file the check opened, so that a text that cannot be written into
// one stops the run before any file is touched; and a file whose encoding the
// method could not keep (see file_encoding.h) is refused there, so that none
// is edited into a mixture of two. A binary file is told by the same bytes
// (binary, when it is given), and is not kept open: its turn passes it over.
std::vector<platform::OpenFile> checkEveryFileCanBeWritten(platform::SearchResult& found, bool keepsEncoding,
                                                           std::vector<FileCharset>* charsets,
                                                           std::vector<bool>* binary) {
  static_assert(platform::EditTarget::kStartBytes >= kBinaryReach);
  std::vector<platform::OpenFile> checked(found.files.size());
  const std::size_t mayKeep = platform::filesTheCheckMayKeepOpen();
  startFilesStep("checked");
  for (std::size_t index = 0; index < found.files.size(); ++index) {
    stopIfInterrupted();
    reportDone(index);
    const platform::FoundFile& file = found.files[index];
    const bool keep = index < mayKeep;
    platform::EditTarget target =
        openWaitingForLease([&] { return platform::checkFoundFile(found, file, keep); }, shownPath(found, file));
    const std::string_view start(target.start, target.startLength);
    switch (target.outcome) {
      case platform::EditOpen::Opened:
        if (!target.startError.empty())
          stopProgram(Stop::ReadFailed, Failure::Read, shownPath(found, file), target.startError);
        if (binary != nullptr && isBinaryStart(start)) {
          (*binary)[index] = true;
          continue;
        }
        if (std::string_view why = whyEncodingCannotBeKept(start, target.extent.length); keepsEncoding && !why.empty())
          stopProgram(Stop::ReadFailed, Failure::Read, shownPath(found, file), why);
        break;
      case platform::EditOpen::ForeignLink:  // skipped at its turn
        break;
      case platform::EditOpen::Failed:
      case platform::EditOpen::HeldElsewhere:  // waited for above
        stopProgram(Stop::OpenFailed, Failure::OpenForWriting, shownPath(found, file), target.reason);
    }
    if (charsets != nullptr && target.outcome == platform::EditOpen::Opened)
      (*charsets)[index] = charsetOfCheckedFile(found, file, target.file);
    checked[index] = std::move(target.file);
  }
  endStep();
  return checked;
}

// A file's path from anywhere, for the record. The files of one folder come
// one after another, so the folder's part is worked out once for them all
// (it costs a look at the current folder), from the first file's whole path.
class RecordedPaths {
 public:
  platform::SystemPath of(std::size_t folderNumber, const platform::SystemPath& folder, const std::string& name) {
    if (known_ && folderNumber == folderNumber_) return platform::inFolder(folderPath_, name);
    platform::SystemPath whole = platform::absolutePath(platform::inFolder(folder, name));
    const std::string& text = whole.text();
    known_ = text.size() > name.size() && text.ends_with(name);
    if (known_) {
      folderNumber_ = folderNumber;
      folderPath_ = platform::recordedPath(text.substr(0, text.size() - name.size()));
    }
    return whole;
  }

 private:
  bool known_ = false;
  std::size_t folderNumber_ = 0;
  platform::SystemPath folderPath_;
};

void editFoundFiles(const Job& job, const std::string& pattern, bool charsetsMatter, RunCounts& counts) {
  platform::SearchResult found = findFilesOrStop(pattern, job);
  addLeftOut(counts, found, Tense::Run);
  if (job.choices.mustMatch) stopUnlessFilesFound(found, searchedText(job, pattern));
  MethodNeeds needs = needsOf(job.method);
  if (needs.scratch) prepareScratch();
  std::vector<platform::OpenFile> checked;
  // One byte a file, and only when a text is more than ASCII.
  std::vector<FileCharset> charsets(charsetsMatter && needs.editsFoundFiles ? found.files.size() : 0, kAsTyped);
  // One bit a file, unless binary files are edited like any other.
  std::vector<bool> binary(needs.editsFoundFiles && !job.choices.editBinary ? found.files.size() : 0);
  if (needs.editsFoundFiles)
    checked = checkEveryFileCanBeWritten(found, needs.keepsEncoding, charsets.empty() ? nullptr : &charsets,
                                         binary.empty() ? nullptr : &binary);
  if (job.choices.mustMatch) stopUnlessLinesMatch(job, found, searchedText(job, pattern), checked, charsets, binary);
  // Looking for lines near the fragment costs a look at every byte: only
  // where the run says what it found.
  std::optional<NearMatch> nearMatch;
  if (std::optional<std::string_view> fragment = soughtFragment(job); fragment && saysCounts(job))
    nearMatch.emplace(*fragment);

  // Two names of one file (a link to another file found, hard links): the
  // file is edited once, under the first name.
  std::map<platform::FileIdentity, std::size_t> edited;
  RecordedPaths recordedPaths;
  for (std::size_t index = 0; index < found.files.size(); ++index) {
    // Before each file is opened, not only after one is edited: a stop that
    // came during the check, or at a file skipped, touches no further file.
    stopIfInterrupted();
    const platform::FoundFile& file = found.files[index];
    const std::string shown = shownPath(found, file);
    if (!needs.editsFoundFiles) {
      announce(shown);
      ++counts.found;
      continue;
    }
    if (!binary.empty() && binary[index]) {
      sayBinarySkipped(shown);
      ++counts.skippedBinary;
      continue;
    }
    platform::EditTarget target = openWaitingForLease(
        [&] { return platform::openCheckedFoundFile(found, file, std::move(checked[index])); }, shown);
    if (!takeOpened(target, shown, announce)) continue;
    ++counts.found;
    auto [first, isNew] = edited.try_emplace(target.identity, index);
    if (!isNew) {
      write(" (the same file as " + visibleText(shownPath(found, found.files[first->second])) + ", already edited)");
      continue;
    }
    showProgress(target.extent.length > kRewriteBufferSize);
    const FileOnRecord onRecord{recordedPaths.of(file.folder, folderOf(found, file), file.name), target.identity,
                                shown};
    const FileOutcome outcome =
        processFile(job, target, shown, onRecord, charsets.empty() ? typedTexts() : textsOf(charsets[index]),
                    nearMatch ? &*nearMatch : nullptr);
    switch (outcome.edit) {
      case FileEdit::Written:
        ++counts.changed;
        break;
      case FileEdit::LeftAsItWas:
        break;
    }
    addFindings(counts, shown, outcome.findings);
    stopIfInterrupted();
  }
}

}  // namespace

void confirmSettings(const Job& job) {
  // A run alone is told yes, or is a dry run, which its preview's question
  // ends before anything is written.
  if (job.choices.yes || job.choices.batch) {
    // The Enter after the menu's 5 is what a typed answer's discard takes;
    // a run alone reads nothing.
    if (!job.choices.batch) discardOneCharacter();
    writeSummary(job);
    write("y");
    return;
  }
  bool correct = readYesOrNo([&] {
    discardOneCharacter();
    writeSummary(job);
  });
  if (!correct) stopProgram(Stop::DataIncorrect);
}

std::string buildSearchPattern(const Job& job) {
  std::string pattern(job.directory);
  pattern += "*.";
  pattern += job.fileTypes.front();
  // What is left of the initial "*.*" when nothing was typed in front of it.
  if (pattern.size() < 3) pattern = "*.*";
  return pattern;
}

void runBatch(const Job& job) {
  confirmSettings(job);
  std::string pattern = buildSearchPattern(job);
  // Rendered once for the run, for both line-end styles; every file of the
  // run is given these same strings, which lets the scratch file keep one copy.
  const InsertLines insertLines = renderInsertLines(job.insertText);
  const bool charsetsMatter = startFileCharsets(job, insertLines);
  // The chain's files are numbered in one folder: there is no telling
  // which folder of a tree they would belong in.
  if (job.method == EditMethod::CreateChain && platform::searchesTree(pattern))
    stopProgram(Stop::OpenFailed,
                "The chain makes its files in one folder, not in every folder below " + job.directory);
  if (job.choices.preview && !previewThenAsk(job, pattern, insertLines, charsetsMatter)) return;
  startRecord(job.directory, fileTypesText(job), methodName(job.method));

  RunCounts counts;
  switch (job.method) {
    case EditMethod::CreateChain:
      counts.changed = createChain(pattern, job, insertLines);
      break;
    case EditMethod::None:
    case EditMethod::InsertAtBeginning:
    case EditMethod::InsertAtEnd:
    case EditMethod::InsertIntoPlace:
    case EditMethod::InsertIntoPlaceFromFile:
    case EditMethod::InsertFromTo:
    case EditMethod::ReplaceFiles:
      editFoundFiles(job, pattern, charsetsMatter, counts);
      break;
  }
  endRecord();
  emptyScratch();
  if (saysCounts(job)) {
    write("\n\n");
    if (job.method == EditMethod::None) {
      write("No method chosen: nothing was done.\n");
    } else {
      writeCounts(job, counts, Tense::Run);
      writeFoundWarnings(job, counts, Tense::Run);
    }
  }
  if (job.choices.batch) {
    write("\nNow OK\n");
    return;
  }
  write("\nNow OK\nPress enter to exit");
  waitForKey();
}

}  // namespace vask
