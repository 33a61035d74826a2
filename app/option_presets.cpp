/*
 * Checks option values against the limits the menus apply, then copies them into jobSettings.
 * refusedOptions runs first. For --undo and --show it allows only their own flags. Otherwise
 * refusedValues checks lengths, control bytes and formats, refusedForMethod refuses options the
 * chosen method does not take, and for --batch refusedAsIncomplete demands everything a run needs.
 * presetSettings relies on those checks having passed: it dereferences the results of methodNamed
 * and countOf without testing them.
 */
#include "app/option_presets.h"

#include <charconv>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/job_settings.h"
#include "dialogue/stops.h"
#include "dialogue/text_from_file.h"
#include "dialogue/typed_name.h"

namespace vask {
namespace {

// Bytes below 32 count, except tab; DEL and bytes of 128 and above pass, so UTF-8 text is
// accepted.
bool holdsControlBytes(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) < 32 && c != '\t') return true;
  return false;
}

// As the file type menu takes a type: a leading dot dropped.
std::vector<std::string> typesOf(std::string_view list) {
  // The result always holds at least one entry: "html,.htm" gives {"html","htm"}, "" gives {""},
  // and "a," gives {"a",""}.
  std::vector<std::string> types;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    std::string_view type =
        list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (type.starts_with('.')) type.remove_prefix(1);
    types.emplace_back(type);
    if (comma == std::string_view::npos) return types;
    start = comma + 1;
  }
}

// As the folder menu takes a folder: a pair of quotes around it dropped, and
// a separator added to a quoted one.
std::string folderOf(std::string_view typed) {
  // The same helpers as the folder menu's are used, so the length checked later is that of the
  // folder as it will be stored.
  std::string folder(withoutSurroundingQuotes(typed));
  folder += separatorForQuotedFolder(typed);
  return folder;
}

// from_chars does not take a leading '+', so it is dropped first: "+5" gives 5 and "-3" gives -3.
// "5x" is refused because parsing stops before the end, "" and "+" are refused as empty, and a
// value outside int32 is refused through the error code.
std::optional<std::int32_t> countOf(std::string_view text) {
  std::int32_t count = 0;
  if (text.starts_with('+')) text.remove_prefix(1);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return count;
}

// "begin, end, ..., chain or 1 to 7": every method by its option name, and
// their menu digits.
std::string methodOptionNames() {
  // Methods are taken as numbered 1 to kLastMethod, with none skipped, matching the "1 to 7" that
  // --method also accepts.
  const int last = static_cast<int>(kLastMethod);
  std::string names;
  for (int number = 1; number <= last; ++number)
    names += std::string(number == 1 ? "" : ", ") + std::string(methodOptionName(static_cast<EditMethod>(number)));
  return names + " or 1 to " + std::to_string(last);
}

// This always returns a status; the optional type only lets it be returned directly from the
// checks below.
std::optional<int> tooLong(std::string_view option, std::size_t maxLength) {
  return refuseUsage(std::string(option) + " is longer than the " + std::to_string(maxLength) +
                     " characters its menu takes");
}

std::optional<int> refusedValues(const GivenValues& values) {
  if (values.type) {
    const std::vector<std::string> types = typesOf(*values.type);
    for (const std::string& type : types) {
      // An empty type is refused only inside a list, so "--type ''" on its own passes as a single
      // empty type.
      if (type.empty() && types.size() > 1) return refuseUsage("--type holds an empty type: " + *values.type);
      // Every entry is held to fileType's limit, including those that go to moreFileTypes.
      if (type.size() > decltype(JobSettings::fileType)::kMaxLength)
        return tooLong("a type of --type", decltype(JobSettings::fileType)::kMaxLength);
      if (holdsControlBytes(type)) return refuseUsage("--type holds a control character");
    }
  }
  if (values.folder) {
    const std::string folder = folderOf(*values.folder);
    if (folder.size() > decltype(JobSettings::directory)::kMaxLength)
      return tooLong("--folder", decltype(JobSettings::directory)::kMaxLength);
    if (holdsControlBytes(folder)) return refuseUsage("--folder holds a control character");
    const std::size_t stars = folder.find("**");
    if (stars != std::string::npos && stars + 2 < folder.size() &&
        !(stars + 3 == folder.size() && (folder.back() == '/' || folder.back() == '\\')))
      return refuseUsage("--folder takes ** only as its last part (site/**/): " + folder);
  }
  if (values.method && !methodNamed(*values.method))
    return refuseUsage("--method takes " + methodOptionNames() + ", not " + *values.method);
  // The limit is one less than kTextCapacity, for --fragment and --text alike.
  if (values.fragment && values.fragment->size() > kTextCapacity - 1) return tooLong("--fragment", kTextCapacity - 1);
  if (values.text && values.text->size() > kTextCapacity - 1) return tooLong("--text", kTextCapacity - 1);
  // --fragment and --fragment-file cannot both get through, because refusedForMethod allows only
  // the one the method takes.
  if (values.text && values.textFile) return refuseUsage("--text and --text-file cannot be given together");
  if (values.from && values.from->size() > decltype(JobSettings::fromFragment)::kMaxLength)
    return tooLong("--from", decltype(JobSettings::fromFragment)::kMaxLength);
  if (values.to && values.to->size() > decltype(JobSettings::toFragment)::kMaxLength)
    return tooLong("--to", decltype(JobSettings::toFragment)::kMaxLength);
  if (values.chainName) {
    if (values.chainName->size() > decltype(JobSettings::chainName)::kMaxLength)
      return tooLong("--chain-name", decltype(JobSettings::chainName)::kMaxLength);
    if (holdsControlBytes(*values.chainName)) return refuseUsage("--chain-name holds a control character");
  }
  if (values.chainCount && !countOf(*values.chainCount))
    return refuseUsage("--chain-count takes a whole number from -2147483648 to 2147483647, not " + *values.chainCount);
  // File names are checked only for control bytes here; whether the file can be read is found out
  // in presetSettings.
  for (const std::optional<std::string>* name : {&values.fragmentFile, &values.textFile})
    if (*name && holdsControlBytes(**name)) return refuseUsage("a file name holds a control character");
  return std::nullopt;
}

// An option the chosen method has no use for is a mistake in a script.
std::optional<int> refusedForMethod(const GivenValues& values, EditMethod method) {
  // The checks run in order and the first one that fails is reported; when both --from and --to
  // are unused, --from is named.
  const MethodTakes takes = methodRow(method).takes;
  const std::string name(methodOptionName(method));
  auto unused = [&](std::string_view option) {
    return refuseUsage(std::string(option) + " has no use with --method " + name);
  };
  if (values.fragment && takes != MethodTakes::Fragment) return unused("--fragment");
  if (values.fragmentFile && takes != MethodTakes::FragmentFromFile) return unused("--fragment-file");
  if ((values.from || values.to) && takes != MethodTakes::FromTo) return unused(values.from ? "--from" : "--to");
  if ((values.chainName || values.chainCount) && takes != MethodTakes::Chain)
    return unused(values.chainName ? "--chain-name" : "--chain-count");
  // A chain makes files of one type only, so a list of several types is refused even when --type
  // is otherwise valid.
  if (takes == MethodTakes::Chain && values.type && typesOf(*values.type).size() > 1)
    return refuseUsage("--method chain makes files of one type, not of " + *values.type);
  return std::nullopt;
}

// A run alone must be given all it needs: nothing would ask for the rest.
std::optional<int> refusedAsIncomplete(const CommandLine& line) {
  const GivenValues& values = line.values;
  auto needs = [](std::string_view option, std::string_view why) {
    return refuseUsage("--batch needs " + std::string(option) + ": " + std::string(why));
  };
  if (!values.method) return needs("--method", "no method is chosen");
  if (!values.type) return needs("--type", "the type of the files to edit");
  if (!values.folder) return needs("--folder", "the folder of the files ('' for the current one)");
  // refusedValues has already accepted the method name, so dereferencing the result of methodNamed
  // is valid here.
  const MethodTakes takes = methodRow(*methodNamed(*values.method)).takes;
  if (takes == MethodTakes::Fragment && !values.fragment) return needs("--fragment", "the line to replace");
  if (takes == MethodTakes::FragmentFromFile && !values.fragmentFile)
    return needs("--fragment-file", "the file of the line to replace");
  if (takes == MethodTakes::FromTo && !values.from) return needs("--from", "the line the region starts at");
  if (takes == MethodTakes::FromTo && !values.to) return needs("--to", "the line the region ends before");
  if (takes == MethodTakes::Chain && !values.chainName) return needs("--chain-name", "the name of the chain's files");
  if (takes == MethodTakes::Chain && !values.chainCount)
    return needs("--chain-count", "the number of the last chain file");
  if (!values.text && !values.textFile) return needs("--text", "the text to insert (or --text-file)");
  // --preview without --yes is allowed: a batch run with --preview is a dry run and asks nothing.
  if (!line.choices.yes && !line.choices.preview)
    return needs("--yes", "nothing answers \"This information is correct (y/n)?\"");
  return std::nullopt;
}

bool anyValue(const GivenValues& v) {
  return v.type || v.folder || v.method || v.fragment || v.fragmentFile || v.from || v.to || v.chainName ||
         v.chainCount || v.text || v.textFile;
}

}  // namespace

std::optional<int> refusedOptions(const CommandLine& line) {
  const RunChoices& choices = line.choices;
  if (line.action != Action::Menus) {
    const std::string action = line.action == Action::Undo ? "--undo" : "--show";
    // A cleared honourIgnoreFiles means --no-ignore was given. --show refuses --yes, while --undo
    // takes --yes and --batch.
    if (anyValue(line.values) || choices.preview || choices.mustMatch || choices.onlyChanged || choices.editBinary ||
        !choices.honourIgnoreFiles || (line.action == Action::Show && choices.yes))
      return refuseUsage(action + " takes only " + (line.action == Action::Undo ? "--yes and --batch" : "--batch"));
    if (line.action == Action::Undo && choices.batch && !choices.yes)
      return refuseUsage("--undo --batch needs --yes: nothing answers \"Take it back (y/n)?\"");
    return std::nullopt;
  }
  // The values are checked before refusedForMethod, which dereferences methodNamed, so an unknown
  // method is refused first.
  if (std::optional<int> refused = refusedValues(line.values)) return refused;
  if (line.values.method)
    if (std::optional<int> refused = refusedForMethod(line.values, *methodNamed(*line.values.method))) return refused;
  if (choices.batch) return refusedAsIncomplete(line);
  return std::nullopt;
}

void presetSettings(const CommandLine& line) {
  const GivenValues& values = line.values;
  if (values.type) {
    std::vector<std::string> types = typesOf(*values.type);
    // front() is valid because typesOf always returns at least one entry; the rest go to
    // moreFileTypes.
    jobSettings.fileType.assign(types.front());
    jobSettings.moreFileTypes.assign(types.begin() + 1, types.end());
  }
  if (values.folder) jobSettings.directory.assign(folderOf(*values.folder));
  if (values.method) jobSettings.method = *methodNamed(*values.method);
  if (values.fragment) jobSettings.replaceFragment.assign(*values.fragment);
  if (values.from) jobSettings.fromFragment.assign(*values.from);
  if (values.to) jobSettings.toFragment.assign(*values.to);
  if (values.chainName) jobSettings.chainName.assign(*values.chainName);
  // countOf already accepted this string in refusedValues, so dereferencing it is valid.
  if (values.chainCount) jobSettings.chainCount = *countOf(*values.chainCount);
  if (values.text) jobSettings.insertText.assign(*values.text);
  // The files are read last, after every other value has been set, because reading one may stop
  // the program as the menus' "use file" does.
  if (values.textFile) takeTextFromFile(TextTarget::InsertText, *values.textFile);
  if (values.fragmentFile) takeTextFromFile(TextTarget::ReplaceFragment, *values.fragmentFile);
}

}  // namespace vask
