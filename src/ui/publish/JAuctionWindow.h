#pragma once

#include "publish/Sharing.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace brimfold {
class Prompter;
}

namespace brimfold::ui {

class HttpsWarning;
class ListingPanel;

// "Auction window": the page's user images by name (the full images' names in
// thumbnail mode) with a preview, and the two copies for an online auction: the
// page's HTML with web addresses, and the web address of the selected image. Beside
// them the listing as it will be pasted, its phone snippet and the listing check.
class JAuctionWindow : public QDialog {
  Q_OBJECT
public:
  explicit JAuctionWindow(Prompter& prompter, QWidget* parent = nullptr);

  // What the window works on while it is open: the page and its view's location
  // address, the upload address, the document's page path (relative image paths
  // start from its folder) and the help page of "Help".
  struct Target {
    page::JHtmlPage* page = nullptr;
    std::string location;
    std::optional<std::string> uploadAddress;
    std::string pagePath;
    std::string helpPage;
    std::function<void(const std::string& path)> openHelp;
    // The most characters the listing check lets the auction HTML have.
    std::size_t listingSizeLimit = 0;
  };
  // Fills the list for the page; call before showing the window.
  void Open(Target target);

  void CopyAuctionHtml();
  void CopyImageAddress();

  QListWidget* ImageList() const { return m_list; }
  QLabel* Preview() const { return m_preview; }
  QPushButton* CopyHtmlButton() const { return m_copyHtml; }
  QPushButton* CopyImageButton() const { return m_copyImage; }
  HttpsWarning* Warning() const { return m_warning; }
  ListingPanel* Listing() const { return m_listing; }

protected:
  void done(int result) override;

private:
  void ShowPreview();
  std::optional<std::string> SelectedName() const;

  Prompter& m_prompter;
  Target m_target;
  std::vector<AuctionImage> m_images;
  QListWidget* m_list;
  QLabel* m_preview;
  QPushButton* m_copyHtml;
  QPushButton* m_copyImage;
  QPushButton* m_close;
  QPushButton* m_help;
  HttpsWarning* m_warning;
  ListingPanel* m_listing;
};

} // namespace brimfold::ui
