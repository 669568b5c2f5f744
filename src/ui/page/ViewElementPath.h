#pragma once

#include "page/DomDocument.h"

#include <string_view>
#include <vector>

namespace brimfold::ui {

// Elements are found again on both sides of the engine bridge by the same path:
// the index of each element among its parent's element children, from the
// document element down. The editor script computes it the same way.
using ElementPath = std::vector<int>;

ElementPath PathOf(const page::Node& element);
// The element at `path`; nothing when the path leads nowhere.
page::Node* ElementAt(const page::Document& doc, const ElementPath& path);

// Parses the engine's serialisation of a page into a document. The engine
// lower-cases attribute names; the page format's own attributes get back the
// spelling pages are written with, so text searches of the page keep working.
page::Document ParseEngineHtml(std::string_view html);

} // namespace brimfold::ui
