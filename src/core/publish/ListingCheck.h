#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {

// What online marketplaces refuse, remove or warn about in a listing's HTML.
enum class ListingProblemKind {
  Script,          // <script> elements, on... event attributes
  Form,            // forms and their fields
  Frame,           // iframes, frames, embedded objects
  ScriptAddress,   // javascript: addresses
  OutsideStyle,    // style sheets from elsewhere (<link>, @import)
  OutsideFont,     // fonts from elsewhere (@font-face)
  LocalPicture,    // a picture on the seller's computer, not on the web
  NotHttps,        // a picture or link address that is not absolute https
  MissingAlt,      // a seller's picture without an alt text
  TooLarge,        // more characters than the marketplace takes
  SnippetTooLong,  // a phone snippet of more than kSnippetLimit characters
  SnippetMarkup,   // markup in the phone snippet other than lists and line breaks
};

// One kind of problem with how often it occurs and the text that names it.
struct ListingProblem {
  ListingProblemKind kind;
  std::size_t count = 0;
  std::string text;
};

// Checks auction HTML against the rules marketplaces apply: no active content, no
// outside style sheets or fonts, every picture and link absolute https, an alt text
// on every seller's picture, at most `sizeLimit` characters, a phone snippet that
// fits. Each kind of problem found is named once, with an example.
std::vector<ListingProblem> CheckListing(std::string_view html, std::size_t sizeLimit);

} // namespace brimfold
