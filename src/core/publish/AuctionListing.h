#pragma once

#include "page/DomDocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {

// The auction HTML is pasted into pages it does not own: every style it carries
// applies inside its wrapper only, which carries this class.
inline constexpr std::string_view kListingClass = "bf-listing";

// The style sheet of the auction HTML: the page's phone rules and its readable
// thumbnail line, each rule scoped to the wrapper.
const std::string& ListingStyleMarkup();

// Marketplaces show phone buyers a short description they choose themselves unless
// the listing marks one: this snippet, of at most kSnippetLimit characters, with
// only lists, line breaks and "&nbsp;" inside.
inline constexpr std::size_t kSnippetLimit = 800;
// The snippet's text as the page suggests it: the item's title (the page's title
// text) and the first paragraph after it, one a line, shortened at a word so that
// the snippet fits.
std::string SuggestedSnippetText(const page::Document& page);
// The snippet of a text (its lines become line breaks); empty for a blank text. A
// text too long for the limit is shortened at a word.
std::string PhoneSnippetMarkup(std::string_view text);

// The characters the snippet of `text` holds, as marketplaces count them (the
// markup inside it), and whether the text was shortened to fit.
struct SnippetSize {
  std::size_t characters = 0;
  bool shortened = false;
};
SnippetSize MeasureSnippet(std::string_view text);

// The auction HTML around the page's body (already pointing into the web space):
// the wrapper with its style sheet, the snippet when not empty, and the body in
// the auction table, coloured and backed as the page's body.
std::string AuctionHtml(std::string_view body, const std::optional<std::string>& bodyColor,
                        const std::optional<std::string>& bodyBackground, std::string_view snippet);

} // namespace brimfold
