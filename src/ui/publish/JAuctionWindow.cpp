/*
 * Builds the auction dialog once and lends it a page for each showing: Open stores the target,
 * fills the list and starts the listing panel, and done lets the page go again. Rows of the list
 * and entries of m_images run in parallel, so a row number serves as the index of its image. The
 * preview, the two copies and Help look at m_target or m_images only when they are used, and cope
 * with empty ones. Each copy gets its text from a free function and then puts it on the clipboard.
 */
#include "JAuctionWindow.h"

#include "WaitCursor.h"
#include "ClipboardText.h"
#include "HttpsWarning.h"
#include "ListingPanel.h"
#include "QtText.h"

#include "base/Prompter.h"
#include "page/HtmlPage.h"
#include "publish/AuctionListing.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace brimfold::ui {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const char* tip) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  if (tip)
    button->setToolTip(QString::fromLatin1(tip));
  // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter in the
  // image list does not press one of them.
  button->setAutoDefault(false);
  return button;
}


} // namespace

JAuctionWindow::JAuctionWindow(Prompter& prompter, QWidget* parent) : QDialog(parent), m_prompter(prompter) {
  setObjectName(QStringLiteral("JAuctionWindow"));
  setWindowTitle(QStringLiteral("Auction window"));
  m_copyHtml = MakeButton(this, "copyHtml", "Copy HTML for pasting into auction description",
                          "Copy HTML, substituting server image paths for local image paths");
  m_copyImage = MakeButton(this, "copyImage", "Copy image URL (web address)", "Copies server image path of selected image");
  m_close = MakeButton(this, "close", "Close", "Closes this window");
  m_help = MakeButton(this, "help", "Help", nullptr);
  m_warning = new HttpsWarning(this);
  m_listing = new ListingPanel(this);

  auto* gallery = new QGroupBox(QStringLiteral("Select gallery image"), this);
  m_list = new QListWidget(gallery);
  m_list->setObjectName(QStringLiteral("images"));
  auto* galleryLayout = new QVBoxLayout(gallery);
  galleryLayout->addWidget(m_list);
  galleryLayout->addWidget(m_copyImage);

  auto* previewBox = new QGroupBox(QStringLiteral("Preview :"), this);
  m_preview = new QLabel(previewBox);
  m_preview->setObjectName(QStringLiteral("preview"));
  m_preview->setFrameShape(QFrame::StyledPanel);
  m_preview->setAlignment(Qt::AlignCenter);
  m_preview->setMinimumSize(220, 180);
  auto* previewLayout = new QVBoxLayout(previewBox);
  previewLayout->addWidget(m_preview);

  auto* middle = new QHBoxLayout;
  middle->addWidget(gallery, 1);
  middle->addWidget(previewBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_help);
  buttons->addWidget(m_close);
  auto* copies = new QVBoxLayout;
  copies->addWidget(m_copyHtml);
  copies->addLayout(middle, 1);
  auto* sides = new QHBoxLayout;
  sides->addLayout(copies, 1);
  sides->addWidget(m_listing, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_warning);
  layout->addLayout(sides, 1);
  layout->addLayout(buttons);
  resize(1040, 720);

  connect(m_copyHtml, &QPushButton::clicked, this, &JAuctionWindow::CopyAuctionHtml);
  connect(m_copyImage, &QPushButton::clicked, this, &JAuctionWindow::CopyImageAddress);
  connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
  // The target is looked up at the click because Open replaces it. Calling an empty openHelp would
  // throw, hence the test.
  connect(m_help, &QPushButton::clicked, this, [this] {
    if (m_target.openHelp)
      m_target.openHelp(m_target.helpPage);
  });
  connect(m_list, &QListWidget::itemSelectionChanged, this, &JAuctionWindow::ShowPreview);
}

void JAuctionWindow::Open(Target target) {
  WaitCursor wait;
  m_target = std::move(target);
  m_list->clear();
  // Without a page both the images and the list end up empty. The loop below keeps their order the
  // same, which ShowPreview relies on.
  m_images = m_target.page ? AuctionImages(*m_target.page) : std::vector<AuctionImage>{};
  for (const AuctionImage& image : m_images)
    m_list->addItem(ToQ(image.name));
  m_preview->clear();
  m_warning->Update(m_target.uploadAddress);
  // The panel gets a function instead of finished HTML, so it can ask again with another snippet.
  // The function reads m_target at each call and yields nothing once done has cleared it.
  if (m_target.page)
    m_listing->Open(
        [this](const std::string& snippet) {
          return m_target.page ? brimfold::CopyAuctionHtml(m_target.uploadAddress, *m_target.page, m_prompter, snippet)
                               : std::nullopt;
        },
        SuggestedSnippetText(m_target.page->Doc()), m_target.listingSizeLimit);
}

// Accepting, rejecting and Escape all come through here, so the page is released in one place. The
// panel is closed first, while the page its function uses is still set. The list keeps its rows
// until the next Open; the range check in ShowPreview covers them while m_images is empty.
void JAuctionWindow::done(int result) {
  m_listing->Close();
  m_preview->clear();
  m_images.clear();
  m_target = {};
  QDialog::done(result);
}

void JAuctionWindow::ShowPreview() {
  const int row = m_list->currentRow();
  // The current row is -1 when there is none and can remain set after the selection is cleared, so
  // both are tested before it becomes an index.
  if (row < 0 || static_cast<std::size_t>(row) >= m_images.size() || m_list->selectedItems().isEmpty()) {
    m_preview->clear();
    return;
  }
  std::string path = m_images[static_cast<std::size_t>(row)].path;
  // The dot gives way to the page's folder: with the page at /home/u/shop.html, ./pics/a.jpg
  // becomes /home/u/pics/a.jpg.
  if (path.starts_with('.'))
    path.replace(0, 1, std::filesystem::path(m_target.pagePath).parent_path().string());
  const QPixmap picture(ToQ(path));
  // A file that does not load as a picture empties the preview. Others are fitted inside the
  // label's frame, small ones enlarged too: 800 x 400 in an area of 200 x 200 becomes 200 x 100.
  m_preview->setPixmap(picture.isNull() ? QPixmap()
                                        : picture.scaled(m_preview->contentsRect().size(), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
}

std::optional<std::string> JAuctionWindow::SelectedName() const {
  const QList<QListWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty())
    return std::nullopt;
  return FromQ(selected.first()->text());
}

void JAuctionWindow::CopyImageAddress() {
  WaitCursor wait;
  if (!m_target.page)
    return;
  // The namespace is spelled out because the member of the same name hides the free function. A
  // missing selection is passed on as nullopt, not stopped here.
  std::optional<std::string> address =
      brimfold::CopyImageAddress(m_target.uploadAddress, *m_target.page, SelectedName(), m_prompter);
  if (!address)
    return;
  if (PutTextOnClipboard(*address))
    m_prompter.Message(ImageAddressCopiedText(), MessageIcon::Information);
  else
    m_prompter.Message("Error: Unable to put image web address on the clipboard.", MessageIcon::Error);
}

void JAuctionWindow::CopyAuctionHtml() {
  WaitCursor wait;
  if (!m_target.page)
    return;
  // The snippet is read from the panel at the click, so the copy carries what stands there now.
  std::optional<std::string> html =
      brimfold::CopyAuctionHtml(m_target.uploadAddress, *m_target.page, m_prompter, m_listing->SnippetText());
  // Without HTML the clipboard keeps what it had, and the window adds no message of its own.
  if (!html)
    return;
  if (PutTextOnClipboard(*html, true))
    m_prompter.Message(AuctionHtmlCopiedText(), MessageIcon::Information);
  else
    m_prompter.Message("Error: Unable to put page HTML on the clipboard.", MessageIcon::Error);
}

} // namespace brimfold::ui
