#include "publish/Sharing.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/DomWriter.h"
#include "page/HtmlPage.h"
#include "page/PageMarkup.h"
#include "publish/AuctionListing.h"

#include <algorithm>

namespace brimfold {
namespace {

constexpr std::string_view kPasteHint = "You may paste it into another program by clicking in the destination\n"
                                        "window and simultaneously pressing 'ctrl' and 'v' on your keyboard.\n";

// Adds a slash only where none ends the address, so stored addresses may come with or without one.
std::string WithSlash(std::string address) {
  if (!address.ends_with('/'))
    address += '/';
  return address;
}

// An empty address counts the same as a page that was never uploaded.
bool HasAddress(const std::optional<std::string>& uploadAddress) {
  return uploadAddress && !uploadAddress->empty();
}

} // namespace

std::string PageAddressCopiedText() {
  return "The HTTP address to your web page has been copied to the clipboard.\n\n" + std::string(kPasteHint);
}
std::string ImageAddressCopiedText() {
  return "The image web address has been copied to the clipboard.\n\n" + std::string(kPasteHint);
}
std::string AuctionHtmlCopiedText() {
  return "The auction HTML has been copied to the clipboard.\n\n" + std::string(kPasteHint);
}

std::optional<std::string> MarketplaceHttpsWarning(const std::optional<std::string>& uploadAddress) {
  if (!uploadAddress || !StartsWithIgnoringCase(*uploadAddress, "http://"))
    return std::nullopt;
  return "Warning: the page's web address is plain http://; online marketplaces accept only https pictures.";
}

std::optional<std::string> GetPageAddress(const std::optional<std::string>& uploadAddress,
                                          std::string_view pageLocation, Prompter& prompter) {
  if (!HasAddress(uploadAddress)) {
    prompter.Message("Error: You must upload your page to the Internet before getting the address.",
                     MessageIcon::Error);
    return std::nullopt;
  }
  std::string address = *uploadAddress;
  std::replace(address.begin(), address.end(), '\\', '/');
  return WithSlash(EncodeWebAddress(address)) + EncodeAddress(FileNameOf(PageAddressToPath(pageLocation)));
}

bool CanOpenAuctionWindow(const std::optional<std::string>& uploadAddress, Prompter& prompter) {
  if (HasAddress(uploadAddress))
    return true;
  prompter.Message("Error: You must upload your page to a web server prior to extracting HTML for auctions.",
                   MessageIcon::Error);
  return false;
}

std::vector<AuctionImage> AuctionImages(const page::JHtmlPage& page) {
  std::vector<std::string> paths;
  page.CollectImageFiles(page::ImageSelection::UserOnly, paths);
  bool thumbnails = page.IsThumbnailMode();
  std::vector<AuctionImage> images;
  for (std::string& path : paths) {
    // In thumbnail mode the page shows thumbnails; the auction wants the full pictures.
    std::string name = thumbnails ? WithoutThumbnailPrefix(FileNameOf(path)) : FileNameOf(path);
    images.push_back({std::move(path), std::move(name)});
  }
  return images;
}

std::optional<std::string> CopyImageAddress(const std::optional<std::string>& uploadAddress,
                                            const page::JHtmlPage& page,
                                            const std::optional<std::string>& selected, Prompter& prompter) {
  if (!selected) {
    prompter.Message("Error: No image currently selected.", MessageIcon::Error);
    return std::nullopt;
  }
  std::string reference = page.ImageFolderReference();
  if (reference.starts_with("./"))
    reference.erase(0, 2);
  return WithSlash(EncodeWebAddress(uploadAddress.value_or(std::string()))) + reference + "/" +
         EncodeAddress(*selected);
}

std::optional<std::string> CopyAuctionHtml(const std::optional<std::string>& uploadAddress, page::JHtmlPage& page,
                                           Prompter& prompter, const std::optional<std::string>& snippet) {
  if (!HasAddress(uploadAddress)) {
    prompter.Message("Error: A valid web address for images must be specified.", MessageIcon::Error);
    return std::nullopt;
  }
  std::string base = EncodeWebAddress(*uploadAddress);
  if (base.ends_with('/'))
    base.pop_back();

  // The page is the same again afterwards: copying it changes nothing to save.
  const bool wasDirty = page.IsDirty();
  page.RelinkToServer(base);
  page.SetServerBase(base);
  std::string body;
  std::optional<std::string> color;
  std::optional<std::string> background;
  if (const page::Node* element = page.Doc().Body()) {
    body = page::InnerHtml(*element);
    color = element->GetAttribute("bgcolor");
    background = element->GetAttribute("background");
  }
  // The server base lets this relinking take the web addresses just made as the page's own.
  page.Relink();
  page.SetServerBase({});
  if (!wasDirty)
    page.SetDirty(false);

  if (body.empty()) {
    prompter.Message("Error: Unable to find the body tag in HTML document", MessageIcon::Error);
    return std::nullopt;
  }
  return AuctionHtml(body, color, background, snippet ? *snippet : SuggestedSnippetText(page.Doc()));
}

} // namespace brimfold
