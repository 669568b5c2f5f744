/*
 * Asks the user for a file name in a dialog extended with shortcut folders and an image preview.
 * One call builds the dialog, adds the preview to its layout, runs it and returns the chosen path,
 * or nothing on cancel. The preview's check box is loaded from the settings and written back when
 * toggled, so the choice carries over to the next dialog.
 */
#include "app/JFileDialog.h"

#include "base/UserFolders.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QUrl>

namespace brimfold::ui {

std::optional<std::string> JFileDialog::PromptFileName(FileDialogMode mode, const std::string& title,
                                                       const std::string& initialFolder, const std::string& fileName) {
  QFileDialog dialog(m_parent, QString::fromStdString(title), QString::fromStdString(initialFolder));
  // Our own dialog, so the shortcut folders and the preview can be part of it.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(mode == FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that does not exist yet, while opening insists on an existing file.
  dialog.setFileMode(mode == FileDialogMode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("HTML Files (*.htm *.html)"), QStringLiteral("All Files (*)")});
  if (!fileName.empty())
    dialog.selectFile(QString::fromStdString(fileName));
  const auto url = [](const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); };
  dialog.setSidebarUrls({url(m_settings.GetBackgroundsDirectory()), url(m_settings.GetClipArt()),
                         url(m_settings.GetTemplateDirectory()), url(DocumentsFolder().string()),
                         url(PicturesFolder().string())});

  auto* preview = new QLabel(&dialog);
  preview->setFixedSize(180, 180);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  auto* previewOn = new QCheckBox(QStringLiteral("&Preview"), &dialog);
  previewOn->setToolTip(QStringLiteral("If checked will allow you to preview any image\nfiles when a file is selected."));
  previewOn->setChecked(m_settings.GetUseFilePreview());
  // The preview can be added only if the dialog's layout is a grid; with another layout the dialog
  // still works without it.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // With 4 rows and 3 columns, the preview takes the new column 3 over rows 0 to 2. The grid
    // then has 4 columns, so the check box lands in row 3, column 3, right below it.
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount() - 1, 1);
    grid->addWidget(previewOn, grid->rowCount() - 1, grid->columnCount() - 1);
  }
  const auto showPreview = [preview, previewOn](const QString& file) {
    // Clearing first means that a folder, an unreadable file or a switched-off preview leaves the
    // label empty instead of showing the previous picture.
    preview->clear();
    if (!previewOn->isChecked() || file.isEmpty())
      return;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling while reading avoids decoding a large photo at full size. The box is 172 by 172, so
    // a 1720 by 860 image is read as 172 by 86; a quarter turn from its orientation data still
    // fits the square.
    if (size.isValid())
      reader.setScaledSize(size.scaled(preview->size() - QSize(8, 8), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull())
      preview->setPixmap(QPixmap::fromImage(image));
  };
  QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, showPreview);
  // Besides saving the setting, a toggle redraws at once for the current selection, because
  // currentChanged does not fire when only the box changes.
  QObject::connect(previewOn, &QCheckBox::toggled, &dialog, [this, &dialog, showPreview](bool on) {
    m_settings.SetUseFilePreview(on);
    const QStringList selected = dialog.selectedFiles();
    showPreview(selected.isEmpty() ? QString() : selected.first());
  });

  // The handlers above use local variables of this function; the dialog, which is their context
  // object, is destroyed on return and takes the connections with it.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

} // namespace brimfold::ui
