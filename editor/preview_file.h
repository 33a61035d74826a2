#pragma once
// What the run's method would write into each file, told to a diff that the
// preview's report shows: a line rule's rewrite, the run's own request
// (method_rewrites.h), into an output that keeps nothing; "Insert in the
// end", "Replace files" and the chain from the pieces their own files write.
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/decoded_text.h"
#include "dialogue/job.h"
#include "editor/line_end_style.h"
#include "editor/near_match.h"
#include "editor/preview_report.h"
#include "platform/files.h"

namespace vask {

class FilePreviews {
 public:
  // charsetsMatter: as file_charset.h's startFileCharsets said, so that each
  // file is shown getting the texts the run gives it.
  FilePreviews(const Job& job, bool charsetsMatter, PreviewReport& report);

  // A found file, open as the run opens it; head: its first bytes, enough to
  // tell a UTF-16 file and a declared charset.
  void foundFile(const platform::OpenFile& file, std::string_view name, std::string_view head);

  // Each file of the chain, as it would be written over or created.
  void chain(const InsertLines& insertLines);

 private:
  // The file's lines decoded from the charset its start declares, when it
  // declares one that is not UTF-8 and the system can convert from it; the
  // mark of a UTF-16 file.
  struct Start {
    FileEncoding encoding = FileEncoding::Utf8;
    DecodedText* decoding = nullptr;
  };
  Start startOf(std::string_view head);
  const platform::OpenFile& discarding();

  const Job& job_;
  bool charsetsMatter_;
  PreviewReport& report_;
  std::optional<NearMatch> nearMatch_;
  std::string outputCharset_;  // asked for at the first file that needs it
  DecodedText decoding_;
  platform::OpenFile discarding_;
};

}  // namespace vask
