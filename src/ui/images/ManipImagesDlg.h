#pragma once

#include "ImageDialogServices.h"
#include "ImageLists.h"
#include "document/EditSession.h"
#include "document/PageOperations.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractSlider;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabBar;

namespace brimfold::page {
class JHtmlPage;
}

namespace brimfold::ui {

class AltTextField;
class RenderWait;

// Changes size, JPEG quality, rotation and brightness of the selected page
// pictures; every change is written at once for all of them and shown on the
// page, inside the document's edit transaction (Cancel undoes everything).
class JManipImagesDlg : public QDialog {
  Q_OBJECT
public:
  enum Tab { SizeTab = 0, CompressTab = 1, RotateTab = 2, BrightnessTab = 3 };

  JManipImagesDlg(ImageDialogServices services, QWidget* parent = nullptr);
  ~JManipImagesDlg() override;

  // The modify-images command: opens the edit transaction, fills the list and
  // prepares the dialog. False without a page view.
  bool BeginSession();
  // The picture (its name as on the page) to select alone at the start instead of the
  // page's selected picture.
  void SetInitialImage(std::string name) { m_initialImage = std::move(name); }
  int RunModal();

  void ShowTab(int tab);
  int CurrentTab() const;
  void SelectAll();
  // The batches, over the selected rows.
  void SizeBatch(float factor);
  void CompressBatch(std::uint32_t quality);
  void BrightnessBatch(std::int32_t brightness);
  void RotateBatch(std::int32_t rotation);
  void ViewLargeList();
  void ViewThumbnailList();
  void UpdateFromSelection();

  // A change waits for its copies, which render on the image manager's workers.
  bool Busy() const;
  bool IsMixed() const { return m_mixed; }
  JManipListControl& List() { return *m_list; }
  QSlider& Slider(int tab) const;
  QLineEdit& Edit(int tab) const;
  QPushButton& LargeListButton() const { return *m_viewLarge; }
  QPushButton& ThumbListButton() const { return *m_viewThumbs; }
  // Orientation icon shown: 122 upright, 120 right, 123 bottom, 121 left, 124 mixed.
  int OrientationIcon() const { return m_iconId; }
  QString EstimateText(int which) const;
  AltTextField& AltText() const { return *m_alt; }

  // The picture the page shows for the selection: the first selected one's name, or empty.
  std::string ShownPicture() const;

signals:
  void SessionEnded(bool ok);
  // The page was scrolled to the picture the selection starts with (ShownPicture).
  void PictureShown();

protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  void OnSliderAction(int tab, int action);
  void OnSliderChanged(int tab, int value);
  void RunBatch(int tab, int value);
  void EditLeft(int tab);
  void UpdateEstimate();
  void OnListSelection();
  void ApplyTint();
  void SetIcon(int id);
  void SetEditValue(int tab, int value);
  bool PairedWithLarge() const;
  void SwitchList(bool large);
  bool RunOnPage(const std::function<void(page::JHtmlPage&, const std::filesystem::path&)>& step);
  // Applies a change of the shown tab to the selected pictures, once their copies have
  // rendered; a newer change meanwhile is planned with it (the newer value wins).
  void Apply(const PictureChanges& changes);
  // The waiting change's copies are ready: the pictures take them.
  void ApplyPlanned();
  // Forgets a waiting change, unapplied.
  void DropPlanned();
  // Controls that act on the whole page or list wait for a change in progress.
  void EnableWholePageControls(bool enable);
  // Shows the alt text of the one selected picture, or none.
  void ShowAltText();

  ImageDialogServices m_services;
  // The edit of the page's pictures that OK keeps and Cancel gives back.
  std::optional<EditSession> m_session;
  // The change waiting for its copies, with the list rows of its pictures.
  std::optional<ModifyPlan> m_plan;
  std::map<std::string, int> m_planRows;
  bool m_acceptWhenApplied = false;
  RenderWait* m_renderWait;
  bool m_inSession = false;
  bool m_mixed = true;
  bool m_thumbnailPage = false; // the page used thumbnails when the dialog opened
  std::string m_pageFolder;
  std::string m_initialImage;
  int m_iconId = 122;

  JManipListControl* m_list;
  QTabBar* m_tabs;
  QGroupBox* m_group;
  std::array<QSlider*, 4> m_sliders{};
  std::array<QLineEdit*, 4> m_edits{};
  std::array<QString, 4> m_editTexts;
  QLabel* m_minLabel;
  QLabel* m_maxLabel;
  QLabel* m_faster;
  QLabel* m_icon;
  std::array<QPushButton*, 4> m_rotate{};
  std::array<QLabel*, 3> m_estimate{};
  QPushButton* m_viewLarge;
  QPushButton* m_viewThumbs;
  AltTextField* m_alt;
};

} // namespace brimfold::ui
