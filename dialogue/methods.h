#pragma once
// The methods, one row each: what the method menu and --method call it, what
// it takes beside the text, what it does to files (and so what its entry in
// the record holds) and what the run and its preview count of it. Whatever
// treats methods apart reads its row: the menus, the options and their
// checks, the command form, the summary, the run, the preview, the charsets,
// and the method line of the record that --undo and --show name. The
// rewrites each kind of row calls are editor/method_rewrites.h's.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vask {

enum class EditMethod : std::int32_t {
  None = 0,
  InsertAtBeginning = 1,
  InsertAtEnd = 2,
  InsertIntoPlace = 3,
  InsertIntoPlaceFromFile = 4,
  InsertFromTo = 5,
  ReplaceFiles = 6,
  CreateChain = 7,
};
// The method menu lists them from 1 to this one, by their numbers.
inline constexpr EditMethod kLastMethod = EditMethod::CreateChain;

// What a method asks for beside the text to insert, at its menu and as options.
enum class MethodTakes : std::uint8_t {
  Nothing,
  Fragment,          // the line to replace, typed (--fragment)
  FragmentFromFile,  // the line to replace, read from a file (--fragment-file)
  FromTo,            // the lines a region starts at and ends before (--from, --to)
  Chain,             // the chain's name and its last number (--chain-name, --chain-count)
};

// What a method does, and what its entry in the record then holds.
enum class MethodRewrite : std::uint8_t {
  Nothing,     // the files found are named, none is opened; no entry
  FirstLine,   // the text before the first line; the entry: the rewrite's script
  EqualLines,  // each line equal to the fragment replaced by the text; the script
  Region,      // each region from "from" to before "to" replaced by the text; the script
  Append,      // the text and the marker after the old end; the old length and the pieces appended
  WholeFile,   // the text and the marker in place of the old content; the old content whole
  ChainFiles,  // new numbered files holding the text; each file created
};

// What the run and its preview count beside the files.
enum class MethodCounts : std::uint8_t {
  Files,            // "Files found", "Files changed"
  LinesReplaced,    // and "Lines replaced"
  RegionsReplaced,  // and "Regions replaced"
  ChainFiles,       // "Chain files" in place of the files found
};

struct MethodRow {
  EditMethod method;
  std::string_view menuName;    // "Insert in the beginning": the menu, and the record keeps it
  std::string_view optionName;  // "begin": --method, the command form
  MethodTakes takes;
  MethodRewrite rewrite;
  MethodCounts counts;
};

const MethodRow& methodRow(EditMethod method);

// The method's name as the method menu lists it; empty for None.
inline std::string_view methodName(EditMethod method) { return methodRow(method).menuName; }

// The method's name as --method takes it; empty for None.
inline std::string_view methodOptionName(EditMethod method) { return methodRow(method).optionName; }

// The method --method names, by its option name or its menu digit.
std::optional<EditMethod> methodNamed(std::string_view name);

// The fragment a method compares lines with is typed or read from a file.
inline bool takesFragment(MethodTakes takes) {
  return takes == MethodTakes::Fragment || takes == MethodTakes::FragmentFromFile;
}

// Whether the method opens and writes the files the search finds.
inline bool editsFoundFiles(MethodRewrite rewrite) {
  return rewrite != MethodRewrite::Nothing && rewrite != MethodRewrite::ChainFiles;
}

}  // namespace vask
