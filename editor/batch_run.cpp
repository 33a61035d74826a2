#include "editor/batch_run.h"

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
#include "editor/file_walk.h"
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
  const MethodTakes takes = methodRow(job.method).takes;
  switch (takes) {
    case MethodTakes::Fragment:
    case MethodTakes::FragmentFromFile:
      write("\nText to delete: ");
      write(job.replaceFragment);
      break;
    case MethodTakes::FromTo:
      write("\nText to delete: ");
      write(job.fromFragment);
      write(" <---> ");
      write(job.toFragment);
      break;
    case MethodTakes::Nothing:
    case MethodTakes::Chain:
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

// The run's turn of each file: opened as the check left it, edited by the
// method, counted.
class RunTurns final : public FileTurns {
 public:
  RunTurns(const Job& job, platform::SearchResult& found, std::vector<platform::OpenFile>& checked,
           const std::vector<FileCharset>& charsets, const std::vector<bool>& binary, NearMatch* nearMatch,
           RunCounts& counts)
      : job_(job),
        found_(found),
        checked_(checked),
        charsets_(charsets),
        binary_(binary),
        nearMatch_(nearMatch),
        counts_(counts) {}

  std::optional<platform::EditTarget> open(std::size_t index, std::string_view shown) override {
    if (!binary_.empty() && binary_[index]) return std::nullopt;
    const platform::FoundFile& file = found_.files[index];
    return openWaitingForLease([&] { return platform::openCheckedFoundFile(found_, file, std::move(checked_[index])); },
                               shown);
  }

  void take(std::size_t index, platform::EditTarget& target, std::string_view shown) override {
    const platform::FoundFile& file = found_.files[index];
    showProgress(target.extent.length > kRewriteBufferSize);
    const FileOnRecord onRecord{recordedPaths_.of(file.folder, folderOf(found_, file), file.name), target.identity,
                                shown};
    const FileOutcome outcome = processFile(job_, target, shown, onRecord,
                                            charsets_.empty() ? typedTexts() : textsOf(charsets_[index]), nearMatch_);
    switch (outcome.edit) {
      case FileEdit::Written:
        ++counts_.changed;
        break;
      case FileEdit::LeftAsItWas:
        break;
    }
    addFindings(counts_, shown, outcome.findings);
    stopIfInterrupted();
  }

 private:
  const Job& job_;
  platform::SearchResult& found_;
  std::vector<platform::OpenFile>& checked_;
  const std::vector<FileCharset>& charsets_;
  const std::vector<bool>& binary_;
  NearMatch* nearMatch_;
  RunCounts& counts_;
  RecordedPaths recordedPaths_;
};

void editFoundFiles(const Job& job, const std::string& pattern, bool charsetsMatter, RunCounts& counts) {
  platform::SearchResult found = findFilesOrStop(pattern, job);
  addLeftOut(counts, found, Tense::Run);
  if (job.choices.mustMatch) stopUnlessFilesFound(found, searchedText(job, pattern));
  const MethodNeeds& needs = needsOf(job.method);
  const bool opensFiles = editsFoundFiles(methodRow(job.method).rewrite);
  if (needs.scratch) prepareScratch();
  std::vector<platform::OpenFile> checked;
  // One byte a file, and only when a text is more than ASCII.
  std::vector<FileCharset> charsets(charsetsMatter && opensFiles ? found.files.size() : 0, kAsTyped);
  // One bit a file, unless binary files are edited like any other.
  std::vector<bool> binary(opensFiles && !job.choices.editBinary ? found.files.size() : 0);
  if (opensFiles)
    checked = checkEveryFileCanBeWritten(found, needs.keepsEncoding, charsets.empty() ? nullptr : &charsets,
                                         binary.empty() ? nullptr : &binary);
  if (job.choices.mustMatch) stopUnlessLinesMatch(job, found, searchedText(job, pattern), checked, charsets, binary);
  // Looking for lines near the fragment costs a look at every byte: only
  // where the run says what it found.
  std::optional<NearMatch> nearMatch;
  if (std::optional<std::string_view> fragment = soughtFragment(job); fragment && saysCounts(job))
    nearMatch.emplace(*fragment);
  RunTurns turns(job, found, checked, charsets, binary, nearMatch ? &*nearMatch : nullptr, counts);
  walkFoundFiles(found, opensFiles, ", already edited", turns, counts);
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
  const bool chain = methodRow(job.method).rewrite == MethodRewrite::ChainFiles;
  // The chain's files are numbered in one folder: there is no telling
  // which folder of a tree they would belong in.
  if (chain && platform::searchesTree(pattern)) stopProgram(Stop::OpenFailed, chainInOneFolderLine(job.directory));
  if (job.choices.preview && !previewThenAsk(job, pattern, insertLines, charsetsMatter)) return;
  startRecord(job.directory, fileTypesText(job), methodName(job.method));

  RunCounts counts;
  if (chain) {
    counts.changed = createChain(pattern, job, insertLines);
  } else {
    editFoundFiles(job, pattern, charsetsMatter, counts);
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
