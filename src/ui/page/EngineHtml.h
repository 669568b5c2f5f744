#pragma once

#include "page/DomDocument.h"
#include "page/ElementPath.h"

#include <string_view>
#include <vector>

namespace brimfold::ui {

// Elements are found again on both sides of the engine bridge by the same path
// (the editor script computes it as the core does).
using page::ElementPath;

// The path of an element of the document; empty for anything else.
inline ElementPath PathOf(const page::Node& element) { return page::ElementPathOf(element).value_or(ElementPath{}); }

// Parses the engine's serialisation of a page into a document. The engine
// lower-cases attribute names; the page format's own attributes get back the
// spelling pages are written with, so text searches of the page keep working.
page::Document ParseEngineHtml(std::string_view html);

} // namespace brimfold::ui
