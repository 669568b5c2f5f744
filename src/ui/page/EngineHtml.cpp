/*
 * Turns the engine's HTML text into a document, then walks its nodes and gives the page format's
 * own attributes their upper-case spelling back.
 */
#include "page/EngineHtml.h"

#include "base/AsciiCase.h"

#include <array>
#include <string>

namespace brimfold::ui {

namespace {

constexpr std::array<std::string_view, 7> kVocabulary = {"BFID", "BFSQ", "BFSI", "BFW", "BFH", "BFL", "BFAL"};

void RestoreVocabularySpelling(page::Node& element) {
  bool renamed = false;
  std::vector<page::Attribute> attributes = element.Attributes();
  for (page::Attribute& attribute : attributes)
    for (std::string_view name : kVocabulary)
      if (attribute.name != name && EqualsIgnoringCase(attribute.name, name)) {
        attribute.name = std::string(name);
        renamed = true;
      }
  // An element with nothing to rename keeps its attributes untouched.
  if (!renamed)
    return;
  for (const page::Attribute& attribute : attributes)
    element.RemoveAttribute(attribute.name);
  // The whole list is put back in its earlier sequence, not just the renamed entries.
  for (page::Attribute& attribute : attributes)
    element.SetAttribute(attribute.name, std::move(attribute.value));
}

} // namespace

page::Document ParseEngineHtml(std::string_view html) {
  page::Document doc = page::Document::Parse(html);
  page::WalkTree(doc.Root(), [](page::Node& node) {
    if (node.IsElement())
      RestoreVocabularySpelling(node);
    return true;
  });
  return doc;
}

} // namespace brimfold::ui
