#pragma once

#include "ImageDialogServices.h"
#include "DialogPlacement.h"
#include "PageElementHandlers.h"
#include "document/DroppedPictures.h"
#include "document/EditSession.h"
#include "tools/ProfileIni.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimfold::ui {

class JAddImagesDialog;
class JHtmlView;
class JIconCache;
class JImageBar;
class JManipImagesDlg;
class JPropertyView;
class RenderWait;

// The picture commands of the main window: the "Add images" task's bar, the
// add- and modify-images dialogs, and the page view's double-click, drag and
// resize events on pictures and tables. One dialog session runs at a time; it
// is window-modal and ends through the dialog's own buttons.
class ImageCommands : public QObject {
  Q_OBJECT
public:
  struct Parts {
    CShowloomDoc& doc;
    JImageManager& images;
    const JSettings& settings;
    Prompter& prompter;
    Progress& progress;
    JIconCache& icons;
    JPropertyView& pane;
    JHtmlView& view;
    std::function<void(const std::string& path)> openHelp;
    // Tools > "Make a template from this page…".
    std::function<void()> openConverter;
  };

  explicit ImageCommands(Parts parts);
  ~ImageCommands() override;

  // Runs the add-images (32947) and modify-images (32948) commands; false for other ids.
  bool OnCommand(int id);
  // The page was (re)loaded: the bar shows the page's thumbnail mode.
  void OnPageLoaded();
  // The document's reload after a resize has run.
  void ReleaseElementHandlers() { m_handlers.ReleaseBusy(); }

  JImageBar& Bar() const { return *m_bar; }
  // The dialog of the running session once it shows (the modify dialog shows when it
  // has been placed beside its picture), if any.
  QDialog* OpenDialog() const { return m_dialog && m_dialog->isVisible() ? m_dialog.data() : nullptr; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  ImageDialogServices Services();
  // Opens the add- (AddImages) or modify-images dialog; the latter with `picture` alone
  // selected when it names one.
  void Open(int id, const std::string& picture);
  template <class Dialog>
  void StartSession(const std::function<void(Dialog&)>& prepare);
  // While the modify dialog is open or dropped photos are being placed: input for the
  // main window other than the page's wheel.
  bool BlocksInput(QObject* watched, QEvent* event) const;
  // Shows the modify dialog beside the picture it starts with.
  void ShowBesidePicture(JManipImagesDlg& dialog);
  // Pictures go only onto Brimfold pages: on another page, says so and offers the converter.
  bool RefusesPlainPage();
  // Puts photos dropped or pasted on the page there as one edit, the first onto the
  // picture named `onto` when it names one.
  void PlaceArrived(std::vector<std::string> photos, const QString& onto);
  // Plans the next part of the placement in progress and applies it once its copies
  // have rendered; without one left, keeps the edit and ends the placement.
  void PlaceNextPart();
  // The clipboard's files or picture, the latter kept as a file of its own.
  std::vector<std::string> PastedPhotos();

  Parts m_parts;
  ProfileIni m_profile;
  JImageBar* m_bar; // owned by the task pane
  JPageElementHandlers m_handlers;
  QPointer<QDialog> m_dialog;
  DialogPlacer m_modifyPlace{"ManipImages", Beside::Sides};
  // Dropped or pasted photos on their way onto the page: one edit, placed part by part.
  struct Placing {
    Placing(CShowloomDoc& doc, std::vector<std::string> photos, std::optional<std::string> onto, Prompter& prompter,
            Progress& progress);
    EditSession edit;
    DroppedPlacement placement;
  };
  std::unique_ptr<Placing> m_placing;
  RenderWait* m_renderWait;
};

} // namespace brimfold::ui
