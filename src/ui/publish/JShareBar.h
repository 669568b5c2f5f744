#pragma once

#include "JAuctionWindow.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace brimfold {
class Prompter;
}

namespace brimfold::ui {

class HttpsWarning;

// The task pane's bar for "Use page": the published page's web address, and the
// auction window for the page's HTML and its images' addresses.
class JShareBar : public QWidget {
  Q_OBJECT
public:
  // Asked at each command: the page shown (null page when none), its upload
  // address and the document's page path.
  using TargetSource = std::function<JAuctionWindow::Target()>;
  JShareBar(Prompter& prompter, TargetSource source, QWidget* parent = nullptr);

  void GetPageAddress();
  void OpenAuctionWindow();
  // Both buttons (the task pane's enabling of its controls).
  void EnableAll(bool on);

  QToolButton* PageAddressButton() const { return m_address; }
  QToolButton* AuctionButton() const { return m_auction; }
  JAuctionWindow* AuctionWindow() const { return m_window; }
  HttpsWarning* Warning() const { return m_warning; }
  // Shows or hides the marketplace warning for the page shown now.
  void UpdateWarning();

protected:
  void showEvent(QShowEvent* event) override;

private:
  Prompter& m_prompter;
  TargetSource m_source;
  QToolButton* m_address;
  QToolButton* m_auction;
  JAuctionWindow* m_window;
  HttpsWarning* m_warning;
};

} // namespace brimfold::ui
