#include "editor/batch_run.h"

#include "dialogue/console.h"
#include "dialogue/job_settings.h"
#include "editor/file_processor.h"
#include "editor/scratch.h"
#include "platform/directory.h"
#include "platform/wildcard.h"

namespace vask {
namespace {

bool usesReplaceFragment(EditMethod method) {
  return method == EditMethod::InsertIntoPlace || method == EditMethod::InsertIntoPlaceFromFile;
}

void writeSummary() {
  write("\n\nYou've enter...\nDirectory: ");
  write(jobSettings.directory.view());
  write("\nFiletype: ");
  write(jobSettings.fileType.view());
  if (usesReplaceFragment(jobSettings.method)) {
    write("\nText to delete: ");
    write(jobSettings.replaceFragment.view());
  }
  if (jobSettings.method == EditMethod::InsertFromTo) {
    write("\nText to delete: ");
    write(jobSettings.fromFragment.view());
    write(" <---> ");
    write(jobSettings.toFragment.view());
  }
  write("\nText to insert: ");
  write(jobSettings.insertText.view());
  write("\nThis information is correct (y/n)? ");
}

}  // namespace

void confirmSettings() {
  for (;;) {
    discardOneCharacter();
    writeSummary();
    char answer = readCharacter();
    if (answer == 'y' || answer == 'Y') return;
    if (answer == 'n' || answer == 'N') stopProgram("\nData incorrect. Program terminated.", kStatusOk);
  }
}

std::string buildSearchPattern() {
  std::string pattern(jobSettings.directory.view());
  pattern += "*.";
  pattern += jobSettings.fileType.view();
  // What is left of the initial "*.*" when nothing was typed in front of it.
  if (pattern.size() < 3) pattern = "*.*";
  return pattern;
}

void runBatch() {
  confirmSettings();
  std::string pattern = buildSearchPattern();
  prepareInsertText();

  if (jobSettings.method == EditMethod::CreateChain) {
    processFile(pattern);
  } else {
    platform::SearchResult found = platform::findMatchingFiles(pattern);
    if (!found.folderOpened) {
      std::string folder = platform::splitSearchPattern(pattern).folder;
      write("\nCannot read folder " + (folder.empty() ? std::string(".") : folder) + ": " + found.error);
    }
    for (std::string& path : found.paths) {
      jobSettings.workPath = path;
      write("\nWorking on ");
      write(jobSettings.workPath);
      showNow();
      processFile(path);
      stopIfInterrupted();
    }
  }
  emptyScratch();
  write("\nNow OK\nPress enter to exit");
  waitForKey();
}

}  // namespace vask
