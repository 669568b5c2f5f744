#pragma once

#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/NameToImage.h"
#include "publish/FtpComponent.h"
#include "publish/JFtpManager.h"
#include "base/Progress.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimfold {

class BookmarkTable;
namespace page {
class JHtmlPage;
}

// Every file the page uses (its enlarged pages too in thumbnail mode) that it may
// publish from `pagePath` (the own-files rule of SelectOwnFiles), and those it
// may not. Relative references are taken from the page file's folder; files that
// are not on disk are left out.
PageFiles PageFileMap(const page::JHtmlPage& page, const std::filesystem::path& pagePath);

// The placeholder warning of Quick post: when the last picture of the page's
// image list (user pictures and placeholders in page order) is still a
// placeholder, asks whether to go on. True to go on.
bool ConfirmPlaceholders(const std::vector<std::string>& imageList, Prompter& prompter);

// The sub-folder a quick post uses: the one typed, or else the "DefaultUploadFolder"
// setting proposed again, cleaned as the "Specify web folder" dialog cleans them.
std::string QuickPostSubFolder(const JSettings& settings, const std::optional<std::string>& typed);

// The sub-folder a page was last published to with `bookmark`, read back from
// its upload address (the bookmark's web folder followed by the sub-folder);
// nothing when it was not published there.
std::optional<std::string> LastPublishedSubFolder(const ServerBookmark& bookmark,
                                                  const std::optional<std::string>& uploadAddress);

// Delivers the manager's events until its queue has run out and the connection
// is idle or closed. False when the queue stalls with nothing running (an
// operation no command completes); the rest of the queue is then dropped. When
// `stopRequested` says so (the user pressed Ctrl+C), everything is stopped as
// the Stop button stops it, and the stop is awaited.
bool DrainFtpQueue(JFtpManager& manager, const std::function<bool()>& stopRequested = {});

// One quick post without a window: the placeholder warning, the location, then
// connect, the folders, the page, its files, the upload list and the disconnect,
// all run to the end before this returns.
struct QuickPostRequest {
  std::string pagePath;
  std::vector<std::string> imageList;
  // Every file the page uses; nothing when the page has none.
  std::optional<PageFiles> pageFiles;
  std::string bookmarkName;
  std::optional<std::string> typedSubFolder;
  // Send every file, not only those changed since the last complete post there.
  bool everything = false;
  FtpComponent::Options ftp;
  // Asks for a key file's passphrase; without it such a key cannot log in.
  JFtpManager::SecretQuestion askSecret;
  // Polled while the post runs: true stops it (see DrainFtpQueue).
  std::function<bool()> stopRequested;
};
enum class QuickPostStatus { Posted, Declined, Failed, NeedsManualEdit };
struct QuickPostOutcome {
  QuickPostStatus status = QuickPostStatus::Failed;
  // The web folder the page was sent to, as the upload list now holds it.
  std::optional<std::string> uploadAddress;
  // What the server work did, when it ran.
  std::optional<PostOutcome> post;
};
QuickPostOutcome RunQuickPost(const JSettings& settings, const BookmarkTable& bookmarks, Prompter& prompter,
                              Progress& progress, const QuickPostRequest& request);

} // namespace brimfold
