/*
 * Carries a quick post from the request to its outcome. RunQuickPost asks about placeholders,
 * builds a JFtpManager with its lookups, lets it queue the commands, and pumps its events through
 * DrainFtpQueue until nothing is left to do. Only then does it read the manager's last post and
 * the upload address, which decide the status. The other functions prepare input for this: the
 * page's own files and the subfolder, typed, proposed or taken from an earlier address.
 */
#include "publish/QuickPost.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "images/ImageRecord.h"
#include "page/HtmlPage.h"
#include "publish/BookmarkTable.h"
#include "publish/JFtpManager.h"
#include "publish/StringCipher.h"
#include "publish/WebFolder.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace brimfold {
using namespace std::chrono_literals;

// In thumbnail mode the enlarged images are collected too, since the page links to them.
// SelectOwnFiles then decides which of the names may be sent.
PageFiles PageFileMap(const page::JHtmlPage& page, const std::filesystem::path& pagePath) {
  std::vector<std::string> files;
  page.CollectImageFiles(page.IsThumbnailMode() ? page::ImageSelection::EveryWithEnlarged
                                                : page::ImageSelection::Every,
                         files);
  return SelectOwnFiles(files, pagePath);
}

// Only the last picture of the list is looked at. An empty list passes without a question, and an
// answer other than Yes stops the post.
bool ConfirmPlaceholders(const std::vector<std::string>& imageList, Prompter& prompter) {
  if (imageList.empty() || !IsPlaceholderPictureName(FileNameOf(imageList.back())))
    return true;
  return prompter.Ask("WARNING! The current HTML page contains placeholder images. If\n"
                      "you have inserted the minimum number of images required by the\n"
                      "template, you may delete the additional image placeholders by\n"
                      "selecting them and pressing the delete key on your keyboard.\n\n"
                      "Do you wish to continue with Quick post?\n",
                      AskButtons::YesNo) == Answer::Yes;
}

std::string QuickPostSubFolder(const JSettings& settings, const std::optional<std::string>& typed) {
  // Typed text counts even when it is empty; the default folder is used only when nothing was
  // typed at all.
  if (typed)
    return CleanTypedSubFolder(*typed);
  // The dialog puts the proposal into its edit field, which cleans it as typed text.
  return CleanTypedSubFolder(CleanProposedSubFolder(settings.GetDefaultUploadFolder().value_or(std::string())));
}

// Gives the part of the address below the web folder, with backslashes. For web folder "shop", the
// address "shop/lamps/old" gives "lamps\old", "shop" alone gives an empty text, and "shopping"
// gives nothing because "ping" does not start with a slash.
std::optional<std::string> LastPublishedSubFolder(const ServerBookmark& bookmark,
                                                  const std::optional<std::string>& uploadAddress) {
  if (!uploadAddress || bookmark.webFolder.empty() || !uploadAddress->starts_with(bookmark.webFolder))
    return std::nullopt;
  std::string rest = uploadAddress->substr(bookmark.webFolder.size());
  if (!rest.empty() && rest.front() != '/')
    return std::nullopt; // another folder that merely begins like the web folder
  while (!rest.empty() && rest.front() == '/')
    rest.erase(0, 1);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return rest;
}

// True means that the queue ran empty and the component settled, not that the post succeeded; that
// is read from LastPost. False means that work was left which nothing would start.
bool DrainFtpQueue(JFtpManager& manager, const std::function<bool()>& stopRequested) {
  // Asked anew at each use, as the manager may have no component, which counts as not connected.
  auto state = [&manager] { return manager.Component() ? manager.Component()->State() : FtpState::NotConnected; };
  auto settled = [](FtpState s) { return s == FtpState::NotConnected || s == FtpState::Idle; };
  bool stopped = false;
  while (!(manager.Queue().empty() && settled(state()))) {
    // The flag makes the stop request take effect once. The loop then goes on, because the running
    // command still has to finish through its events.
    if (!stopped && stopRequested && stopRequested()) {
      stopped = true;
      manager.Abort(false); // the running command stops and cleans up; nothing after it starts
    }
    // Waits up to 100 ms. While events arrive, the loop condition is tested again before a
    // standstill is considered.
    if (manager.ProcessEvents(100ms) > 0)
      continue;
    // The component's state changes only with a command or a drained event, so
    // closed or idle here means nothing runs that could start the queued work (a
    // connection that could not be opened, an operation no command completes).
    FtpState now = state();
    if (settled(now)) {
      // Only an idle component, which is still connected, is aborted here.
      if (now == FtpState::Idle)
        manager.Abort(true);
      return false;
    }
  }
  return true;
}

QuickPostOutcome RunQuickPost(const JSettings& settings, const BookmarkTable& bookmarks, Prompter& prompter,
                              Progress& progress, const QuickPostRequest& request) {
  // Asked before the manager exists, so a refusal leaves nothing to clean up.
  if (!ConfirmPlaceholders(request.imageList, prompter))
    return {QuickPostStatus::Declined, std::nullopt, std::nullopt};

  // Must be declared before the manager, whose password function holds a reference to it and may
  // call it until the manager is destroyed.
  JStringCipher cipher = JStringCipher::FromSettings(settings);
  JFtpManager manager(
      settings, prompter, progress,
      [&bookmarks](const std::string& name) -> std::optional<ServerBookmark> {
        const ServerBookmark* found = bookmarks.FindBookmark(name);
        return found ? std::optional<ServerBookmark>(*found) : std::nullopt;
      },
      [&cipher](const std::string& hex) { return cipher.DecipherPassword(hex).text; },
      std::make_unique<FtpComponent>(request.ftp));

  // Set before QuickPost, so that a connect can already ask for a key's passphrase.
  manager.SetSecretQuestion(request.askSecret);
  using Result = JFtpManager::QuickPostResult;
  Result queued = manager.QuickPost(request.pagePath, request.pageFiles ? &*request.pageFiles : nullptr,
                                    request.bookmarkName, QuickPostSubFolder(settings, request.typedSubFolder),
                                    PostOptions{request.everything});
  // This result is passed on separately from the other failures, and in both cases no event has
  // been processed yet.
  if (queued == Result::NeedsManualEdit)
    return {QuickPostStatus::NeedsManualEdit, std::nullopt, std::nullopt};
  if (queued != Result::Queued)
    return {QuickPostStatus::Failed, std::nullopt, std::nullopt};
  // The return value is not used: the recorded post tells more precisely how things ended, after a
  // stop as well.
  DrainFtpQueue(manager, request.stopRequested);
  progress.End();
  const std::optional<PostOutcome>& post = manager.LastPost();
  std::optional<std::string> address = manager.GetUploadAddress(request.pagePath);
  // Posted needs a recorded post, its status Complete and an upload address. On failure the
  // address and the post are still returned as far as they are known, so the caller can tell how
  // far it got.
  if (!post || post->status != PostStatus::Complete || !address)
    return {QuickPostStatus::Failed, address, post};
  return {QuickPostStatus::Posted, address, post};
}

} // namespace brimfold
