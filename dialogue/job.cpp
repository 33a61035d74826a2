/*
 * Copies the process-wide settings and the command line's run choices into a Job of plain strings,
 * so a run reads one set of values. fileTypesText joins its file types for the summary and the
 * record.
 */
#include "dialogue/job.h"

namespace vask {

Job jobOf(const JobSettings& settings, const RunChoices& choices) {
  Job job;
  job.method = settings.method;
  job.directory = settings.directory.view();
  // The menu's single file type is always added first, so fileTypes is never empty; types from a
  // list given as an option follow it in their order.
  job.fileTypes.emplace_back(settings.fileType.view());
  for (const std::string& type : settings.moreFileTypes) job.fileTypes.push_back(type);
  job.insertText = settings.insertText.view();
  job.replaceFragment = settings.replaceFragment.view();
  job.fromFragment = settings.fromFragment.view();
  job.toFragment = settings.toFragment.view();
  job.chainName = settings.chainName.view();
  job.chainCount = settings.chainCount;
  job.choices = choices;
  return job;
}

std::string fileTypesText(const Job& job) {
  std::string text;
  for (const std::string& type : job.fileTypes) {
    // A comma goes only between types: {"html", "htm"} gives "html,htm", and one type gives just
    // that type.
    if (!text.empty()) text += ',';
    text += type;
  }
  return text;
}

}  // namespace vask
