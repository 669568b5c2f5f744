/*
 * Shows a gallery as a web page and turns clicks on its links into a choice. ChooserPage passes
 * navigation requests to FilterNavigation, which lets the browser go on, opens a file dialog or
 * stores the entry and accepts. Both ways of choosing set m_choice before accept(), since the
 * listeners of finished() read it. Closing runs through done(), which drops the choice on cancel
 * and saves the window's placement.
 */
#include "JChooserWnd.h"

#include "WindowPlacement.h"
#include "page/MadeTemplates.h"

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brimfold::ui {
namespace {

constexpr std::string_view kPlacementSection = "ChooseTemplate";

// Hands every navigation of the gallery to the chooser's filter.
class ChooserPage : public QWebEnginePage {
public:
  ChooserPage(JChooserWnd& chooser, QObject* parent) : QWebEnginePage(parent), m_chooser(chooser) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return m_chooser.FilterNavigation(url);
  }

private:
  JChooserWnd& m_chooser;
};

// Lets the folder tests below work with one separator, whichever kind the address came with.
QString Slashed(QString text) { return text.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// A file link gives a plain path without its scheme, so it can serve as a choice as it is.
QString AddressOf(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

} // namespace

JChooserWnd::JChooserWnd(const QString& galleryPage, const JSettings& settings, tools::ProfileStore& profile,
                         QWidget* parent)
    : QDialog(parent), m_galleryPage(galleryPage), m_settings(settings), m_profile(profile) {
  setWindowTitle(TitleFor(galleryPage));
  setSizeGripEnabled(true);

  m_browser = new QWebEngineView(this);
  m_browser->setPage(new ChooserPage(*this, m_browser));
  m_browser->setContextMenuPolicy(Qt::NoContextMenu);
  m_cancel = new QPushButton(tr("Cancel"), this);
  // Push buttons in a dialog are auto-default; without this the Enter key could press Cancel.
  m_cancel->setAutoDefault(false);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_browser, 1);
  layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
  resize(753, 523);
  RestorePlacement(*this, m_profile, kPlacementSection);

  m_browser->setUrl(QUrl::fromLocalFile(galleryPage));
}

JChooserWnd::~JChooserWnd() = default;

// The match respects case, and a page in neither folder counts as a template gallery.
QString JChooserWnd::TitleFor(const QString& galleryPage) {
  const QString page = Slashed(galleryPage);
  if (page.contains(QStringLiteral("cb_browse/Backgrounds"))) return tr("Choose Background");
  if (page.contains(QStringLiteral("cb_browse/ClipArt"))) return tr("Choose Clipart");
  return tr("Choose Template");
}

// The lower-case copy serves only the tests; the choice is built from the address with its own
// case. Every path that chooses or browses returns false, so the browser stays on the gallery
// page.
bool JChooserWnd::FilterNavigation(const QUrl& url) {
  const QString address = AddressOf(url);
  const QString copy = Slashed(address).toLower();
  if (copy.contains(QStringLiteral("browse_computer"))) {
    BrowseComputer();
    return false;
  }
  if (!copy.contains(QStringLiteral("/contents.htm")) && !copy.contains(QStringLiteral("/index.htm"))) {
    // A template the user made is chosen by its own path.
    const bool made = url.isLocalFile() && page::MadeTemplates(m_settings).Contains(address.toStdString());
    m_choice = made ? address : ChoiceFromAddress(address);
    accept();
    return false;
  }
  return true;
}

// For example "/data/Business/Shop.htm" gives "Business/Shop.htm", while an address below
// "content/clipart" comes back unchanged.
QString JChooserWnd::ChoiceFromAddress(const QString& address) {
  const QString copy = Slashed(address).toLower();
  if (copy.contains(QStringLiteral("content/clipart")) || copy.contains(QStringLiteral("content/backgrounds")))
    return address;
  const QFileInfo file(Slashed(address));
  return file.dir().dirName() + QLatin1Char('/') + file.fileName();
}

// With the directory "/data", the choice "business\shop.htm" gives "/data/business/shop.htm".
std::string JChooserWnd::TemplatePath(const JSettings& settings, const std::string& choice) {
  if (std::filesystem::path(choice).is_absolute())
    return choice;
  std::string name = choice;
  std::replace(name.begin(), name.end(), '\\', '/');
  return settings.GetTemplateDirectory() + "/" + name;
}

void JChooserWnd::BrowseComputer() {
  // The guarded pointer turns null once the closed dialog is deleted, so a second click is ignored
  // while the dialog is open and works again afterwards.
  if (m_fileDialog) return;
  m_fileDialog = new QFileDialog(this, tr("Choose background image"),
                                 QString::fromStdString(m_settings.GetLastImageDir()));
  m_fileDialog->setAttribute(Qt::WA_DeleteOnClose);
  m_fileDialog->setFileMode(QFileDialog::ExistingFile);
  m_fileDialog->setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters{
      tr("JPEG Files (.jpg;.jpeg) (*.jpg *.jpeg)"),
      tr("PNG Files (.png) (*.png)"),
      tr("GIF Files (.gif) (*.gif)"),
      tr("All Supported Files (.jpg;.jpeg;.png;.gif;) (*.jpg *.jpeg *.png *.gif)"),
      tr("All Files (*.*) (*)"),
  };
  m_fileDialog->setNameFilters(filters);
  // Index 3 is the entry with all supported picture types; it has to follow changes to the list's
  // order.
  m_fileDialog->selectNameFilter(filters[3]);
  // Picking a file closes the whole chooser; cancelling the file dialog leaves the gallery open.
  // The file's folder is where the next file dialog starts.
  connect(m_fileDialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    m_choice = QFileInfo(file).absoluteFilePath();
    m_settings.SetLastImageDir(QFileInfo(file).absolutePath().toStdString());
    accept();
  });
  m_fileDialog->open();
}

// Clears the choice before the base class emits finished(), so a listener finds it empty after
// Cancel.
void JChooserWnd::done(int result) {
  if (result != QDialog::Accepted) m_choice.clear();
  SavePlacement(*this, m_profile, kPlacementSection);
  QDialog::done(result);
}

} // namespace brimfold::ui
