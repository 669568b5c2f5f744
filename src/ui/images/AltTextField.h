#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace brimfold::ui {

// The modify-images dialog's field for one picture's alt text: what stands for the
// picture where it is not seen (screen readers, search results, a picture that does
// not load). It shows the seller's text, or, greyed, the text the page uses until
// the seller writes one.
class AltTextField : public QWidget {
  Q_OBJECT
public:
  explicit AltTextField(QWidget* parent = nullptr);

  // The picture whose text the field shows; nothing when none or several are selected.
  struct Shown {
    std::string name;
    std::string text; // the seller's own, empty when the page makes it
    std::string made; // the text in use when the seller's is empty
  };
  void Show(const std::optional<Shown>& picture);
  QLineEdit& Edit() const { return *m_edit; }

signals:
  // The seller finished editing the picture `name`'s text (empty: the page makes it).
  void TextChosen(const QString& name, const QString& text);

private:
  QLabel* m_label;
  QLineEdit* m_edit;
  std::optional<Shown> m_shown;
};

} // namespace brimfold::ui
