#pragma once

#include "JBMWizard.h"
#include "PublishServices.h"
#include "publish/ServerBookmark.h"

#include <QDialog>

class QPushButton;
class QTextBrowser;

namespace brimfold::ui {

// The bookmark-created dialog: what the new bookmark needs still, with the
// provider's support page and, for a preset that must be completed by hand, the
// bookmark editor. It edits the record it is given, which the caller owns.
class JBMWizSuccess : public QDialog {
  Q_OBJECT
public:
  JBMWizSuccess(ServerBookmark& record, PublishServices services, ManualEditSaved saved, QWidget* parent = nullptr);

  QTextBrowser* Text() const { return m_text; }
  QPushButton* SupportButton() const { return m_support; }
  QPushButton* ManualEditButton() const { return m_manualEdit; }

  void ManualEdit();

private:
  ServerBookmark& m_record;
  PublishServices m_services;
  ManualEditSaved m_saved;
  QTextBrowser* m_text;
  QPushButton* m_support;
  QPushButton* m_manualEdit;
};

} // namespace brimfold::ui
