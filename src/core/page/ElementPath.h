#pragma once

#include "page/DomDocument.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace brimfold::page {

// Where an element sits, as the index among its parent's element children at
// every level from the document element down (the document element itself is
// the empty path). The page view re-parses the page between operations, so a
// Node* does not outlive one operation; a path finds the element again in the
// new tree as long as nothing before it changed shape.
using ElementPath = std::vector<std::size_t>;

// Nothing when the node is not an element inside the document element.
std::optional<ElementPath> ElementPathOf(const Node& element);
// The element at `path`; nothing when the tree no longer has it.
Node* ElementAtPath(const Document& doc, const ElementPath& path);

} // namespace brimfold::page
