/*
 * Turns the text of a dictionary list file into menu entries and derives the path of the user
 * dictionary. ReadDictionaryList loads the file and passes its text and parent folder to
 * ParseDictionaryList, which does the line-by-line work. A read failure is reported to the user
 * and yields nothing, whereas a readable file without usable lines yields an empty list.
 */
#include "tools/DictionaryList.h"

#include "base/FileIo.h"
#include "page/MarkupText.h"

namespace brimfold::tools {
namespace {

constexpr std::string_view kFolderToken = "%SPELL_DICT_PATH%";

std::string_view TrimTrailingSpace(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n' || text.back() == '\f' || text.back() == '\v')) {
    text.remove_suffix(1);
  }
  return text;
}

} // namespace

DictionaryList ParseDictionaryList(std::string_view text, const std::filesystem::path& folder,
                                   const std::optional<std::string>& defaultName) {
  DictionaryList list;
  list.folder = folder;
  const std::string folderText = folder.string();
  bool foundDefault = false;
  while (!text.empty() && list.entries.size() < DictionaryList::kMaxEntries) {
    const std::size_t lineEnd = text.find('\n');
    const std::string_view line = text.substr(0, lineEnd);
    // A last line without a newline consumes the rest; npos + 1 would wrap to 0 and the loop would
    // never end.
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    const std::size_t star = line.find('*');
    if (star == std::string_view::npos) continue;
    DictEntry entry{std::string(line.substr(0, star)), {}};
    std::string path(line.substr(star + 1));
    page::ReplaceAll(path, kFolderToken, folderText);
    // Trimming also drops the "\r" of CRLF files: in folder "/d",
    // "English*%SPELL_DICT_PATH%/en.dic\r" gives the path "/d/en.dic". The name is not trimmed, so
    // spaces before the "*" count when it is compared.
    entry.path = std::string(TrimTrailingSpace(path));
    // Among entries with the same name the first one becomes current.
    if (!foundDefault && defaultName && entry.name == *defaultName) {
      list.current = list.entries.size();
      foundDefault = true;
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

std::optional<DictionaryList> ReadDictionaryList(const std::filesystem::path& listFile,
                                                 const std::optional<std::string>& defaultName,
                                                 Prompter& prompter) {
  const std::optional<std::string> text = ReadWholeFile(listFile);
  if (!text) {
    prompter.Message("Error: Unable to open default dictionary list file : \n " + listFile.string(),
                     MessageIcon::Error);
    return std::nullopt;
  }
  return ParseDictionaryList(*text, listFile.parent_path(), defaultName);
}

std::filesystem::path UserDictionaryPath(const std::filesystem::path& listFolder) {
  return listFolder / "userdic.tlx";
}

} // namespace brimfold::tools
