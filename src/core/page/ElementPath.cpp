/*
 * Turns an element into a list of child positions and such a list back into an element. Both
 * directions count element children alone, so texts and comments between them don't shift an
 * index.
 */
#include "page/ElementPath.h"

#include <algorithm>

namespace brimfold::page {

std::optional<ElementPath> ElementPathOf(const Node& element) {
  if (!element.IsElement()) return std::nullopt;
  ElementPath path;
  const Node* node = &element;
  while (const Node* parent = node->ParentElement()) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < parent->ChildCount() && parent->Child(i) != node; ++i)
      if (parent->Child(i)->IsElement()) ++index;
    path.push_back(index);
    node = parent;
  }
  // The top must be the document element, not a detached subtree.
  if (!node->Parent() || node->Parent()->Kind() != NodeKind::Document) return std::nullopt;
  // The steps were gathered from the element upwards, but ElementAtPath reads them from the top.
  std::reverse(path.begin(), path.end());
  return path;
}

Node* ElementAtPath(const Document& doc, const ElementPath& path) {
  Node* node = doc.DocumentElement();
  for (std::size_t step : path) {
    if (!node) return nullptr;
    Node* next = nullptr;
    std::size_t index = 0;
    for (std::size_t i = 0; i < node->ChildCount() && !next; ++i) {
      Node* child = node->Child(i);
      // The && advances `index` for elements only: with step 1 and the children text, div, p, the
      // p is taken.
      if (child->IsElement() && index++ == step) next = child;
    }
    node = next;
  }
  return node;
}

} // namespace brimfold::page
