#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "images/ImageManager.h"
#include "page/ElementPath.h"
#include "page/HtmlPage.h"
#include "base/Progress.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::tools {

inline constexpr const char* kConverterTitle = "Make a template from this page";

// One sequence the converter will write a block file for: made either from a
// snippet (its HTML) or from an element of the page (found again by its path).
struct SequenceRecord {
  std::string name;
  std::string html;
  std::optional<page::ElementPath> element;
  std::string elementTag; // the element's tag when the path was taken, to tell a stale path
  bool internal = false;    // "BFSI" rather than "BFSQ"
  bool placeholder = false; // its picture is a "PH" inside an "FX" element
};

// The template converter: turns an ordinary page into a template of the page
// format by replacing pictures with placeholder tables, marking sequences,
// locking cells and saving the page with one layout block file per sequence.
// The dialog forwards its buttons here with the page view's current selection;
// every question and message goes through the prompter, long steps through
// the progress display.
//
// Sequences are named after the page with "_" and their number (a layout name
// ends in "_" and the number), the repeatable ones numbered from 1 in the order
// they are made so that the template's blocks follow one another; the name is
// made free of the block files other templates have. The template goes beside
// the user's page with a picture folder of its own, its block files into the
// user's block folder, and it is listed among the user's made templates.
class JHTMLConvert {
public:
  // The three kinds of the "Replace Images with..." menu, by their command ids.
  enum class Snippet { BasicTable = 2284, RepeatSpaceAtBottom = 2285, RepeatFitToWidth = 2286 };
  static const char* SnippetLabel(Snippet kind);

  JHTMLConvert(const JSettings& settings, JImageManager& images, Prompter& prompter, Progress& progress);

  // The page worked on (none when the page view is gone) and the user's file it
  // stands for, beside which the template is saved: the page's own file unless
  // given (the page view may show a working copy of it); empty for a page never saved.
  void SetPage(page::JHtmlPage* page);
  void SetPage(page::JHtmlPage* page, std::filesystem::path pageFile);

  // "Set Default Font": the body takes the font of the FONT around the text selection.
  bool SetDefaultFont(const page::PageSelection& selection);
  // "Convert w/h to pixels": percentage sizes of tables and cells become their rendered pixels.
  bool ConvertToPixels(page::LayoutProbe& probe);
  // "Replace Images with...": every selected picture becomes the snippet; the
  // two repeat kinds add a sequence. False when no picture is selected.
  bool ReplaceImages(Snippet kind, const page::PageSelection& selection, page::LayoutProbe& probe);
  // "Lock Selected Cell".
  bool LockSelectedCell(const page::PageSelection& selection);
  // "Define zero sequence": marks the chosen element with sequence 0, adds no record.
  bool DefineZeroSequence(const page::PageSelection& selection);
  // "Define Sequence": a repeatable sequence around the selected picture.
  bool DefineSequence(const page::PageSelection& selection);
  // "Define Internal Sequence": the selected picture's table, named in its cell.
  bool DefineInternalSequence(const page::PageSelection& selection);
  // "Define Sequence same as Selected": `listIndex` is the list's selected entry.
  bool DefineSameAsSelected(std::optional<std::size_t> listIndex, const page::PageSelection& selection);
  // "Reset sequence".
  void Reset();
  // "Save template": the block files and the converted page beside the page;
  // returns the converted page's path when it was written. Resets in any case.
  std::optional<std::filesystem::path> SaveTemplate();
  // Told when the page has no file of the user's to save the template beside.
  static constexpr const char* kSaveThePageFirst =
      "Error: Please save this page first. Its template is saved beside it.";

  // The records in list order; the list box shows their names.
  const std::vector<SequenceRecord>& Records() const { return m_records; }
  std::vector<std::string> SequenceNames() const;
  const std::string& SavePath() const { return m_savePath; }

  // Where "Save template" writes a page: "_Converted" before the extension.
  static std::filesystem::path ConvertedPath(const std::filesystem::path& pagePath);
  // The pictures a block's HTML refers to, as its support files: its ".png" and
  // then its ".jpg" references, each file name once, the shared placeholder
  // pictures left out.
  static std::vector<std::string> SupportReferences(std::string_view html);
  // A block file's text: the block, the marker of the next layout (none for
  // none) and the list of its support files (left out when there are none).
  static std::string BlockFileText(std::string_view html, const std::optional<std::string>& nextLayout,
                                   const std::vector<std::string>& supportFiles);
  // The first line of the block files written for the template at `templatePath`.
  static std::string OwnerLine(const std::filesystem::path& templatePath);

private:
  enum class Chosen { OuterRow, Table, Row };
  // The page's name made fit for a sequence name and free of other templates'
  // block files; chosen once for the records of one template.
  const std::string& Prefix();
  bool PrefixTaken(const std::string& prefix) const;
  std::string NextName();
  // Asks the two expansion questions; nothing (after the message) without a row.
  page::Node* ChooseSequenceElement(const page::PageSelection& selection, Chosen& how);
  void AddRecord(std::string name, std::string html, page::Node* element, bool internal, bool placeholder);
  // The record's element in the page as it is now.
  page::Node* RecordElement(const SequenceRecord& record) const;
  // False when a block file could not be written (the others are still written).
  bool WriteBlockFiles(const std::filesystem::path& templatePath);
  // The support files of a block, copied into the user's block folder; the list's lines.
  std::vector<std::string> CopySupportFiles(std::string_view html, const std::filesystem::path& blockFolder);
  // The template page with its picture folder; false when either could not be written.
  bool WriteTemplatePage(const std::filesystem::path& templatePath, const std::string& firstSequence,
                         int repeatable);
  // The file a picture of the page (its address as a local path) stands for.
  std::filesystem::path PictureFile(const std::string& path) const;
  // Puts the placeholder picture into the page's picture folder; its file name.
  std::string PlaceholderInPageFolder();
  bool AskYes(const std::string& text);
  void Error(const std::string& text);

  const JSettings& m_settings;
  JImageManager& m_images;
  Prompter& m_prompter;
  Progress& m_progress;
  page::JHtmlPage* m_page = nullptr;
  std::filesystem::path m_pageFile;
  std::vector<SequenceRecord> m_records;
  std::string m_prefix;
  std::string m_savePath;
};

} // namespace brimfold::tools
