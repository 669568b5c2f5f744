#pragma once

#include "base/Settings.h"
#include "tools/SpellOptions.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <string>

class QPushButton;
class QWebEngineView;

namespace brimfold::ui {

// The gallery chooser for templates, clip art and backgrounds: shows a gallery
// page of thumbnails and closes with Accepted once an entry is clicked; the
// choice is then in GetChoice(). Links to "contents.htm" or "index.htm" only
// move within the gallery. A "browse_computer" link lets the user pick a
// picture file instead. Open it with open() (or exec()) and read the result
// on finished().
class JChooserWnd : public QDialog {
  Q_OBJECT

public:
  // `galleryPage` is a local path (the "TemplateTOC", "ClipartTOC" or
  // "BackgroundsTOC" setting); `profile` keeps the window's placement.
  JChooserWnd(const QString& galleryPage, const JSettings& settings, tools::ProfileStore& profile,
              QWidget* parent = nullptr);
  ~JChooserWnd() override;

  // The choice: for a template its folder and file name ("business/shop.htm"),
  // for a template the user made, clip art, a background or a file of the
  // computer its full local path.
  // Empty until a choice is made.
  const QString& GetChoice() const { return m_choice; }
  const QString& GalleryPage() const { return m_galleryPage; }
  QWebEngineView* Browser() const { return m_browser; }
  // The file dialog of "browse_computer" while it is open.
  QFileDialog* FileDialog() const { return m_fileDialog; }

  // Whether the browser may follow a link to `url`; clicks on entries choose instead.
  bool FilterNavigation(const QUrl& url);

  // "Choose Background", "Choose Clipart" or "Choose Template" by the gallery page.
  static QString TitleFor(const QString& galleryPage);
  // The choice an entry's address (a local path) stands for.
  static QString ChoiceFromAddress(const QString& address);
  // Open Template: the file a template choice names below the "TemplateDirectory"
  // setting (a made template's full path is that file).
  static std::string TemplatePath(const JSettings& settings, const std::string& choice);

  void done(int result) override;

private:
  void BrowseComputer();

  QString m_galleryPage;
  const JSettings& m_settings;
  tools::ProfileStore& m_profile;
  QString m_choice;
  QWebEngineView* m_browser = nullptr;
  QPushButton* m_cancel = nullptr;
  QPointer<QFileDialog> m_fileDialog;
};

} // namespace brimfold::ui
