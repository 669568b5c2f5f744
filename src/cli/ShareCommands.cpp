/*
 * Publishes a page and prints what is needed to link to it: its web address, the address of one
 * picture, or listing HTML. Every command first opens the page in a PageSession without locking
 * it. The address and listing commands take the last upload address from the upload list, keyed by
 * the page's path, while publishing uses the one its own run returns. Results go to `context.out`;
 * the publish counts and the stop notice go to `context.err`, so the output can be piped.
 */
#include "ShareCommands.h"

#include "Interrupt.h"
#include "PageSession.h"

#include "base/AsciiCase.h"
#include "base/Paths.h"
#include "publish/BookmarkTable.h"
#include "publish/JFtpManager.h"
#include "publish/ListingCheck.h"
#include "publish/QuickPost.h"
#include "publish/Sharing.h"
#include "publish/UploadList.h"

#include "TerminalText.h"

#include <ostream>

namespace brimfold::cli {
namespace {
namespace fs = std::filesystem;

// The web folder the page was last published to, from the upload list.
std::optional<std::string> UploadAddress(CliContext& context, const std::string& pagePath) {
  return UploadList(context.settings.GetUploadList()).AddressOf(pagePath);
}

// Callers run this after printing their result, so a warning changes neither the output nor the
// exit status.
void WarnPlainHttp(CliContext& context, const std::optional<std::string>& uploadAddress) {
  if (std::optional<std::string> warning = MarketplaceHttpsWarning(uploadAddress))
    context.prompter.Message(*warning, MessageIcon::Warning);
}

// Prints the web address of the page that `upload` (the upload list's record) names.
int PrintPageAddress(CliContext& context, const std::optional<std::string>& upload, PageSession& session) {
  std::optional<std::string> address = GetPageAddress(upload, session.Host().Location(), context.prompter);
  if (!address)
    return kFailed;
  context.out << *address << '\n';
  return kDone;
}

} // namespace

int PublishCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!session.Open(args.Operands().at(0)))
    return kFailed;
  BookmarkTable table;
  table.LoadUserBookmarks(context.settings, context.prompter);
  // The bookmark named by --bookmark wins over the stored default. Either one must be found in the
  // loaded table, because the subfolder lookup further down dereferences FindBookmark without
  // checking it again.
  std::optional<std::string> bookmark = args.Value("--bookmark");
  if (!bookmark)
    bookmark = table.GetDefaultBookmark(context.settings);
  if (!bookmark)
    return Fail(context, "there is no server bookmark; add one with `brimfold-cli bookmarks add`");
  if (!table.FindBookmark(*bookmark))
    return Fail(context, "no bookmark called \"" + TerminalSafe(*bookmark) + "\"");

  QuickPostRequest request;
  request.pagePath = session.PagePath();
  request.imageList = session.Host().ImageList();
  PageFiles files = PageFileMap(session.Page(), session.PagePath());
  // Refused files count too: a page whose files were all refused still hands its map to the
  // request. With both parts empty, pageFiles stays as the request was created.
  if (!files.files.IsEmpty() || !files.refused.empty())
    request.pageFiles = std::move(files);
  request.bookmarkName = *bookmark;
  request.typedSubFolder = args.Value("--folder");
  // Without --folder a page goes back where it was published last.
  if (!request.typedSubFolder)
    request.typedSubFolder =
        LastPublishedSubFolder(*table.FindBookmark(*bookmark), UploadAddress(context, request.pagePath));
  request.everything = args.Has("--all");
  request.ftp = ComponentOptions(args);
  request.askSecret = [&context](const std::string& prompt) { return context.prompter.AskSecret(prompt); };
  // Must outlive RunQuickPost: stopRequested holds a reference to it, and the exit status of a
  // stopped run is read from it afterwards.
  InterruptWatch interrupt;
  request.stopRequested = [&interrupt] { return interrupt.Requested(); };
  QuickPostOutcome outcome = RunQuickPost(context.settings, table, context.prompter, context.progress, request);
  // A stopped run is handled before the status switch, which has no case for it. The exit status
  // is kInterrupted if the interrupt was requested, and kFailed if the run stopped for another
  // reason.
  if (outcome.post && outcome.post->status == PostStatus::Stopped) {
    context.progress.Clear();
    context.err << "Stopped; what had not arrived was not sent (a file half sent was removed from the server), "
                   "and the page is not recorded as published.\n";
    return interrupt.Requested() ? kInterrupted : kFailed;
  }
  switch (outcome.status) {
  case QuickPostStatus::Declined: return kFailed;
  case QuickPostStatus::NeedsManualEdit:
    return Fail(context, "the bookmark \"" + *bookmark + "\" must be completed first (bookmarks remove, then add)");
  case QuickPostStatus::Failed: return kFailed;
  case QuickPostStatus::Posted: break;
  }
  // A posted outcome may carry no counts; the summary is then skipped and the address still
  // printed. With 1 sent, 3 unchanged and 2 deleted it reads "Sent 1 file, 3 unchanged, 2 unused
  // deleted."
  if (outcome.post) {
    context.progress.Clear();
    context.err << "Sent " << outcome.post->sent << (outcome.post->sent == 1 ? " file" : " files") << ", "
                << outcome.post->unchanged << " unchanged";
    if (!outcome.post->deleted.empty())
      context.err << ", " << outcome.post->deleted.size() << " unused deleted";
    context.err << ".\n";
  }
  // If no address can be formed the command returns kFailed, even though the files have been
  // posted.
  return PrintPageAddress(context, outcome.uploadAddress, session);
}

int AddressCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!session.Open(args.Operands().at(0)))
    return kFailed;
  return PrintPageAddress(context, UploadAddress(context, session.PagePath()), session);
}

int ImageAddressCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!session.Open(args.Operands().at(0)))
    return kFailed;
  std::optional<std::string> upload = UploadAddress(context, session.PagePath());
  if (!CanOpenAuctionWindow(upload, context.prompter))
    return kFailed;
  const std::string& wanted = args.Operands().at(1);
  // A picture matches by its image name or by the file name in its path, ignoring case, so
  // "lamp.jpg" finds "Lamp.JPG". Whichever matched, the image name is kept, since CopyImageAddress
  // is given that. The loop runs to the end, so of several matches the last one counts.
  std::optional<std::string> selected;
  for (const AuctionImage& image : AuctionImages(session.Page()))
    if (EqualsIgnoringCase(image.name, wanted) || EqualsIgnoringCase(FileNameOf(image.path), wanted))
      selected = image.name;
  if (!selected)
    return Fail(context, "no picture " + wanted + " on the page");
  std::optional<std::string> address = CopyImageAddress(upload, session.Page(), selected, context.prompter);
  if (!address)
    return kFailed;
  context.out << *address << '\n';
  WarnPlainHttp(context, upload);
  return kDone;
}

int AuctionCommand(CliContext& context, const ParsedArgs& args) {
  PageSession session(context);
  if (!session.Open(args.Operands().at(0)))
    return kFailed;
  std::optional<std::string> upload = UploadAddress(context, session.PagePath());
  if (!CanOpenAuctionWindow(upload, context.prompter))
    return kFailed;
  std::optional<std::string> html = CopyAuctionHtml(upload, session.Page(), context.prompter, args.Value("--snippet"));
  if (!html)
    return kFailed;
  // Without --check the HTML is written as it is, with no newline added. With --check the HTML
  // itself is not printed: each problem goes out on its own line, and a single one makes the
  // command fail.
  if (!args.Has("--check")) {
    context.out << *html;
    WarnPlainHttp(context, upload);
    return kDone;
  }
  const std::vector<ListingProblem> problems = CheckListing(*html, context.settings.GetListingSizeLimit());
  for (const ListingProblem& problem : problems)
    context.out << TerminalSafe(problem.text) << '\n';
  if (!problems.empty())
    return kFailed;
  context.prompter.Message("The listing passes the marketplace check.", MessageIcon::Information);
  return kDone;
}

} // namespace brimfold::cli
