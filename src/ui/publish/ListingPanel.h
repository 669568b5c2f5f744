#pragma once

#include "publish/ListingCheck.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace brimfold::ui {

class BuyerView;

// The auction window's view of the listing before it is pasted: the phone snippet
// the seller may edit, what the listing check finds, and the listing as a
// marketplace page shows it (the snippet as phone buyers see it first), at a
// desktop's or a phone's width.
class ListingPanel : public QWidget {
  Q_OBJECT
public:
  explicit ListingPanel(QWidget* parent = nullptr);

  // Makes the auction HTML with a snippet of the given text (nothing when it cannot).
  using Builder = std::function<std::optional<std::string>(const std::string& snippet)>;
  // Shows the listing that `build` makes, starting from the suggested snippet text.
  void Open(Builder build, const std::string& suggestedSnippet, std::size_t sizeLimit);
  void Close();

  // The snippet's text as the seller left it.
  std::string SnippetText() const;
  const std::vector<ListingProblem>& Problems() const { return m_problems; }

  QPlainTextEdit* SnippetEdit() const { return m_snippet; }
  QListWidget* CheckList() const { return m_check; }
  BuyerView* Preview() const { return m_preview; }
  QCheckBox* PhoneWidth() const { return m_phone; }

signals:
  // The listing was built and checked again, and its preview has loaded.
  void Shown();

private:
  void Refresh();

  Builder m_build;
  std::size_t m_sizeLimit = 0;
  std::vector<ListingProblem> m_problems;
  QPlainTextEdit* m_snippet;
  QLabel* m_count;
  QListWidget* m_check;
  QCheckBox* m_phone;
  BuyerView* m_preview;
  QTimer* m_pause;
};

} // namespace brimfold::ui
