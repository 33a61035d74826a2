#pragma once
// How a path reaches the system: a path of its own type, made either from a
// path as the user typed it or from a name exactly as a listing gave it, so
// that a typed path never reaches a call unconverted and a listed name is
// never converted.
#include <string>
#include <string_view>
#include <utility>

namespace vask::platform {

class SystemPath {
 public:
  SystemPath() = default;  // empty: the current folder

  // In the system's spelling, as the calls take it and as messages show it.
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  explicit SystemPath(std::string text) : text_(std::move(text)) {}
  friend SystemPath toSystemPath(std::string_view typed);
  friend SystemPath inFolder(const SystemPath& folder, std::string_view listedName);
  friend SystemPath givenBySystem(std::string path);
  friend SystemPath recordedPath(std::string path);
  friend SystemPath belowFolder(const SystemPath& folder, std::string_view listedFolders);

  std::string text_;
};

// The typed path in the system's own spelling. Both '/' and '\' separate
// folders wherever a path is typed: on POSIX every '\' becomes '/'; on
// Windows every '/' becomes '\', and a path too long for the classic limit
// is made absolute under the prefix that lifts it.
SystemPath toSystemPath(std::string_view typed);

// A path as a record of a run kept it: already in the system's spelling,
// taken as it is.
SystemPath recordedPath(std::string path);

// A name exactly as a listing gave it, in a folder (a system path ending in
// its separator, or empty for the current folder): a '\' in a POSIX name
// stays part of the name.
SystemPath inFolder(const SystemPath& folder, std::string_view listedName);

// Folders below a folder, as listed names each followed by '/' (which no
// listed name holds): the system path of the last one, ending in its
// separator.
SystemPath belowFolder(const SystemPath& folder, std::string_view listedFolders);

// The path as the system reads it from anywhere: a relative path is joined to
// the current folder, so a record names its files wherever undo is started.
SystemPath absolutePath(const SystemPath& path);

}  // namespace vask::platform
