/*
 * Builds as text the markup for thumbnail links, plain pictures, enlarged-image pages, phone
 * styles and template heads. SlotOwnAttributes filters what a slot carries, and the thumbnail and
 * plain picture texts append such a list after their own attributes. The enlarged page taken from
 * a document reads its body, then hands over to the version that takes plain values, which joins
 * the viewport, the phone sheet and the enlarged sheet. AddPhoneStyles and ApplyTemplateHead use
 * the same viewport and phone texts, kept as function statics and returned by reference. Only
 * AddPhoneStyles changes a document; the rest return text, attributes or a path.
 */
#include "page/PageMarkup.h"

#include "images/ImageRecord.h"
#include "page/DomNode.h"
#include "page/DomWriter.h"
#include "page/MarkupText.h"
#include "page/PageStyle.h"

#include <algorithm>

#ifndef BRIMFOLD_WEB_SITE
#error "BRIMFOLD_WEB_SITE must be defined by the build"
#endif

namespace brimfold::page {

namespace {

// The small texts of the thumbnail markup ("Click image to view larger version",
// "Previous Page") in the page's font at its body size rather than the markup's
// Tahoma sizes. A font list that is more than names, quotes, commas and blanks is
// left out: it comes from the page and goes into a style sheet.
std::string ReadableTextRules(std::string_view fontFamily) {
  // No semicolon, brace or angle bracket passes, so the list cannot end its declaration, its rule
  // or the style element. "Georgia, 'Times New Roman'" passes; "Arial; color: red" fails at the
  // semicolon, and the body rule is then left out.
  const bool plain = std::all_of(fontFamily.begin(), fontFamily.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' ||
           c == '\'' || c == '"' || c == '-' || c == '_';
  });
  // Style rules outrank the face and size attributes, so this reaches the Tahoma font elements
  // written below without changing their markup. It stays even when the font list is refused; the
  // text then inherits whatever the body has.
  std::string rules = "font[face=\"Tahoma\"] { font-family: inherit; font-size: inherit; }";
  if (plain && !fontFamily.empty()) rules = "body { font-family: " + std::string(fontFamily) + "; }\n" + rules;
  return rules;
}

std::string_view ImageRoleForFile(std::string_view fileName) { return IsPlaceholderPictureName(fileName) ? "PH" : "UI"; }

// A name that is written into markup text as it stands.
bool IsPlainAttributeName(std::string_view name) {
  // The empty check is needed because all_of is true for an empty range.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
  });
}

// Each attribute brings its own leading blank, so the result can follow a closing quote directly
// and an empty list adds nothing. Only values are escaped; names must already have passed
// IsPlainAttributeName.
std::string AttributesText(const std::vector<Attribute>& attributes) {
  std::string out;
  for (const Attribute& attribute : attributes)
    out += " " + attribute.name + "=\"" + EscapedAttributeValue(attribute.value) + "\"";
  return out;
}

} // namespace

std::vector<Attribute> SlotOwnAttributes(const Node& img) {
  std::vector<Attribute> own;
  for (const Attribute& attribute : img.Attributes()) {
    bool setByMarkup = false;
    for (std::string_view name : {"BFID", "src", "width", "height", "srcset"})
      setByMarkup |= EqualsIgnoringCase(attribute.name, name);
    // The names set by the markup are dropped whatever their case, so the slot's old address or
    // size cannot appear beside the new one.
    if (setByMarkup || !IsPlainAttributeName(attribute.name)) continue;
    if (!EqualsIgnoringCase(attribute.name, "style")) {
      own.push_back(attribute);
      continue;
    }
    // The slot is const, so its style is edited on a scratch element that holds nothing else.
    std::unique_ptr<Node> styled = Node::MakeElement("img");
    styled->SetAttribute(attribute.name, attribute.value);
    RemoveStyleValue(*styled, "width");
    RemoveStyleValue(*styled, "height");
    // RemoveStyleValue drops the whole attribute when no declaration is left: "width: 10px;
    // height: 5px" carries nothing, while "width: 10px; border: 0" carries "border: 0".
    if (std::optional<std::string> rest = styled->GetAttribute(attribute.name)) own.push_back({attribute.name, *rest});
  }
  return own;
}

std::string ThumbnailLinkMarkup(std::string_view enlargedPageAddress, std::string_view imageRole, int width,
                                int height, std::string_view thumbnailAddress, const std::vector<Attribute>& carried) {
  // The "TL" mark is relied on elsewhere: the listing style sheet selects the font inside such a
  // link, and SuggestedSnippetText passes over the link so that its caption never becomes the
  // snippet.
  std::string out = "<A BFID=\"TL\" HREF=\"";
  out += enlargedPageAddress;
  out += "\"><img BFID=\"";
  out += imageRole;
  out += "\" width=" + std::to_string(width) + " height=" + std::to_string(height) + " src=\"";
  out += thumbnailAddress;
  // Carried attributes come last: an HTML parser keeps the first of two attributes with one name,
  // so the values set above win over a repeated one.
  out += "\"" + AttributesText(carried);
  out += ">\n\t\t\t<font FACE=\"Tahoma\" size=\"1\"><br>Click image to view larger version</font></a>\n";
  return out;
}

// No width or height is written, so the picture shows at its natural size unless a carried
// attribute or a style sheet says otherwise.
std::string PlainImageMarkup(std::string_view imageRole, std::string_view imageAddress,
                             const std::vector<Attribute>& carried) {
  return "<img BFID=\"" + std::string(imageRole) + "\" src=\"" + std::string(imageAddress) + "\"" +
         AttributesText(carried) + ">";
}

std::string EnlargedPageStyleMarkup(std::string_view fontFamily) {
  return "<style id=\"bf-enlarged\">\n" + ReadableTextRules(fontFamily) + "\n</style>";
}

std::string EnlargedImagePageText(const std::optional<std::string>& bodyBgColor,
                                  const std::optional<std::string>& bodyBackgroundFileName,
                                  const EnlargedPicture& picture) {
  std::string bodyAttributes;
  if (bodyBgColor) bodyAttributes += "bgColor=" + *bodyBgColor + " ";
  if (bodyBackgroundFileName) bodyAttributes += "background=./" + *bodyBackgroundFileName + " ";
  std::string attributes;
  if (!picture.srcset.empty()) attributes += " srcset=\"" + picture.srcset + "\"";
  // Both sizes or neither: 800 by 0 writes no size at all, since one side alone would not give the
  // picture's shape.
  if (picture.width > 0 && picture.height > 0)
    attributes += " width=\"" + std::to_string(picture.width) + "\" height=\"" + std::to_string(picture.height) + "\"";
  attributes += " alt=\"" + EscapedAttributeValue(picture.alt) + "\"";
  // The "./" address needs the picture in the same folder as this page, which is where
  // EnlargedImagePagePath puts the page.
  std::string bodyText = "<div ALIGN=CENTER>\n\t\t\t <img BFID=\"" + std::string(ImageRoleForFile(picture.fileName)) +
                         "\" src=\"./" + picture.fileName + "\"" + attributes +
                         "><a href=\"javascript:history.go(-1)\">\t\t\t <br><b><font face=\"Tahoma\" "
                         "size=\"4\">Previous Page</font></b></a></div>\n";
  std::string html = picture.lang.empty() ? "<HTML>" : "<HTML lang=\"" + EscapedAttributeValue(picture.lang) + "\">";
  // "Previous Page" has size 4, which none of the phone sheet's small-text selectors match, so it
  // keeps the body size on narrow screens too.
  return html + "\n <HEAD> \n<TITLE>Enlarged Image Window</TITLE>\n" + ViewportMetaMarkup() + "\n" +
         PhoneStyleMarkup() + "\n" + EnlargedPageStyleMarkup(picture.fontFamily) + "\n\t\t\t </HEAD>\n<BODY " + bodyAttributes +
         " BFID=\"LT\">\n" + bodyText + "</BODY>\n</HTML>\n ";
}

// The picture is taken by value because its font family may be filled in here. A family the caller
// gave wins over the body's; without a body, colour and background stay absent.
std::string EnlargedImagePageText(const Document& page, EnlargedPicture picture) {
  std::optional<std::string> color;
  std::optional<std::string> background;
  if (const Node* body = page.Body()) {
    if (picture.fontFamily.empty()) picture.fontFamily = GetStyleValue(*body, "font-family").value_or("");
    color = body->GetAttribute("bgcolor");
    if (auto address = body->GetAttribute("background")) {
      // Both kinds of slash count: "../images/paper.jpg" and "images\paper.jpg" give "paper.jpg",
      // and an address without a slash is used whole. The page then looks for that file beside
      // itself.
      std::size_t slash = address->find_last_of("\\/");
      background = slash == std::string::npos ? *address : address->substr(slash + 1);
    }
  }
  return EnlargedImagePageText(color, background, picture);
}

// The ending is appended rather than exchanged, so a base name with a dot keeps all of it:
// "vase.2" gives "vase.2.htm".
std::filesystem::path EnlargedImagePagePath(const std::filesystem::path& imageFolder, std::string_view imageBaseName) {
  return imageFolder / (std::string(imageBaseName) + ".htm");
}

const std::string& ViewportMetaMarkup() {
  static const std::string kMeta = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  return kMeta;
}

// Inline styles and size attributes lose only to "!important". The cells of a
// row stack with the picture first: locked cells hold the text beside it. Small
// text is recognised by the sizes that templates and the editor write.
const std::string& PhoneStyleMarkup() {
  // AddPhoneStyles finds the sheet by this id. The auction listing also cuts this text up with
  // ScopedRules, which splits at braces and commas, so keep to plain rules in a single @media
  // block, without CSS comments, nested blocks or commas inside a selector. Sizes appear with and
  // without a blank after the colon because the attribute selectors compare the style as written.
  static const std::string kStyle = R"(<style id="bf-phone">
@media screen and (max-width: 600px) {
  body { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
  table, tbody, td, th { display: block !important; box-sizing: border-box; }
  tr { display: flex !important; flex-direction: column; }
  td[BFL] { order: 1; }
  table { width: 100% !important; max-width: 100% !important; height: auto !important; margin-left: 0 !important; margin-right: 0 !important; }
  td, th { width: auto !important; height: auto !important; overflow-wrap: break-word; }
  td[style*="padding"] { padding-left: 12px !important; padding-right: 12px !important; }
  img { max-width: 100% !important; height: auto !important; }
  font[size="1"], font[size="2"], small, [style*="x-small"],
  [style*="font-size:9px"], [style*="font-size:10px"], [style*="font-size:11px"], [style*="font-size:12px"], [style*="font-size:13px"],
  [style*="font-size: 9px"], [style*="font-size: 10px"], [style*="font-size: 11px"], [style*="font-size: 12px"], [style*="font-size: 13px"] { font-size: 14px !important; }
}
</style>)";
  return kStyle;
}

void AddPhoneStyles(Document& doc) {
  Node* head = doc.Head();
  if (!head) return;
  bool hasViewport = false;
  for (Node* meta : doc.ElementsByTag("meta"))
    hasViewport |= EqualsIgnoringCase(meta->GetAttribute("name").value_or(""), "viewport");
  bool hasStyle = false;
  for (Node* style : doc.ElementsByTag("style")) hasStyle |= style->GetAttribute("id") == "bf-phone";
  // The two parts are judged separately: a page with its own viewport keeps it and gets only the
  // sheet, and a second call adds nothing.
  std::string markup = (hasViewport ? "" : ViewportMetaMarkup() + "\n") + (hasStyle ? "" : PhoneStyleMarkup() + "\n");
  if (!markup.empty()) Document::InsertHtml(*head, InsertPosition::BeforeEnd, markup);
}

// The marker comment's key, GENERIC_1, equals the table's "BFSQ" value, which lets
// FindSequenceBlock lead from the marker back to the table. Change both together.
const std::string& GenericBlockHtml() {
  static const std::string kBlock =
      std::string("<div align=\"center\"> ") + "<center> " + "<table > " + "<tr>\t" + "<td> " + "<P>&nbsp;</P>" +
      "<p align=\"center\"> " +
      "<table BFID=\"FX\" BFSQ=\"GENERIC_1\" align=\"center\"><tr><td align=\"center\"><p >&nbsp;<img BFID=\"PH\" "
      "border=\"0\" src=\"../placeholder.jpg\" width=\"234\" height=\"224\" > </p>&nbsp;&nbsp;</td> </tr> </table>" +
      "<!-- BFLD_GENERIC_1 -->" + "</p> " + "<P>&nbsp;</P>" + "</td> " + "</tr>" + "</table> " + "</center> " +
      "</div> ";
  return kBlock;
}

std::string ApplyTemplateHead(std::string text, std::string_view blockKey, int cycleLength, int minimum) {
  std::size_t begin = text.find("<head>");
  if (begin == std::string::npos) begin = text.find("<HEAD>");
  // The closing tag is sought from the opening one onwards, so an earlier stray one is not taken.
  // Without an opening tag the search still runs, but the replacement below is skipped.
  std::size_t close = text.find("</head>", begin == std::string::npos ? 0 : begin);
  if (close == std::string::npos) close = text.find("</HEAD>", begin == std::string::npos ? 0 : begin);
  std::size_t end = close == std::string::npos ? std::string::npos : text.find('>', close);
  if (begin != std::string::npos && end != std::string::npos) {
    std::string head = "\n<!-- Made with Brimfold -->\n<!-- Terms of use: " + std::string(BRIMFOLD_WEB_SITE) +
                       "/legal -->\n<HEAD>\n<meta name=\"BFIM\" content=\"BFLD_" + std::string(blockKey) + "," +
                       std::to_string(cycleLength) + "," + std::to_string(minimum) +
                       "\">\n" + ViewportMetaMarkup() + "\n" + PhoneStyleMarkup() +
                       "\n <TITLE>INSERT YOUR TEXT HERE</TITLE>\n</HEAD>";
    // The range includes the closing tag's ">", hence the + 1. The template's own title, metas and
    // styles go with it. Key "A_1" with 3 and 2 writes "BFLD_A_1,3,2", the three fields ParseMeta
    // expects.
    text.replace(begin, end + 1 - begin, head);
  }
  // These run over the whole text, even one without a head, and match only unquoted values.
  ReplaceAll(text, "vAlign=center", "vAlign=middle");
  ReplaceAll(text, "align=middle", "align=center");
  return text;
}

} // namespace brimfold::page
