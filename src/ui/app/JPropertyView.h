#pragma once

#include "document/TaskPaneHost.h"
#include "page/DownloadEstimate.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>

class QLabel;
class QToolButton;

namespace brimfold::ui {

class JFileBar;
class JHtmlView;

// The task pane above the page: the five task buttons with their step icons,
// the download estimate, the file bar and the one bar of the current task.
class JPropertyView : public QWidget, public TaskPaneHost {
  Q_OBJECT
public:
  explicit JPropertyView(QWidget* parent = nullptr);

  void SetPageView(JHtmlView* view) { m_pageView = view; }
  JHtmlView* PageView() const { return m_pageView; }
  JFileBar* FileBar() const { return m_fileBar; }
  // Installs the real widget of a task's bar (the pane starts with empty ones).
  void SetBar(TaskBar bar, QWidget* widget);
  QWidget* Bar(TaskBar bar) const { return m_bars.at(bar); }
  // The bar of the current task.
  QWidget* CurrentBar() const;
  QToolButton* TaskButtonWidget(TaskButton button) const { return m_taskButtons.at(button); }
  QLabel* StepIconWidget(TaskButton button) const { return m_stepIcons.at(button); }
  const page::DownloadEstimate& Estimate() const { return m_estimate; }

  // What the task buttons do (the application routes them to the document).
  void SetTaskHandler(std::function<void(TaskButton)> handler) { m_taskHandler = std::move(handler); }
  // What the file bar's commands do.
  void SetCommandHandler(std::function<void(int)> handler) { m_commandHandler = std::move(handler); }
  // What "Choose theme" runs when the document asks for it.
  void SetChooseThemeHandler(std::function<void()> handler) { m_chooseTheme = std::move(handler); }

  // TaskPaneHost.
  bool IsChecked(TaskButton button) const override;
  void SetChecked(TaskButton button, bool checked) override;
  void SetStepIcon(TaskButton button, StepIcon icon) override;
  void ShowBar(TaskBar bar) override;
  void EnableControls(bool enable) override;
  void RecomputeEstimate() override;
  void ChooseTheme() override;

  static constexpr std::array<TaskButton, 5> kTaskOrder = {TaskButton::ChooseTheme, TaskButton::AddImages,
                                                           TaskButton::ChangeText, TaskButton::UploadToWeb,
                                                           TaskButton::UsePage};

private:
  void PaintTaskButton(TaskButton button);

  JHtmlView* m_pageView = nullptr;
  JFileBar* m_fileBar;
  QWidget* m_barArea;
  std::map<TaskBar, QWidget*> m_bars;
  std::map<TaskButton, QToolButton*> m_taskButtons;
  std::map<TaskButton, QLabel*> m_stepIcons;
  std::map<TaskButton, bool> m_current;
  std::array<QLabel*, 3> m_estimateLabels{};
  page::DownloadEstimate m_estimate;
  std::function<void(TaskButton)> m_taskHandler;
  std::function<void(int)> m_commandHandler;
  std::function<void()> m_chooseTheme;
};

} // namespace brimfold::ui
