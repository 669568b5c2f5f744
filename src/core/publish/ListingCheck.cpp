/*
 * Parses auction HTML and walks its elements once, collecting what marketplaces object to.
 * CheckListing sends tags, attributes and CSS text to a Checker, whose methods sort addresses and
 * styles into kinds and pass them to Note. Note keeps one Found per kind in a map, so repeated
 * problems only raise a count. After the walk the map is turned into texts, in the order in which
 * the kinds are declared. One element can add to several kinds: an input with an onclick attribute
 * counts as Form and as Script.
 */
#include "publish/ListingCheck.h"

#include "base/AsciiCase.h"
#include "page/DomDocument.h"
#include "page/DomWriter.h"
#include "page/PageFormat.h"
#include "page/PlainText.h"
#include "publish/AuctionListing.h"

#include <map>

namespace brimfold {

namespace {

using Kind = ListingProblemKind;

// The tally for one kind. For the two length problems the example holds the measured number of
// characters, not a piece of the page.
struct Found {
  std::size_t count = 0;
  std::string example;
};

// Text made of blanks alone must return early, as substr would throw at npos. For "  a.jpg " the
// first kept character is at 2 and the last at 6, which gives a length of 5.
std::string Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n\f");
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n\f") + 1 - begin));
}

// The scheme is compared after blanks and control characters are dropped and letters are lowered,
// so "Java Script:x" is recognised as "javascript:x".
bool IsScriptAddress(std::string_view address) {
  // Browsers ignore blanks and control characters inside the scheme.
  std::string squeezed;
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
  // dropped as if they were control characters.
  for (char c : address)
    if (static_cast<unsigned char>(c) > ' ') squeezed += LowerAscii(c);
  return squeezed.starts_with("javascript:") || squeezed.starts_with("vbscript:");
}

// The addresses of url(...) in CSS text.
std::vector<std::string> CssAddresses(std::string_view css) {
  std::vector<std::string> addresses;
  // The search runs in the lowered copy to find "URL(" too, but the address is cut from the
  // original text, so its case survives. This relies on both texts having the same length.
  std::string lower = ToLowerAscii(css);
  for (std::size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
    const std::size_t close = css.find(')', at);
    // A url( without a closing bracket ends the scan; the addresses found before it are kept.
    if (close == std::string_view::npos) break;
    std::string address = Trimmed(css.substr(at + 4, close - at - 4));
    if (address.size() >= 2 && (address.front() == '"' || address.front() == '\'')) address = address.substr(1, address.size() - 2);
    addresses.push_back(address);
  }
  return addresses;
}

std::vector<std::string> SrcsetAddresses(std::string_view srcset) {
  std::vector<std::string> addresses;
  while (!srcset.empty()) {
    const std::size_t comma = srcset.find(',');
    std::string candidate = Trimmed(srcset.substr(0, comma));
    srcset.remove_prefix(comma == std::string_view::npos ? srcset.size() : comma + 1);
    if (!candidate.empty()) addresses.push_back(candidate.substr(0, candidate.find_first_of(" \t\n")));
  }
  return addresses;
}

// Notes each kind of problem once, with how often it occurs and its first example.
struct Checker {
  // The map creates a Found with count 0 at the first note of a kind, so only that first call
  // stores its example.
  void Note(Kind kind, std::string example) {
    Found& seen = found[kind];
    if (seen.count++ == 0) seen.example = std::move(example);
  }

  // A picture (or background) address: on the web over https, never on this computer.
  void Picture(std::string_view raw) {
    const std::string address = Trimmed(raw);
    // Script addresses are left out here because CheckListing already counts such attribute values
    // as ScriptAddress.
    if (address.empty() || IsScriptAddress(address) || StartsWithIgnoringCase(address, "https://")) return;
    // "//host/..." is on the web, without saying how; anything else without a scheme is a file.
    const std::size_t colon = address.find(':');
    const bool schemeless = colon == std::string::npos || colon > address.find('/');
    if (StartsWithIgnoringCase(address, "file:") || (schemeless && !address.starts_with("//")))
      Note(Kind::LocalPicture, address);
    else
      Note(Kind::NotHttps, address);
  }

  // A link address: absolute https, or a place in the listing itself.
  void Link(std::string_view raw) {
    const std::string address = Trimmed(raw);
    if (address.empty() || address.front() == '#' || IsScriptAddress(address) ||
        StartsWithIgnoringCase(address, "https://"))
      return;
    // Relative links such as "page2.htm" end here, and so do other schemes such as "mailto:".
    Note(Kind::NotHttps, address);
  }

  // Used both for the text of style elements and for style attributes. Addresses in url(...) are
  // judged as pictures, whatever the CSS rule uses them for.
  void Style(std::string_view css) {
    const std::string lower = ToLowerAscii(css);
    if (lower.find("@import") != std::string::npos) Note(Kind::OutsideStyle, "@import");
    if (lower.find("@font-face") != std::string::npos) Note(Kind::OutsideFont, "@font-face");
    for (const std::string& address : CssAddresses(css)) Picture(address);
  }

  // Looks below a Product element for spans whose property is exactly "description". The length is
  // taken from the inner HTML, so the tags in it count too, and a length equal to kSnippetLimit
  // still passes.
  void Snippet(const page::Node& snippet) {
    page::WalkTree(snippet, [&](const page::Node& n) {
      if (!n.IsTag("span") || n.GetAttribute("property") != "description") return true;
      const std::size_t length = page::CharacterCount(page::InnerHtml(n));
      if (length > kSnippetLimit) Note(Kind::SnippetTooLong, std::to_string(length));
      page::WalkTree(n, [&](const page::Node& inside) {
        // The comparison of addresses keeps the span itself from being reported as markup inside
        // its own snippet.
        if (&inside != &n && inside.IsElement() && !inside.IsTag("ul") && !inside.IsTag("ol") &&
            !inside.IsTag("li") && !inside.IsTag("br"))
          Note(Kind::SnippetMarkup, "<" + inside.TagName() + ">");
        return true;
      });
      return false;
    });
  }

  std::map<Kind, Found> found;
};

bool IsOneOf(std::string_view tag, std::initializer_list<std::string_view> tags) {
  for (std::string_view t : tags)
    if (tag == t) return true;
  return false;
}

// A single find reads ": <script>", three finds read " (3), e.g. <script>".
std::string Example(const Found& found) {
  return found.count == 1 ? ": " + found.example : " (" + std::to_string(found.count) + "), e.g. " + found.example;
}

std::string ProblemText(Kind kind, const Found& found, std::size_t sizeLimit) {
  switch (kind) {
  case Kind::Script:
    return "Script: marketplaces remove scripts and event attributes or refuse the listing" + Example(found);
  case Kind::Form: return "Form: forms and their fields are not allowed" + Example(found);
  case Kind::Frame: return "Frame: frames and embedded objects are not allowed" + Example(found);
  case Kind::ScriptAddress: return "javascript: address: addresses may not run scripts" + Example(found);
  case Kind::OutsideStyle:
    return "Outside style sheet: the listing may not load styles from elsewhere" + Example(found);
  case Kind::OutsideFont: return "Outside font: the listing may not load fonts" + Example(found);
  case Kind::LocalPicture:
    return "Local picture: buyers cannot see a picture on this computer; publish the page first" + Example(found);
  case Kind::NotHttps:
    return "Not https: marketplaces accept only absolute https addresses for pictures and links" + Example(found);
  case Kind::MissingAlt:
    return "No alt text: a picture has no description for buyers who cannot see it (set one in the Modify "
           "dialog)" + Example(found);
  // The two length texts build the number into the sentence and skip Example, which would present
  // it as a sample from the page.
  case Kind::TooLarge:
    return "Too large: " + found.example + " characters, more than the " + std::to_string(sizeLimit) +
           " the ListingSizeLimit setting allows";
  case Kind::SnippetTooLong:
    return "Phone snippet too long: " + found.example + " characters, marketplaces take at most " +
           std::to_string(kSnippetLimit);
  case Kind::SnippetMarkup:
    return "Phone snippet markup: only lists, line breaks and &nbsp; may stand in it" + Example(found);
  }
  // Reached only by a value without a case above. A new ListingProblemKind needs its own case, or
  // its problem is listed with an empty text.
  return {};
}

} // namespace

std::vector<ListingProblem> CheckListing(std::string_view html, std::size_t sizeLimit) {
  const page::Document doc = page::Document::Parse(html);
  Checker check;
  for (const page::Node* element : doc.AllElements()) {
    const std::string& tag = element->TagName();
    if (tag == "script") check.Note(Kind::Script, "<script>");
    if (IsOneOf(tag, {"form", "input", "button", "select", "textarea"})) check.Note(Kind::Form, "<" + tag + ">");
    if (IsOneOf(tag, {"iframe", "frame", "frameset", "object", "embed", "applet"}))
      check.Note(Kind::Frame, "<" + tag + ">");
    if (tag == "link") check.Note(Kind::OutsideStyle, "<link href=\"" + element->GetAttribute("href").value_or("") + "\">");
    if (tag == "style") check.Style(page::InnerHtml(*element));
    // The type is searched as a part of the value, so a prefixed or combined one such as
    // "schema:Product" matches too.
    if (element->GetAttribute("typeof").value_or("").find("Product") != std::string::npos)
      check.Snippet(*element);
    for (const page::Attribute& attribute : element->Attributes()) {
      const std::string name = ToLowerAscii(attribute.name);
      if (name.starts_with("on")) check.Note(Kind::Script, attribute.name + "=\"…\"");
      if (IsScriptAddress(attribute.value)) check.Note(Kind::ScriptAddress, attribute.value);
      if (name == "style") check.Style(attribute.value);
      if (name == "href" && IsOneOf(tag, {"a", "area"})) check.Link(attribute.value);
      // A script's src is not a picture address, and the element has already been noted as Script.
      if ((name == "src" && tag != "script") || name == "background" || name == "poster") check.Picture(attribute.value);
      if (name == "srcset")
        for (const std::string& address : SrcsetAddresses(attribute.value)) check.Picture(address);
    }
    // An alt text of blanks counts as missing, since it is collapsed before the test. Pictures
    // without "UI" in their BFID are not asked for one.
    if (tag == "img" && page::HasBFIDContaining(*element, "UI") &&
        page::CollapseBlanks(element->GetAttribute("alt").value_or("")).empty()) {
      const std::string src = element->GetAttribute("src").value_or("");
      // Shows the file name alone: "pics/a.jpg" gives "a.jpg". Without a slash, npos + 1 wraps to
      // 0 and the whole src is shown.
      check.Note(Kind::MissingAlt, src.substr(src.find_last_of('/') + 1));
    }
  }
  // Counts the characters of the HTML as passed in, not of the parsed document. A length equal to
  // the limit is accepted.
  const std::size_t length = page::CharacterCount(html);
  if (length > sizeLimit) check.Note(Kind::TooLarge, std::to_string(length));

  std::vector<ListingProblem> problems;
  for (const auto& [kind, seen] : check.found)
    problems.push_back({kind, seen.count, ProblemText(kind, seen, sizeLimit)});
  return problems;
}

} // namespace brimfold
