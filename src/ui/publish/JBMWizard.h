#pragma once

#include "PublishServices.h"
#include "publish/BookmarkRules.h"
#include "publish/BookmarkWizard.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;

namespace brimfold::ui {

class LoginChoice;

// The bookmark wizard: a provider's preset completed by name, e-mail address and
// password, or ("Other") a bookmark typed in page by page. Pages are made the
// first time they are shown and keep what was typed. Accepted only when the
// record is complete (see Result).
class JBMWizard : public QDialog {
  Q_OBJECT
public:
  JBMWizard(PublishServices services, NameTakenFn nameTaken, QWidget* parent = nullptr);

  const ServerBookmark& Result() const { return m_wizard.Result(); }
  const BookmarkWizard& Logic() const { return m_wizard; }

  QPushButton* NextButton() const { return m_next; }
  QPushButton* PreviousButton() const { return m_previous; }
  QPushButton* OkButton() const { return m_ok; }
  QListWidget* PresetList() const { return m_presetList; }
  // The widgets of the page shown now (null where the page has none).
  QLineEdit* CurrentEntry() const;
  QLineEdit* CurrentConfirmation() const;
  QRadioButton* CurrentNormalButton() const;
  QComboBox* CurrentProtocolBox() const;
  QLineEdit* CurrentPortEdit() const;
  LoginChoice* CurrentLoginChoice() const;
  QTextBrowser* CurrentText() const;

  void accept() override;

private:
  struct Page {
    QWidget* widget = nullptr;
    QTextBrowser* text = nullptr;
    QLabel* prompt = nullptr;
    QLineEdit* entry = nullptr;
    QLineEdit* confirmation = nullptr;
    QRadioButton* normal = nullptr;
    QComboBox* protocol = nullptr;
    QLineEdit* port = nullptr;
    LoginChoice* login = nullptr;
  };
  using Key = std::pair<int, int>; // mode, step

  Page& ShowCurrentPage();
  Page MakePage(const WizardPage& look);
  const Page* CurrentPageWidgets() const;
  void StoreEntries();
  void UpdateButtons();
  void LoadText(QTextBrowser& browser, const std::string& file) const;

  PublishServices m_services;
  NameTakenFn m_nameTaken;
  JStringCipher m_cipher;
  BookmarkWizard m_wizard;
  std::map<Key, Page> m_pages;
  QStackedWidget* m_stack;
  QListWidget* m_presetList = nullptr;
  QPushButton* m_previous;
  QPushButton* m_next;
  QPushButton* m_ok;
};

// Called with the record after "Manually edit bookmark" saved it; the caller
// writes its bookmark table.
using ManualEditSaved = std::function<void(const ServerBookmark&)>;

// The wizard, then on success the bookmark-created dialog on the new record.
// The record is for the caller to store; nothing when the wizard was cancelled.
std::optional<ServerBookmark> RunBookmarkWizard(QWidget* parent, const PublishServices& services,
                                                const NameTakenFn& nameTaken, const ManualEditSaved& saved);

} // namespace brimfold::ui
