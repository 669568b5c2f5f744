/*
 * Lists one folder of a server by driving the FTP manager without a window. The bookmark gives the
 * start folder, the manager reports entries to a view that stores them as rows, and the rows are
 * printed once the connection is closed. Work is queued on the manager and then run by
 * DrainFtpQueue, so each request needs a drain after it before its result can be read.
 */
#include "ListCommand.h"

#include "TerminalText.h"

#include "publish/BookmarkTable.h"
#include "publish/FtpBrowserView.h"
#include "publish/JFtpManager.h"
#include "publish/QuickPost.h"
#include "publish/StringCipher.h"

#include <algorithm>
#include <ostream>

namespace brimfold::cli {
namespace {

// Keeps the rows the manager lists, by folder.
class ListingView : public FtpBrowserView {
public:
  struct Row {
    std::string folder;
    std::string name;
    int type = 0;
    std::string date;
    std::int64_t size = 0;
  };

  // The command needs nothing but the rows, so the other notifications do nothing.
  void OnConnected(const std::string&, const std::string&) override {}
  void OnDisconnected() override {}
  void OnFolderListed(const std::string&) override {}
  void OnFilesReceived(bool) override {}
  void ClearRemoteFiles() override {}
  void AddRemoteFile(const std::string& name, int type, const std::string& date, std::int64_t size,
                     const std::string& folder) override {
    rows.push_back({folder, name, type, date, size});
  }
  void SelectRemoteFolder(const std::string&) override {}
  void MergeSubFolders(const std::string&, const std::vector<std::string>&) override {}
  void AppendLogLine(const std::string&) override {}
  std::string PagePath() const override { return {}; }
  std::string PageFolder() const override { return {}; }

  std::vector<Row> rows;
};

// A server path with "\" between levels, without a final one (except the root itself).
std::string ServerPath(std::string path) {
  // "/www/site/" becomes "\www\site". The size test keeps the root's own "\", and an empty path
  // becomes the root too. Both sides of the later folder comparisons need this one form.
  std::replace(path.begin(), path.end(), '/', '\\');
  while (path.size() > 1 && path.back() == '\\')
    path.pop_back();
  return path.empty() ? "\\" : path;
}

} // namespace

int ListServerFolder(CliContext& context, const ParsedArgs& args) {
  BookmarkTable table;
  table.LoadUserBookmarks(context.settings, context.prompter);
  const std::string& name = args.Operands().at(0);
  const ServerBookmark* bookmark = table.FindBookmark(name);
  if (!bookmark)
    return Fail(context, "no bookmark called \"" + TerminalSafe(name) + "\"");

  std::string root = ServerPath(bookmark->serverFolder);
  std::string folder = root;
  if (args.Operands().size() > 1) {
    const std::string& wanted = args.Operands()[1];
    // A root of "\" is replaced by nothing before joining, else "pics" would give "\\pics" instead
    // of "\pics". Below "\www", "a/b/" gives "\www\a\b".
    folder = wanted.starts_with('/') || wanted.starts_with('\\')
                 ? ServerPath(wanted)
                 : ServerPath((root == "\\" ? "" : root) + "\\" + wanted);
  }

  // The view, the cipher and the table are declared before the manager, which refers to them, so
  // they are destroyed after it.
  ListingView view;
  JStringCipher cipher = JStringCipher::FromSettings(context.settings);
  JFtpManager manager(
      context.settings, context.prompter, context.progress,
      [&table](const std::string& wanted) -> std::optional<ServerBookmark> {
        const ServerBookmark* found = table.FindBookmark(wanted);
        return found ? std::optional<ServerBookmark>(*found) : std::nullopt;
      },
      [&cipher](const std::string& hex) { return cipher.DecipherPassword(hex).text; },
      std::make_unique<FtpComponent>(ComponentOptions(args)));
  manager.SetView(&view);
  manager.SetSecretQuestion([&context](const std::string& prompt) { return context.prompter.AskSecret(prompt); });

  manager.Connect(bookmark->name, "");
  bool listed = DrainFtpQueue(manager);
  // Connecting already lists the bookmark's own folder, so a second request is made just for
  // another one, and not after a failure.
  if (listed && manager.FailureCount() == 0 && folder != root) {
    view.rows.clear();
    manager.QueueChangeFolder(folder, ftp::FolderSource::Other);
    listed = DrainFtpQueue(manager);
  }
  // Runs after a failed listing as well, so that a connection still open is closed. The result of
  // this drain is not kept: `listed` goes on telling how the listing went.
  if (manager.Component()->State() != FtpState::NotConnected) {
    manager.Disconnect();
    DrainFtpQueue(manager);
  }
  context.progress.End();
  // A listing that failed part way prints no rows.
  if (!listed || manager.FailureCount() > 0)
    return kFailed;
  // Names come from the server: escaped, so none can steer the terminal or shift a column.
  for (const ListingView::Row& row : view.rows)
    if (row.folder == folder)
      context.out << (row.type == 0 ? '-' : 'd') << '\t' << row.size << '\t'
                  << TerminalSafe(ListingDateText(row.date)) << '\t' << TerminalSafe(row.name) << '\n';
  return kDone;
}

} // namespace brimfold::cli
