#pragma once

#include "base/Prompter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold {
namespace page {
class JHtmlPage;
}

// What "Use page" copies to the clipboard: the web address of the published
// page, the web address of one of its pictures, and the auction version of its
// HTML. Each takes the page's upload address (the web folder it was last sent
// to, nothing when it never was); a failure is told through `prompter` with
// its message and gives nothing.

// The information shown after each copy (the clipboard took the text).
std::string PageAddressCopiedText();
std::string ImageAddressCopiedText();
std::string AuctionHtmlCopiedText();

// The upload address, "\" as "/", with "/" and the page file's name after it.
// `pageLocation` is the page's path or address; its last part names the page.
std::optional<std::string> GetPageAddress(const std::optional<std::string>& uploadAddress,
                                          std::string_view pageLocation, Prompter& prompter);

// Online marketplaces show only pictures served over https: the warning for a
// page whose upload address is plain http, nothing otherwise.
std::optional<std::string> MarketplaceHttpsWarning(const std::optional<std::string>& uploadAddress);

// The "Auction" button: true when the auction window may open.
bool CanOpenAuctionWindow(const std::optional<std::string>& uploadAddress, Prompter& prompter);

// One entry of the auction window's picture list: the user picture's path as the
// page names it, and its file name (the full picture's in thumbnail mode).
struct AuctionImage {
  std::string path;
  std::string name;
};
std::vector<AuctionImage> AuctionImages(const page::JHtmlPage& page);

// The web address of the picture selected in the auction window's list
// (`selected` is its entry's name, nothing when no entry is selected).
std::optional<std::string> CopyImageAddress(const std::optional<std::string>& uploadAddress,
                                            const page::JHtmlPage& page,
                                            const std::optional<std::string>& selected, Prompter& prompter);

// The page's body wrapped in the auction table, with every picture, enlarged-page
// link and background pointing into the web space (see AuctionHtml), with the phone
// snippet of `snippet`'s text, else the one the page suggests. The page is relinked
// to its image folder again before this returns.
std::optional<std::string> CopyAuctionHtml(const std::optional<std::string>& uploadAddress, page::JHtmlPage& page,
                                           Prompter& prompter,
                                           const std::optional<std::string>& snippet = std::nullopt);

} // namespace brimfold
