#include "publish/AuctionListing.h"

#include "page/DomWriter.h"
#include "page/PageFormat.h"
#include "page/PageMarkup.h"
#include "page/PlainText.h"

namespace brimfold {

namespace {

// The rules of a style sheet of our own (plain "selectors { declarations }" rules,
// inside one @media block or not) with every selector placed inside `scope`; a rule
// for the body is the scope's own.
std::string ScopedRules(std::string_view sheet, std::string_view scope) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = sheet.find('{', at);
    if (open == std::string_view::npos) break;
    std::string_view selectors = sheet.substr(at, open - at);
    if (const std::string media = page::CollapseBlanks(selectors); media.starts_with("@media")) {
      out += media + " {\n";
      at = open + 1;
      continue;
    }
    const std::size_t close = sheet.find('}', open);
    if (close == std::string_view::npos) break;
    std::string scoped;
    while (!selectors.empty()) {
      const std::size_t comma = selectors.find(',');
      std::string selector = page::CollapseBlanks(selectors.substr(0, comma));
      selectors.remove_prefix(comma == std::string_view::npos ? selectors.size() : comma + 1);
      if (selector.empty()) continue;
      if (!scoped.empty()) scoped += ", ";
      scoped += selector == "body" ? std::string(scope) : std::string(scope) + " " + selector;
    }
    out += "  " + scoped + " {" + std::string(sheet.substr(open + 1, close - open - 1)) + "}\n";
    at = close + 1;
    // The end of an @media block.
    const std::size_t next = sheet.find_first_not_of(" \t\r\n", at);
    if (next != std::string_view::npos && sheet[next] == '}') {
      out += "}\n";
      at = next + 1;
    }
  }
  return out;
}

std::string_view StyleSheetText(std::string_view styleElement) {
  const std::size_t begin = styleElement.find('>') + 1;
  return styleElement.substr(begin, styleElement.rfind("</style>") - begin);
}

// Shortened at a word, with "…", until `fits` says it does.
template <typename Fits> std::string Shortened(std::string text, Fits&& fits) {
  if (fits(text)) return text;
  while (!text.empty()) {
    const std::size_t blank = text.find_last_of(" \n");
    text.erase(blank == std::string::npos ? 0 : blank);
    if (fits(text + "\xE2\x80\xA6")) return text + "\xE2\x80\xA6";
  }
  return text;
}

std::string SnippetInner(std::string_view text) {
  std::string inner;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = page::CollapseBlanks(text.substr(at, end - at));
    if (!line.empty()) inner += (inner.empty() ? "" : "<br>") + page::EscapedText(line);
    at = end + 1;
  }
  return inner;
}

// The text as far as the snippet takes it. Each character takes at least one of the
// snippet's, so a longer text is cut to the limit before it is shortened at a word.
std::string Fitted(std::string_view text) {
  auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  std::size_t characters = 0;
  std::size_t cut = 0;
  while (cut < text.size() && (characters <= kSnippetLimit || continues(cut)))
    characters += !continues(cut++);
  return Shortened(std::string(text.substr(0, cut)), [](const std::string& candidate) {
    return page::CharacterCount(SnippetInner(candidate)) <= kSnippetLimit;
  });
}

} // namespace

const std::string& ListingStyleMarkup() {
  static const std::string kStyle = [] {
    const std::string scope = "." + std::string(kListingClass);
    return "<style>\n" + ScopedRules(StyleSheetText(page::PhoneStyleMarkup()), scope) +
           // The page's own line under each thumbnail, and the snippet the page shows in full anyway.
           ScopedRules("a[BFID=\"TL\"] font { font-family: inherit; font-size: inherit; }\n"
                       ".bf-snippet { display: none; }\n",
                       scope) +
           "</style>";
  }();
  return kStyle;
}

std::string SuggestedSnippetText(const page::Document& page) {
  const page::Node* body = page.Body();
  if (!body) return {};
  // The title the page was saved with (the text it was taken from starts the search for
  // the paragraph), else its first text; a thumbnail's line is neither.
  const std::string saved = page::CollapseBlanks(page.Title());
  bool found = false;
  std::string title = saved;
  std::string paragraph;
  page::WalkTree(*body, [&](const page::Node& node) {
    if (!paragraph.empty() || node.IsTag("script") || node.IsTag("style") || page::HasBFIDContaining(node, "TL"))
      return false;
    if (!found) {
      const std::string text = node.IsText() ? page::CollapseBlanks(node.Data()) : std::string();
      if (!text.empty() && (saved.empty() || text == saved)) {
        found = true;
        title = text;
      }
      return true;
    }
    if (node.IsTag("p")) {
      paragraph = page::PlainText(node);
      return false;
    }
    return true;
  });
  return Fitted(paragraph.empty() ? title : title + "\n" + paragraph);
}

SnippetSize MeasureSnippet(std::string_view text) {
  const std::string fitted = Fitted(text);
  return {page::CharacterCount(SnippetInner(fitted)), fitted != text && SnippetInner(fitted) != SnippetInner(text)};
}

std::string PhoneSnippetMarkup(std::string_view text) {
  const std::string inner = SnippetInner(Fitted(text));
  if (inner.empty()) return {};
  return "<div vocab=\"https://schema.org/\" typeof=\"Product\" class=\"bf-snippet\"><span property=\"description\">" +
         inner + "</span></div>";
}

std::string AuctionHtml(std::string_view body, const std::optional<std::string>& bodyColor,
                        const std::optional<std::string>& bodyBackground, std::string_view snippet) {
  std::string html = "<div align=\"center\" class=\"" + std::string(kListingClass) +
                     "\">\r\n  <center>\r\n  <table ID=\"BFD_AC_TABLE\" border=\"0\" "
                     "width=\"100%\" cellpadding=\"0\" cellspacing=\"0\"";
  if (bodyColor && !bodyColor->empty()) html += " bgcolor=\"" + page::EscapedAttributeValue(*bodyColor) + "\"";
  if (bodyBackground && !bodyBackground->empty())
    html += " background=\"" + page::EscapedAttributeValue(*bodyBackground) + "\"";
  html += ">\r\n\t<tr>\r\n      <td width=\"100%\">\r\n ";
  // Marketplaces keep only the pasted markup, so the phone rules travel inside it.
  html += ListingStyleMarkup() + "\r\n";
  const std::string marked = PhoneSnippetMarkup(snippet);
  if (!marked.empty()) html += marked + "\r\n";
  html += body;
  html += "</td>\r\n    </tr>\r\n  </table>\r\n  </center>\r\n</div>\r\n";
  return html;
}

} // namespace brimfold
