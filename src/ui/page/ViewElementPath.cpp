/*
 * Converts between DOM elements and index paths, and parses the engine's HTML into a document
 * whose format attributes have their usual spelling. PathOf climbs from an element to the document
 * element, while ElementAt descends by the same numbering. Both count through ElementChildren, so
 * text and comments between elements never shift an index.
 */
#include "page/ViewElementPath.h"

#include "app/AsciiCase.h"

#include <array>
#include <string>

namespace brimfold::ui {

namespace {

std::vector<page::Node*> ElementChildren(const page::Node& parent) {
  std::vector<page::Node*> out;
  for (std::size_t i = 0; i < parent.ChildCount(); ++i)
    if (parent.Child(i)->IsElement())
      out.push_back(parent.Child(i));
  return out;
}

constexpr std::array<std::string_view, 6> kVocabulary = {"BFID", "BFSQ", "BFSI", "BFW", "BFH", "BFL"};

void RestoreVocabularySpelling(page::Node& element) {
  bool renamed = false;
  std::vector<page::Attribute> attributes = element.Attributes();
  for (page::Attribute& attribute : attributes)
    for (std::string_view name : kVocabulary)
      if (attribute.name != name && EqualsIgnoringCase(attribute.name, name)) {
        attribute.name = std::string(name);
        renamed = true;
      }
  if (!renamed)
    return;
  for (const page::Attribute& attribute : attributes)
    element.RemoveAttribute(attribute.name);
  for (page::Attribute& attribute : attributes)
    element.SetAttribute(attribute.name, std::move(attribute.value));
}

} // namespace

// In a page of head and body, the third element inside body has the path {1, 2}. The document
// element itself has the empty path.
ElementPath PathOf(const page::Node& element) {
  ElementPath path;
  const page::Node* node = &element;
  while (node->Parent() && node->Parent()->IsElement()) {
    const std::vector<page::Node*> siblings = ElementChildren(*node->Parent());
    int index = 0;
    while (siblings[static_cast<std::size_t>(index)] != node)
      ++index;
    // The climb meets the deepest index first, so each later one goes in front.
    path.insert(path.begin(), index);
    node = node->Parent();
  }
  return path;
}

page::Node* ElementAt(const page::Document& doc, const ElementPath& path) {
  page::Node* node = doc.DocumentElement();
  for (int index : path) {
    // A page without a document element gives null here, as an index out of range does below.
    if (!node || index < 0)
      return nullptr;
    const std::vector<page::Node*> children = ElementChildren(*node);
    if (static_cast<std::size_t>(index) >= children.size())
      return nullptr;
    node = children[static_cast<std::size_t>(index)];
  }
  return node;
}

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
